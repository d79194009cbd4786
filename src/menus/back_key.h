#pragma once
// The back key (Esc on a keyboard, the phone's back key): a press of it is a press of the
// first of `buttons` that a player could press at that moment, one shown on the screen and
// not covered by anything else (the last laid-out interface decides). So a scene lists its
// ways back, the innermost first: Esc closes a question before its panel, a panel before its
// screen, and never leaves a screen without its buttons, since it only ever presses a button
// that is there. When none can be pressed, the key does nothing.

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace citybus {

class Button;

class BackKey : public Component {
 public:
  std::string key = "escape";
  std::vector<Ref<Button>> buttons;

  void onStart() override;
  void onFrame() override;

  // The button a press of the key presses now, or null.
  Button* target() const;

  static void describe(TypeBuilder<BackKey>& t) {
    t.name("BackKey");
    t.field("key", &BackKey::key);
    t.field("buttons", &BackKey::buttons);
  }

 private:
  // Run-time state, never read from a scene file.
  Input* input_ = nullptr;
  Input::Handle handle_ = 0;
};

}  // namespace citybus
