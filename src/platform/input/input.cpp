/*
 * Stores axis and button state in vectors indexed by handle, with maps from name to handle beside
 * them. Asking for a handle registers an unknown name, whereas reading by name does not and gives
 * 0 or false.
 */
#include "platform/input.h"

#include <algorithm>

namespace citybus {

Input::Handle Input::axisHandle(std::string_view name) {
  if (auto it = axisNames_.find(name); it != axisNames_.end()) return it->second;
  axes_.push_back(0);
  // The new entry is the last one, so its handle is the size less one: 0 for the first axis, 1 for
  // the second.
  return axisNames_.emplace(std::string(name), axes_.size() - 1).first->second;
}

Input::Handle Input::buttonHandle(std::string_view name) {
  if (auto it = buttonNames_.find(name); it != buttonNames_.end()) return it->second;
  buttons_.push_back({});
  return buttonNames_.emplace(std::string(name), buttons_.size() - 1).first->second;
}

float Input::axis(std::string_view name) const {
  auto it = axisNames_.find(name);
  return it == axisNames_.end() ? 0.0f : axes_[it->second];
}

void Input::setAxis(Handle h, float value) { axes_[h] = std::clamp(value, -1.0f, 1.0f); }

bool Input::button(std::string_view name) const {
  auto it = buttonNames_.find(name);
  return it != buttonNames_.end() && buttons_[it->second].held;
}

bool Input::buttonDown(std::string_view name) const {
  auto it = buttonNames_.find(name);
  return it != buttonNames_.end() && buttons_[it->second].down;
}

bool Input::buttonUp(std::string_view name) const {
  auto it = buttonNames_.find(name);
  return it != buttonNames_.end() && buttons_[it->second].up;
}

void Input::setButton(Handle h, bool held) {
  Button& b = buttons_[h];
  if (held && !b.held) b.down = true;
  if (!held && b.held) b.up = true;
  b.held = held;
}

void Input::endFrame() {
  for (auto& b : buttons_) b.down = b.up = false;
}

// Values are reset in place because handles index these vectors. A button held at this moment gets
// no up edge.
void Input::clear() {
  std::fill(axes_.begin(), axes_.end(), 0.0f);
  std::fill(buttons_.begin(), buttons_.end(), Button{});
  touches_.clear();
}

}  // namespace citybus
