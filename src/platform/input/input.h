#pragma once
// The input state: named axes and buttons, keys, touches and the accelerometer. A front end,
// a test or the autopilot writes it; game code reads it. One per engine
// (`engine.service<Input>()`). Button edges (pressed / released this frame) are cleared by
// `endFrame()`, which the engine calls at the end of every frame.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace citybus {

struct Touch {
  int id = 0;
  float x = 0, y = 0;  // screen pixels
  enum class Phase { Began, Moved, Stationary, Ended } phase = Phase::Began;
};

class Input {
 public:
  // A named axis or button looked up once; code that reads it every step keeps the handle
  // instead of searching by name. Handles stay valid for the life of the input state.
  using Handle = size_t;

  Handle axisHandle(std::string_view name);
  Handle buttonHandle(std::string_view name);

  // Named axes ("Horizontal", "Vertical"...) in [-1, 1]; an unset axis reads 0.
  float axis(std::string_view name) const;
  float axis(Handle h) const { return axes_[h]; }
  void setAxis(std::string_view name, float value) { setAxis(axisHandle(name), value); }
  void setAxis(Handle h, float value);

  // Named buttons and keys: held now, pressed this frame, released this frame.
  bool button(std::string_view name) const;
  bool buttonDown(std::string_view name) const;
  bool buttonUp(std::string_view name) const;
  bool button(Handle h) const { return buttons_[h].held; }
  bool buttonDown(Handle h) const { return buttons_[h].down; }
  bool buttonUp(Handle h) const { return buttons_[h].up; }
  void setButton(std::string_view name, bool held) { setButton(buttonHandle(name), held); }
  void setButton(Handle h, bool held);

  bool key(std::string_view name) const { return button(name); }
  bool keyDown(std::string_view name) const { return buttonDown(name); }
  void setKey(std::string_view name, bool held) { setButton(name, held); }

  const std::vector<Touch>& touches() const { return touches_; }
  void setTouches(std::vector<Touch> touches) { touches_ = std::move(touches); }

  // Whether the screen takes fingers: a front end says so when the device has a touch screen
  // or a finger has touched it. It outlives `clear()`, being the device's, not the frame's.
  bool touchScreen() const { return touchScreen_; }
  void setTouchScreen(bool on) { touchScreen_ = on; }

  Vec3 acceleration() const { return acceleration_; }
  void setAcceleration(Vec3 a) { acceleration_ = a; }

  void endFrame();
  // Releases every axis, button and touch (handles stay valid).
  void clear();

 private:
  struct Button {
    bool held = false, down = false, up = false;
  };
  std::map<std::string, Handle, std::less<>> axisNames_;
  std::map<std::string, Handle, std::less<>> buttonNames_;
  std::vector<float> axes_;
  std::vector<Button> buttons_;
  std::vector<Touch> touches_;
  Vec3 acceleration_{0, -1, 0};
  bool touchScreen_ = false;
};

}  // namespace citybus
