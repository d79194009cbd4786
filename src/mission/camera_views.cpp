#include "mission/camera_views.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "profile/database.h"

namespace citybus {

namespace {
// The driver's eyes above the seated driver's object, and where they are in a bus without one.
constexpr float kEyesAboveDriver = 0.95f;
constexpr Vec3 kDefaultSeat{-0.65f, 2.45f, 4.5f};
// The bus's windows are solid from within, so the eyes sit just ahead of the windscreen.
constexpr float kAheadOfWindscreen = 0.15f;
}  // namespace

int CameraViews::storedView() {
  int v = Database::Instance().CameraView();
  return v >= 0 && v < kViewCount ? v : NearChase;
}

void CameraViews::onStart() {
  camera_ = Ref<VehicleCamera>(getComponent<VehicleCamera>());
  input_ = &engine().service<Input>();
  key_ = input_->buttonHandle("c");
  view_ = storedView();
  apply();
}

void CameraViews::setView(int view) {
  view_ = view >= 0 && view < kViewCount ? view : NearChase;
  Database::Instance().CameraView(view_);
  apply();
}

void CameraViews::Next() { setView((view_ + 1) % kViewCount); }

void CameraViews::onFrame() {
  if (input_ && input_->buttonDown(key_)) Next();
}

// The seat follows the bus the camera was given, which may change after the start.
void CameraViews::onLateFrame() {
  VehicleCamera* cam = camera_.get();
  if (!cam || view_ != DriverSeat) return;
  Vec3 seat = kDefaultSeat;
  if (SceneObject* car = cam->target()) {
    if (SceneObject* driver = car->findChild("Driver"))
      seat = driver->transform().localPosition() + Vec3{0, kEyesAboveDriver, 0};
    if (SceneObject* body = car->findChild("Body"))
      if (auto* shell = body->getComponent<BoxCollider>())
        seat.z = std::max(seat.z, body->transform().localPosition().z + shell->size().z / 2 +
                                      kAheadOfWindscreen);
  }
  cam->seat = seat;
}

void CameraViews::apply() {
  if (dashboard) dashboard->setActive(view_ == DriverSeat);
  VehicleCamera* cam = camera_.get();
  if (!cam) return;
  using Mode = VehicleCamera::Mode;
  switch (view_) {
    case NearChase:
      cam->mode = Mode::Chase;
      cam->distance = 11;
      cam->height = 4.2f;
      cam->lookHeight = 2;
      cam->rotationDamping = 5;
      cam->maxLagAngle = 10;
      break;
    case FarChase:
      cam->mode = Mode::Chase;
      cam->distance = 19;
      cam->height = 7.5f;
      cam->lookHeight = 1.5f;
      cam->rotationDamping = 3.5f;
      cam->maxLagAngle = 20;
      break;
    case DriverSeat:
      cam->mode = Mode::Seat;
      break;
    case Above:
      cam->mode = Mode::Chase;
      cam->distance = 6;
      cam->height = 42;
      cam->lookHeight = 0;
      cam->rotationDamping = 4;
      cam->maxLagAngle = 0;
      break;
  }
}

void CameraViews::describe(TypeBuilder<CameraViews>& t) {
  t.name("CameraViews");
  t.field("dashboard", &CameraViews::dashboard);
  t.op("Next", &CameraViews::Next);
}

}  // namespace citybus
