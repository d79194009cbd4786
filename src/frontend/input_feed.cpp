/*
 * Gathers SDL events into state and hands that state to the engine's input once a frame. event()
 * records keys, mouse motion, controllers and touches as they arrive; update() then combines them
 * with the scripted values and writes the axes, the jump button, the touches and the acceleration.
 * Key changes and pointer presses do not wait for update() but are passed on at once. A frame's
 * events should come before its update(), which clears the mouse motion and moves the touches on
 * to their next phase.
 */
#include "frontend/input_feed.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "platform/engine.h"
#include "platform/simulated_first_ad_network.h"
#include "platform/ui.h"

namespace citybus {

namespace {
// The mouse's touch id, which the finger ids, starting at 1, leave free.
constexpr int kMouseTouch = 0;
// SDL reports acceleration in metres per second squared; dividing by this gives multiples of
// gravity.
constexpr float kStandardGravity = 9.80665f;
constexpr float kMousePerPixel = 0.1f;

// SDL's names have capitals ("Space"), while the lookups here use small letters ("space"). The
// cast to unsigned char is needed because tolower is undefined for negative values.
std::string keyName(SDL_Keycode code) {
  std::string name = SDL_GetKeyName(code);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

// The range runs from -32768 to 32767, so the lowest value falls just below -1 and is clamped. A
// raw 4000 gives 0.12 and counts as rest; 5000 gives 0.15 and passes unchanged.
float stick(Sint16 v) {
  float f = v / 32767.0f;
  return std::abs(f) < 0.15f ? 0.0f : std::clamp(f, -1.0f, 1.0f);  // a resting stick drifts
}
}  // namespace

// The handles are looked up once here, so update() need not search by name each frame. They are
// made from input_, which therefore has to be declared before them.
InputFeed::InputFeed(Engine& engine)
    : engine_(engine),
      input_(engine.service<Input>()),
      vertical_(input_.axisHandle("Vertical")),
      horizontal_(input_.axisHandle("Horizontal")),
      jump_(input_.buttonHandle("Jump")),
      mouseX_(input_.axisHandle("Mouse X")),
      mouseY_(input_.axisHandle("Mouse Y")) {
  if (SDL_GetNumTouchDevices() > 0) input_.setTouchScreen(true);
  // Takes the first accelerometer that opens; one that fails to open does not end the search.
  for (int i = 0; i < SDL_NumSensors(); ++i)
    if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
      accelerometer_ = SDL_SensorOpen(i);
      if (accelerometer_) break;
    }
}

InputFeed::~InputFeed() {
  for (auto* c : controllers_) SDL_GameControllerClose(c);
  if (accelerometer_) SDL_SensorClose(accelerometer_);
}

// Kept in keys_ for the axes that update() works out, and also passed to the input by name. This
// happens during a hold too.
void InputFeed::key(const std::string& name, bool down) {
  keys_[name] = down;
  input_.setKey(name, down);
}

// The value stays in force until it is set again; setting 0 lets go.
void InputFeed::setScripted(const std::string& name, float value) { scripted_[name] = value; }

bool InputFeed::held(const char* name) const {
  auto it = keys_.find(name);
  return it != keys_.end() && it->second;
}

// Two keys for the same side count once, and opposite sides cancel: "w" with "up" gives 1, "w"
// with "s" gives 0.
float InputFeed::keyAxis(const char* plus1, const char* plus2, const char* minus1,
                         const char* minus2) const {
  return (held(plus1) || held(plus2) ? 1.0f : 0.0f) - (held(minus1) || held(minus2) ? 1.0f : 0.0f);
}

void InputFeed::press(float x, float y) {
  // The pointer's state is recorded even during a hold; only what follows is kept from the game.
  pointer_ = {x, y, true};
  if (held_) return;
  if (SceneObject* took = engine_.service<Interface>().press(x, y))
    // A native ad's icon is the ad network's to answer.
    SimulatedFirstAdNetwork::of(engine_).pressed(*took);
  engine_.service<Overlay>().click(x, y);
  touches_.push_back({kMouseTouch, x, y, Touch::Phase::Began});
}

// Not stopped by a hold, so an interface press that began before it is still let go.
void InputFeed::release(float x, float y) {
  pointer_ = {x, y, false};
  engine_.service<Interface>().release();
  for (Touch& t : touches_)
    if (t.id == kMouseTouch) t = {kMouseTouch, x, y, Touch::Phase::Ended};
}

void InputFeed::event(const SDL_Event& e, float width, float height) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // The system's key repeats are dropped, so a key held down gives one change.
      if (!e.key.repeat) key(keyName(e.key.keysym.sym), e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEBUTTONDOWN:
      // SDL also makes mouse events out of fingers. These are skipped, as the finger cases below
      // already record the same touch.
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        press(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        release(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      break;
    case SDL_MOUSEMOTION:
      // Several motions can arrive within one frame, so they are summed until update() uses them.
      mouseDx_ += static_cast<float>(e.motion.xrel);
      mouseDy_ += static_cast<float>(e.motion.yrel);
      pointer_.x = static_cast<float>(e.motion.x);
      pointer_.y = static_cast<float>(e.motion.y);
      // A touch that has ended keeps its phase and place, so the next update() still reports the
      // release.
      for (Touch& t : touches_)
        if (t.id == kMouseTouch && t.phase != Touch::Phase::Ended) {
          t.x = pointer_.x;
          t.y = pointer_.y;
          t.phase = Touch::Phase::Moved;
        }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.type == SDL_FINGERDOWN) input_.setTouchScreen(true);
      // Fingers count from 1, so that they never meet the mouse's touch.
      int id = static_cast<int>(e.tfinger.fingerId % 1000000) + 1;
      // SDL gives finger positions as fractions of the window: 0.5 across a width of 1280 is pixel
      // 640.
      float x = e.tfinger.x * width, y = e.tfinger.y * height;
      auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == id; });
      Touch::Phase phase = e.type == SDL_FINGERDOWN ? Touch::Phase::Began
                           : e.type == SDL_FINGERUP ? Touch::Phase::Ended
                                                    : Touch::Phase::Moved;
      // A finger missing from the list, as after a hold has cleared it, is added again with the
      // phase of this event.
      if (it == touches_.end()) touches_.push_back({id, x, y, phase});
      else *it = {id, x, y, phase};
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // For an added device `which` is a device index; for a removed one it is an instance id,
      // hence the different lookup below.
      if (auto* c = SDL_GameControllerOpen(e.cdevice.which)) controllers_.push_back(c);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // Closing and erasing go together, so the destructor never closes a controller a second
      // time.
      std::erase_if(controllers_, [&](SDL_GameController* c) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != e.cdevice.which) return false;
        SDL_GameControllerClose(c);
        return true;
      });
      break;
    default: break;
  }
}

