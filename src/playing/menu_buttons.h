#pragma once
// The menu's buttons as a player finds them: by what pressing them does, not by where they sit.
// A button is named by the component type and operation its click calls, and the argument it
// passes ("LevelEngine", "OpenLevel", 3), so moving or renaming a screen's objects changes
// nothing here.

#include <optional>
#include <string_view>

namespace citybus {

class Button;
class World;

struct ButtonBinding {
  std::string_view type;
  std::string_view operation;
  std::optional<int> argument = std::nullopt;  // none: any argument, or none
};

// The shown button (its object active in the hierarchy) whose click calls `binding`;
// the first in the scenes' order when several do, null when none does. It walks every shown
// button: for a few presses, never a frame's work.
Button* shownButton(World& world, const ButtonBinding& binding);

}  // namespace citybus
