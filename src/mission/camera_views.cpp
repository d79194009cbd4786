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
  return v >= 0 && v < kViewCount ? v : FarChase;
}

void CameraViews::onStart() {
  camera_ = Ref<VehicleCamera>(getComponent<VehicleCamera>());
  input_ = &engine().service<Input>();
  key_ = input_->buttonHandle("c");
  view_ = storedView();
  apply();
}

void CameraViews::setView(int view) {
  view_ = view >= 0 && view < kViewCount ? view : FarChase;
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
  if (view_ == DriverSeat) {
    cam->mode = VehicleCamera::Mode::Seat;
    return;
  }
  // Where each chase view sits behind the bus and how closely it follows its turns.
  struct Chase {
    float distance, height, lookHeight, rotationDamping, maxLagAngle;
  };
  static constexpr Chase kNear{11, 4.2f, 2, 5, 10}, kFar{19, 7.5f, 1.5f, 3.5f, 20},
      kAbove{6, 42, 0, 4, 0};
  const Chase& c = view_ == NearChase ? kNear : view_ == FarChase ? kFar : kAbove;
  cam->mode = VehicleCamera::Mode::Chase;
  cam->distance = c.distance;
  cam->height = c.height;
  cam->lookHeight = c.lookHeight;
  cam->rotationDamping = c.rotationDamping;
  cam->maxLagAngle = c.maxLagAngle;
}

}  // namespace citybus
