/*
 * Sets the colour of a button's Image; a null button or one without an Image is left alone.
 */
#include "menus/choice_mark.h"

#include "platform/ui.h"

namespace citybus {

void markChoice(const Ref<SceneObject>& button, bool chosen) {
  if (!button) return;
  if (auto* image = button->getComponent<Image>()) image->color = chosen ? kChosenTint : Color{};
}

}  // namespace citybus
