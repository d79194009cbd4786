/*
 * Keeps axes and buttons in maps keyed by name, with entries made on the first write. Reading
 * never adds an entry: an unset name gives 0 or false. Button edges come from comparing each new
 * state with the stored one, and last until endFrame.
 */
#include "platform/input.h"

#include <algorithm>

namespace citybus {

float Input::axis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

void Input::setAxis(std::string_view name, float value) {
  float v = std::clamp(value, -1.0f, 1.0f);
  if (auto it = axes_.find(name); it != axes_.end()) it->second = v;
  else axes_.emplace(std::string(name), v);
}

bool Input::button(std::string_view name) const {
  auto it = buttons_.find(name);
  return it != buttons_.end() && it->second.held;
}

bool Input::buttonDown(std::string_view name) const {
  auto it = buttons_.find(name);
  return it != buttons_.end() && it->second.down;
}

bool Input::buttonUp(std::string_view name) const {
  auto it = buttons_.find(name);
  return it != buttons_.end() && it->second.up;
}

void Input::setButton(std::string_view name, bool held) {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) it = buttons_.emplace(std::string(name), Button{}).first;
  Button& b = it->second;
  // Edges are only added here, so a press and release within one frame leaves both set although
  // held is false again.
  if (held && !b.held) b.down = true;
  if (!held && b.held) b.up = true;
  b.held = held;
}

void Input::endFrame() {
  for (auto& [_, b] : buttons_) b.down = b.up = false;
}

void Input::clear() {
  axes_.clear();
  buttons_.clear();
  touches_.clear();
}

}  // namespace citybus
