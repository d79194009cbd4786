#include "mission/loading.h"

#include "platform/engine.h"
#include "platform/scene_manager.h"

namespace citybus {

void LOADING::onStart() { engine().invoke(*this, "nextScene", kDelay); }

void LOADING::nextScene() {
  if (Ads) Ads->setActive(true);
  engine().scenes().load(1);
}

void LOADING::describe(TypeBuilder<LOADING>& t) {
  t.name("LOADING");
  t.field("Ads", &LOADING::Ads).required();
  t.op("nextScene", &LOADING::nextScene);
}

}  // namespace citybus