void InputFeed::update() {
  if (held_) {
    input_.setAxis(vertical_, 0);
    input_.setAxis(horizontal_, 0);
    input_.setButton(jump_, false);
    for (const auto& [name, value] : scripted_)
      if (name != "Vertical" && name != "Horizontal" && name != "Jump") input_.setAxis(name, 0);
    // Touches are dropped here without an Ended phase.
    touches_.clear();
    input_.setTouches(touches_);
    engine_.service<Overlay>().setPointer(false, pointer_.x, pointer_.y);
    return;
  }
  float vertical = keyAxis("w", "up", "s", "down");
  float horizontal = keyAxis("d", "right", "a", "left");
  bool handBrake = held("space");
  for (SDL_GameController* c : controllers_) {
    horizontal += stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
    // Each trigger runs from 0 to 32767: the right one full and the left one half pressed give
    // about 0.5.
    vertical += (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) -
                 SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT)) / 32767.0f;
    handBrake = handBrake || SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A) ||
                SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_B);
  }
  auto scripted = [&](const char* name) {
    auto it = scripted_.find(name);
    return it == scripted_.end() ? 0.0f : it->second;
  };
  // Keys, controllers and script are added up first and clamped last, so "w" together with a full
  // trigger still gives 1.
  input_.setAxis(vertical_, std::clamp(vertical + scripted("Vertical"), -1.0f, 1.0f));
  input_.setAxis(horizontal_, std::clamp(horizontal + scripted("Horizontal"), -1.0f, 1.0f));
  input_.setButton(jump_, handBrake || scripted("Jump") != 0);
  input_.setAxis(mouseX_, mouseDx_ * kMousePerPixel + scripted("Mouse X"));
  // SDL's y grows downwards, so the sign is turned to make upward motion positive.
  input_.setAxis(mouseY_, -mouseDy_ * kMousePerPixel + scripted("Mouse Y"));
  mouseDx_ = mouseDy_ = 0;
  if (accelerometer_) {
    float a[3] = {0, 0, 0};
    // When the sensor cannot be read, nothing is written for this frame.
    if (SDL_SensorGetData(accelerometer_, a, 3) == 0)
      input_.setAcceleration({a[0] / kStandardGravity, a[1] / kStandardGravity, a[2] / kStandardGravity});
  } else {
    // Without a sensor the arrow keys tilt the device, lying flat, to either side.
    input_.setAcceleration({keyAxis("right", "right", "left", "left"), -1, 0});
  }
  // The touches go out before the phases below change, so that Began and Ended are each reported
  // once.
  input_.setTouches(touches_);
  // Ended touches are seen for one frame; the rest stand still until they move again.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == Touch::Phase::Ended; });
  for (Touch& t : touches_) t.phase = Touch::Phase::Stationary;
  engine_.service<Overlay>().setPointer(pointer_.held, pointer_.x, pointer_.y);
}

}  // namespace citybus
