#pragma once
// Shows or hides an object from a button: the close button of a panel binds the panel's
// `Hide`. With no target set it acts on its own object.

#include "platform/registry.h"
#include "platform/scene.h"

namespace citybus {

class ShowHide : public Component {
 public:
  Ref<SceneObject> target;

  void Show();
  void Hide();
  // Hides a shown target and shows a hidden one.
  void Switch();

  static void describe(TypeBuilder<ShowHide>& t) {
    t.name("ShowHide");
    t.field("target", &ShowHide::target);
    t.op("Show", &ShowHide::Show);
    t.op("Hide", &ShowHide::Hide);
    t.op("Switch", &ShowHide::Switch);
  }

 private:
  // The object acted on, or null (with a warning) when the target set has been destroyed.
  SceneObject* acted() const;
};

}  // namespace citybus
