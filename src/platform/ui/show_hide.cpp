#include "platform/show_hide.h"

#include "platform/log.h"

namespace citybus {

SceneObject* ShowHide::acted() const {
  if (SceneObject* o = target.get()) return o;
  // A reference that was set and reads empty now: its object is gone, and acting on our own
  // object instead would hide the wrong thing.
  if (target.anchor()) {
    log::warning("ShowHide on \"" + object().name() + "\": its target no longer exists");
    return nullptr;
  }
  return &object();
}

void ShowHide::Show() {
  if (SceneObject* o = acted()) o->setActive(true);
}

void ShowHide::Hide() {
  if (SceneObject* o = acted()) o->setActive(false);
}

void ShowHide::Switch() {
  if (SceneObject* o = acted()) o->setActive(!o->activeSelf());
}

}  // namespace citybus
