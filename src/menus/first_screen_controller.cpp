#include "menus/first_screen_controller.h"


namespace citybus {

void FirstScreenController::Close() {
  object().setActive(false);
  if (mainCanvas) mainCanvas->setEnabled(true);
}

void FirstScreenController::describe(TypeBuilder<FirstScreenController>& t) {
  t.name("FirstScreenController");
  t.field("mainCanvas", &FirstScreenController::mainCanvas).required();
  t.op("Close", &FirstScreenController::Close);
}

}  // namespace citybus
