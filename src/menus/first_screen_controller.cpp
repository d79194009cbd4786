/*
 * Hides its own object, then enables the main canvas if there is one.
 */
#include "menus/first_screen_controller.h"


namespace citybus {

void FirstScreenController::Close() {
  object().setActive(false);
  if (mainCanvas) mainCanvas->setEnabled(true);
}

}  // namespace citybus
