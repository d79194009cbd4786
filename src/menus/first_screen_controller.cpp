#include "menus/first_screen_controller.h"

#include "platform/log.h"

namespace citybus {

void FirstScreenController::Close() {
  object().setActive(false);
  if (mainCanvas)
    mainCanvas->setEnabled(true);
  else
    log::warning("FirstScreenController on \"" + object().name() + "\": mainCanvas is not set");
}

void FirstScreenController::describe(TypeBuilder<FirstScreenController>& t) {
  t.name("FirstScreenController");
  t.field("mainCanvas", &FirstScreenController::mainCanvas);
  t.op("Close", &FirstScreenController::Close);
}

}  // namespace citybus
