#pragma once
// The main screen's panels (options, about), of which at most one shows, and a gold label that
// can be kept up to date every frame.

#include <vector>

#include "platform/scene.h"

namespace citybus {

class PanelController : public Component {
 public:
  Ref<SceneObject> options;
  // Optional; when set it is panel 1, which `About` toggles.
  Ref<SceneObject> about;
  // Carries the text element that shows the gold.
  Ref<SceneObject> GoldText;
  // While true, the gold label is compared with the gold every frame.
  bool waitforUpdateGoldText = false;

  // Run-time state, never read from a scene file.
  // Built at start: the options panel, then the about panel when there is one.
  std::vector<Ref<SceneObject>> list;

  void onStart() override;
  void onFrame() override;

  void Options();
  void About();
  // Shows panel `index` alone, or hides it when it was the one showing. An index beyond the
  // list changes nothing.
  void Toogle(int index);
  void CloseAll();
  // Writes the gold, digits only, when the label differs from it.
  void UpdateGoldText();

  static void describe(TypeBuilder<PanelController>& t) {
    t.name("PanelController");
    t.field("options", &PanelController::options);
    t.field("about", &PanelController::about);
    t.field("GoldText", &PanelController::GoldText);
    t.field("waitforUpdateGoldText", &PanelController::waitforUpdateGoldText);
    t.op("Options", &PanelController::Options);
    t.op("About", &PanelController::About);
    t.op("Toogle", &PanelController::Toogle);
    t.op("CloseAll", &PanelController::CloseAll);
    t.op("UpdateGoldText", &PanelController::UpdateGoldText);
  }
};

}  // namespace citybus
