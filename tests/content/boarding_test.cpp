// The boarding scene as a player sees it at the first stop of mission 1: from the kerb, on the
// bus's door side; the doors slide open with the chime and close again, and the passengers
// walk to a door and go in before the driving resumes.

#include "content/content.h"
#include "mission/bus_stop_area_script.h"
#include "mission/bus_stop_script.h"
#include "mission/material_loader.h"
#include "platform/audio.h"
#include "platform/physics.h"

namespace content {
namespace {

TEST_F(Content, TheBoardingSceneShowsTheDoorSideThePassengersGoingInAndTheDoors) {
  KeyValueStore& store = engine.service<KeyValueStore>();
  store.setInt("Mode", 2);
  store.setString("LoadingLevel", "1");
  open("SEHIR GUNDUZ");
  engine.runFor(1.5f);
  StartPointScript* route = StartPointScript::sp();
  ASSERT_TRUE(route && route->bus);
  SceneObject& bus = *route->bus;
  BusStopScript& stop = *route->busStops[0]->getComponent<BusStopScript>();

  // The bus stands in the zone, heading the way the stop serves.
  const Transform& at = stop.area->transform();
  const float heading = stop.transform().eulerAngles().y + 90;
  bus.transform().setPosition(at.position() + Vec3{0, 0.6f, 0});
  bus.transform().setRotation(Quat::euler(0, heading, 0));
  if (auto* body = bus.getComponent<RigidBody>()) body->setVelocity({});
  engine.runFrame();

  std::vector<SceneObject*> walkers;
  for (size_t i = 0; i < stop.object().childCount(); ++i)
    if (stop.object().child(i).name() == stop.animationName)
      for (size_t p = 0; p < stop.object().child(i).childCount(); ++p)
        walkers.push_back(&stop.object().child(i).child(p));
  ASSERT_FALSE(walkers.empty()) << "the stop shows no passengers";
  const auto& doors = bus.getComponent<MaterialLoader>()->busDoors;
  ASSERT_FALSE(doors.empty());
  const Vec3 shut = doors[0]->transform().localPosition();

  stop.StopDetected(*stop.area);
  EXPECT_TRUE(stop.getComponent<AudioSource>()->isPlaying()) << "the door chime";
  SceneObject* camera = stop.object().findChild("AnimationCamera");
  ASSERT_TRUE(camera && camera->activeSelf());
  // The doors are on the bus's right; the camera stands on that side, looking at the bus.
  const Vec3 right = bus.transform().right();
  const Vec3 toCamera = camera->transform().position() - bus.transform().position();
  EXPECT_GT(dot(toCamera, right), 2.0f);
  EXPECT_GT(dot(doors[0]->transform().position() - bus.transform().position(), right), 0.5f);
  EXPECT_GT(dot(camera->transform().forward(), -1.0f * toCamera), 0.0f);

  engine.runFor(1.0f);
  EXPECT_GT(distance(doors[0]->transform().localPosition(), shut), 0.5f) << "the doors open";
  engine.runFor(2.7f);
  for (SceneObject* w : walkers) EXPECT_FALSE(w->activeSelf()) << w->name() << " stayed out";
  EXPECT_LT(distance(doors[0]->transform().localPosition(), shut), 0.01f) << "the doors close";
  // Once the passengers are reset they stand at their places again, for the next visit.
  engine.runFor(11);
  stop.EnableAnimation();
  engine.runFrame();
  for (SceneObject* w : walkers) EXPECT_TRUE(w->activeInHierarchy() || !w->parent()->activeSelf());
}

}  // namespace
}  // namespace content
