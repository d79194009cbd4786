#pragma once
// Feeds the engine's input from the desktop: the keyboard ("Vertical" from W/S or the up and
// down arrows, "Horizontal" from A/D or left and right, "Jump" from Space, and every key by
// its name), the mouse's motion ("Mouse X" and "Mouse Y", a tenth of the pixels moved in the
// frame, up positive), game controllers (left stick steers, right trigger drives, left trigger brakes
// and reverses, A or B holds the hand brake), the mouse as the pointer and as one touch,
// fingers as touches (a touch device, or the first finger, tells the game that the screen
// takes fingers), and the accelerometer where there is one (else the left and right arrows
// tilt it).

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frontend/interface_renderer.h"
#include "platform/input.h"

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Sensor;

namespace citybus {

class Engine;

class InputFeed {
 public:
  explicit InputFeed(Engine& engine);
  ~InputFeed();
  InputFeed(const InputFeed&) = delete;
  InputFeed& operator=(const InputFeed&) = delete;

  // Takes one event; presses of the pointer go to the interface and the overlay at once.
  void event(const SDL_Event& event, float windowWidth, float windowHeight);
  // A key by its name ("w", "space", "up"...), as the keyboard would give it.
  void key(const std::string& name, bool down);
  // An axis or button set by a script, added to what the devices give.
  void setScripted(const std::string& name, float value);
  // A press of the pointer at a window pixel, as a click of the mouse.
  void press(float x, float y);
  void release(float x, float y);

  // While held (a full-screen ad covers the screen) the game gets no input: presses reach
  // nothing and `update` writes every axis, button and touch at rest. Keys are still followed,
  // so that one let go meanwhile is up afterwards.
  void hold(bool held) { held_ = held; }
  // Writes the axes, buttons and touches of this frame into the engine's input.
  void update();
  const PointerState& pointer() const { return pointer_; }

 private:
  float keyAxis(const char* plus1, const char* plus2, const char* minus1, const char* minus2) const;
  bool held(const char* name) const;

  Engine& engine_;
  Input& input_;
  Input::Handle vertical_, horizontal_, jump_, mouseX_, mouseY_;
  float mouseDx_ = 0, mouseDy_ = 0;  // pixels moved since the last frame
  std::map<std::string, bool, std::less<>> keys_;
  std::map<std::string, float, std::less<>> scripted_;
  std::vector<_SDL_GameController*> controllers_;
  _SDL_Sensor* accelerometer_ = nullptr;
  PointerState pointer_;
  bool held_ = false;
  std::vector<Touch> touches_;
};

}  // namespace citybus
