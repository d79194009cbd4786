/*
 * Plays a stop's boarding scene and moves the route on. EnableAnimation draws and shows a
 * passenger group; the zone's report later hides the driving camera and canvas, starts the scene
 * and books ResetAnimation, which gives the driving back and books DestroyAnimation to put the
 * passengers away. Meanwhile onFrame moves doors and walkers by one scene clock. Both are kept
 * with their home positions, which is how the scene is undone.
 */
#include "mission/bus_stop_script.h"

#include <algorithm>

#include "mission/bus_spawn.h"
#include "mission/bus_stop_area_script.h"
#include "mission/material_loader.h"
#include "mission/start_point_script.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace citybus {

namespace {
constexpr float kDoorOpening = 0.5f;   // seconds the doors take to slide
constexpr float kDoorsClose = 3.0f;    // seconds after the stop, before the driving resumes
constexpr float kFirstStep = 0.6f;     // the first passenger sets off once the doors are open
constexpr float kNextStep = 0.35f;     // and each next one this much later
constexpr float kWalkSpeed = 1.8f;     // metres a second
constexpr float kInside = 0.45f;       // a passenger this near a door has gone in
// The doors slide outward a little, then back along the body.
const Vec3 kDoorOpen{0.12f, 0, -1.0f};

// Slow at both ends and clamped outside them: 0.25 gives 0.15625, 0.5 gives 0.5, and anything from
// 1 up gives 1.
float eased(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}
}  // namespace

void BusStopScript::onStart() {
  area = Ref<BusStopAreaScript>(object().getComponentInChildren<BusStopAreaScript>());
  if (area) area->Deactivate();
}

// Looks at direct children only and switches the first with that name; without a match nothing
// happens.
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
  // Group names count from 1, so a drawn 0 with the tag "Group" gives "Group1". A count of 0 or
  // less skips the draw and takes that same first name.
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
  startScene(r->bus.get());
  // The doors begin to close at 3 s and are shut at 3.5 s, so the driving comes back half a second
  // later. The route is told right below, while the scene still plays.
  engine().invoke(*this, "ResetAnimation", 4.0f);
  r->NextStop(*this, zone);
}

void BusStopScript::ResetAnimation() {
  // Cleared first, so that onFrame leaves the doors alone once they are set exactly to their
  // homes.
  boarding_ = false;
  for (const Moving& d : doors_)
    if (d.object) d.object->transform().setLocalPosition(d.home);
  showChild("AnimationCamera", false);
  if (StartPointScript* r = route()) {
    if (r->camera) r->camera->setActive(true);
    if (r->canvas) r->canvas->setActive(true);
    if (r->bus) SetPlayerControl(*r->bus, true);
  }
  engine().invoke(*this, "DestroyAnimation", 10.0f);
}

void BusStopScript::startScene(SceneObject* bus) {
  boarding_ = true;
  sceneTime_ = 0;
  doors_.clear();
  if (const MaterialLoader* loader = bus ? bus->getComponent<MaterialLoader>() : nullptr)
    for (const Ref<SceneObject>& door : loader->busDoors)
      if (door) doors_.push_back({door, door->transform().localPosition()});
  // Must come before the list is rebuilt: a walker still away from its place or hidden by an
  // earlier scene would otherwise have that spot recorded as its home.
  sendWalkersHome();
  walkers_.clear();
  for (size_t i = 0; i < object().childCount(); ++i) {
    SceneObject& group = object().child(i);
    if (group.name() != animationName || !group.activeSelf()) continue;
    for (size_t p = 0; p < group.childCount(); ++p)
      walkers_.push_back({Ref<SceneObject>(&group.child(p)),
                          group.child(p).transform().localPosition()});
  }
  if (auto* chime = getComponent<AudioSource>()) chime->play();
}

void BusStopScript::onFrame() {
  if (!boarding_) return;
  const float dt = engine().clock().deltaTime();
  sceneTime_ += dt;
  // The opening curve times what the closing curve leaves: 0.5 at 0.25 s, 1 from 0.5 s to 3 s, 0.5
  // again at 3.25 s and 0 from 3.5 s on.
  const float open = eased(sceneTime_ / kDoorOpening) *
                     (1 - eased((sceneTime_ - kDoorsClose) / kDoorOpening));
  for (const Moving& d : doors_)
    if (d.object) d.object->transform().setLocalPosition(d.home + kDoorOpen * open);
  for (size_t i = 0; i < walkers_.size(); ++i) {
    SceneObject* walker = walkers_[i].object.get();
    // Walker 0 sets off at 0.6 s and walker 6 at 2.7 s; walker 7 would be due at 3.05 s, after the
    // doors begin to close, so it stays where it is. On a bus without listed doors nobody walks.
    if (!walker || !walker->activeSelf() || doors_.empty() ||
        sceneTime_ < kFirstStep + kNextStep * static_cast<float>(i) || sceneTime_ > kDoorsClose)
      continue;
    Transform& t = walker->transform();
    Vec3 here = t.position(), nearest = here;
    float best = -1;
    for (const Moving& d : doors_) {
      if (!d.object) continue;
      Vec3 door = d.object->transform().position();
      // Levelled with the walker, so that it keeps its height and only the distance along the
      // ground counts.
      door.y = here.y;
      float away = distance(door, here);
      if (best < 0 || away < best) best = away, nearest = door;
    }
    // Leaving here also keeps `best` at 0.45 or more for the division below.
    if (best < kInside) {
      walker->setActive(false);
      continue;
    }
    Vec3 way = (nearest - here) * (1 / best);
    // The step is capped at the distance left, so a long frame cannot carry the walker past the
    // door.
    t.setPosition(here + way * std::min(best, kWalkSpeed * dt));
    t.setRotation(Quat::lookRotation(way));
  }
}

// Back to their places, shown, for the next visit.
void BusStopScript::sendWalkersHome() {
  for (const Moving& w : walkers_)
    if (w.object) {
      w.object->transform().setLocalPosition(w.home);
      w.object->setActive(true);
    }
}

void BusStopScript::DestroyAnimation() {
  for (Animator* a : object().getComponentsInChildren<Animator>()) a->reset();
  // Undoes the hiding of those who went in, so the group is whole when it is next shown.
  sendWalkersHome();
  showChild(animationName, false);
}

}  // namespace citybus
