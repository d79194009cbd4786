/*
 * Finds a shown button by walking its click bindings and comparing target type, operation and
 * argument; one matching binding is enough.
 */
#include "playing/menu_buttons.h"

#include "platform/scene.h"
#include "platform/ui.h"

namespace citybus {

namespace {
bool calls(const Binding& b, const ButtonBinding& wanted) {
  const Component* target = b.target.get();
  if (!target || !b.operation || target->type().name != wanted.type ||
      b.operation->name != wanted.operation)
    return false;
  if (!wanted.argument) return true;
  // A binding whose argument is not an int gives null here, so it cannot match a wanted number.
  const int* arg = std::get_if<int>(&b.argument);
  return arg && *arg == *wanted.argument;
}
}  // namespace

Button* shownButton(World& world, const ButtonBinding& binding) {
  for (Button* button : world.findObjectsOfType<Button>())
    for (const Binding& b : button->onClick)
      if (calls(b, binding)) return button;
  return nullptr;
}

}  // namespace citybus
