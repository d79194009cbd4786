#include "mission/bus_stop_script.h"

#include "mission/bus_spawn.h"
#include "mission/bus_stop_area_script.h"
#include "mission/start_point_script.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace citybus {

void BusStopScript::onStart() {
  area = Ref<BusStopAreaScript>(object().getComponentInChildren<BusStopAreaScript>());
  if (area) area->Deactivate();
}

void BusStopScript::showChild(const std::string& name, bool on) {
  for (size_t i = 0; i < object().childCount(); ++i)
    if (object().child(i).name() == name) {
      object().child(i).setActive(on);
      return;
    }
}

StartPointScript* BusStopScript::route() const {
  return startPoint ? startPoint->getComponent<StartPointScript>() : nullptr;
}

void BusStopScript::EnableAnimation() {
  int n = animationNumber > 0 ? engine().random().range(0, animationNumber) : 0;
  animationName = animationTag + std::to_string(n + 1);
  showChild(animationName, true);
}

void BusStopScript::StopDetected(BusStopAreaScript& zone) {
  if (!enabled) return;
  StartPointScript* r = route();
  if (!r) {
    log::error("bus stop \"" + object().name() + "\" belongs to no route");
    return;
  }
  if (r->camera) r->camera->setActive(false);
  if (r->canvas) r->canvas->setActive(false);
  if (r->bus) SetPlayerControl(*r->bus, false);
  showChild("AnimationCamera", true);
  log::info("area deactivate");
  for (Animator* a : object().getComponentsInChildren<Animator>()) a->setEnabled(true);
  boarding_ = true;
  engine().invoke(*this, "ResetAnimation", 4.0f);
  r->NextStop(*this, zone);
}

void BusStopScript::ResetAnimation() {
  boarding_ = false;
  showChild("AnimationCamera", false);
  if (StartPointScript* r = route()) {
    if (r->camera) r->camera->setActive(true);
    if (r->canvas) r->canvas->setActive(true);
    if (r->bus) SetPlayerControl(*r->bus, true);
  }
  engine().invoke(*this, "DestroyAnimation", 10.0f);
}

void BusStopScript::DestroyAnimation() {
  for (Animator* a : object().getComponentsInChildren<Animator>()) a->reset();
  showChild(animationName, false);
}

void BusStopScript::describe(TypeBuilder<BusStopScript>& t) {
  t.name("BusStopScript");
  t.field("startPoint", &BusStopScript::startPoint);
  t.field("animationNumber", &BusStopScript::animationNumber);
  t.field("animationTag", &BusStopScript::animationTag);
  t.field("enabled", &BusStopScript::enabled);
  t.op("EnableAnimation", &BusStopScript::EnableAnimation);
  t.op("ResetAnimation", &BusStopScript::ResetAnimation);
  t.op("DestroyAnimation", &BusStopScript::DestroyAnimation);
}

}  // namespace citybus
