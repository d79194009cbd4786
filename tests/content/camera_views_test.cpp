// The driving views in a real city: C cycles near chase, far chase, the driver's seat (with the
// dashboard) and high above, from the far chase until a player chooses; the choice is kept in
// the profile for the next drive.

#include "content/content.h"
#include "mission/camera_views.h"
#include "platform/input.h"
#include "platform/vehicle.h"
#include "profile/database.h"

namespace content {
namespace {

class Views : public Content {
 protected:
  void pressC() {
    Input& input = engine.service<Input>();
    input.setButton("c", true);
    engine.runFrame();
    input.setButton("c", false);
    engine.runFrame();
  }
};

TEST_F(Views, CCyclesTheFourViewsAndTheProfileKeepsTheChoice) {
  StartPointScript& route = play("1", "SEHIR GUNDUZ");
  SceneObject* rig = route.camera.get();
  ASSERT_NE(rig, nullptr);
  auto* views = rig->getComponent<CameraViews>();
  auto* cam = rig->getComponent<VehicleCamera>();
  ASSERT_TRUE(views && cam);
  SceneObject* dashboard = views->dashboard.get();
  ASSERT_NE(dashboard, nullptr);
  Transform& bus = route.bus->transform();
  auto behind = [&] { return dot(bus.position() - rig->transform().position(), bus.forward()); };
  auto above = [&] { return rig->transform().position().y - bus.position().y; };

  // A profile that has chosen no view starts in the far chase.
  EXPECT_EQ(views->view(), CameraViews::FarChase);
  float farBehind = behind();
  EXPECT_GT(farBehind, 10);
  EXPECT_FALSE(dashboard->activeSelf());

  pressC();
  EXPECT_EQ(views->view(), CameraViews::DriverSeat);
  EXPECT_LT(behind(), -5) << "the seat is at the front of the bus";
  EXPECT_GT(dot(rig->transform().forward(), bus.forward()), 0.99f);
  EXPECT_TRUE(dashboard->activeSelf());

  pressC();
  EXPECT_EQ(views->view(), CameraViews::Above);
  EXPECT_GT(above(), 30);
  EXPECT_LT(rig->transform().forward().y, -0.9f);
  EXPECT_FALSE(dashboard->activeSelf());
  EXPECT_EQ(Database::Instance().CameraView(), CameraViews::Above);

  // The next drive starts in the view chosen last.
  StartPointScript& again = play("1", "SEHIR GUNDUZ");
  EXPECT_EQ(again.camera->getComponent<CameraViews>()->view(), CameraViews::Above);
  pressC();
  EXPECT_EQ(again.camera->getComponent<CameraViews>()->view(), CameraViews::NearChase);
  Transform& againBus = again.bus->transform();
  float nearBehind = dot(againBus.position() - again.camera->transform().position(), againBus.forward());
  EXPECT_GT(nearBehind, 6);
  EXPECT_LT(nearBehind, farBehind - 4);
  pressC();
  EXPECT_EQ(again.camera->getComponent<CameraViews>()->view(), CameraViews::FarChase);

  // A stored view out of range is the far chase.
  Database::Instance().CameraView(17);
  EXPECT_EQ(CameraViews::storedView(), CameraViews::FarChase);
}

}  // namespace
}  // namespace content
