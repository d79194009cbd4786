#pragma once
// The first-run screen: its close button hides it and enables the main menu's canvas, which the
// menu leaves off on the very first run.

#include "platform/scene.h"
#include "platform/ui.h"

namespace citybus {

class FirstScreenController : public Component {
 public:
  Ref<Canvas> mainCanvas;  // required

  void Close();

  static void describe(TypeBuilder<FirstScreenController>& t) {
    t.name("FirstScreenController");
    t.field("mainCanvas", &FirstScreenController::mainCanvas).required();
    t.op("Close", &FirstScreenController::Close);
  }
};

}  // namespace citybus
