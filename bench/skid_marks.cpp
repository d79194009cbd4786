// A frame of a car skidding on all four wheels with its skid marks (a piece a wheel a frame,
// each living 7 s: about 1,700 at once at 60 frames a second, and the skid sounds) against the
// same frame of the same car without them; and the same without the skid sounds, which shows
// what the marks themselves cost.

#include <benchmark/benchmark.h>

#include "car_kit/skidding_script.h"
#include "game_types/game_types.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "report.h"

using namespace citybus;

namespace {

constexpr float kFrame = 1.0f / 60;

// A light car sliding sideways at 3 units a second as it rolls on, so that every wheel skids.
struct SlidingCar {
  SlidingCar(bool marks, bool sounds) {
    registerGameTypes(engine.types());
    engine.world().create("Ground").addComponent<PlaneCollider>();
    body = &car.addComponent<RigidBody>();
    body->setMass(60);
    body->setConstraints(RigidBody::FreezeRotation);
    car.transform().setPosition({0, 0.55f, 0});
    Material& tar = engine.world().create("Skid").addComponent<Material>();
    const float places[4][2] = {{-0.8f, 1.2f}, {0.8f, 1.2f}, {-0.8f, -1.2f}, {0.8f, -1.2f}};
    for (auto [x, z] : places) {
      SceneObject& o = engine.world().create("Wheel", &car);
      o.transform().setLocalPosition({x, 0, z});
      auto& w = o.addComponent<WheelCollider>();
      w.radius = 0.35f;
      w.suspensionDistance = 0.2f;
      w.suspensionSpring = 3000;
      w.suspensionDamper = 300;
      if (marks) {
        auto& skid = o.addComponent<SkiddingScript>();
        skid.skidMaterial = Ref<Material>(&tar);
        if (sounds) skid.skidSound = "skid_sound";
      }
    }
    for (int i = 0; i < 8 * 60; ++i) frame();  // 7 s and more: the marks live as long as they can
  }
  void frame() {
    body->setVelocity({3, body->velocity().y, 2});
    engine.runFrame(kFrame);
  }

  Engine engine;
  SceneObject& car = engine.world().create("Car");
  RigidBody* body = nullptr;
};

void skiddingAgainstPlain(benchmark::State& state, bool sounds) {
  SlidingCar skidding(true, sounds), plain(false, false);
  size_t pieces = 0;
  for (size_t i = 0; i < skidding.car.childCount(); ++i)
    if (const SkiddingScript* skid = skidding.car.child(i).getComponent<SkiddingScript>())
      pieces += skid->marks() ? skid->marks()->count() : 0;
  state.counters["pieces"] = static_cast<double>(pieces);
  bench::runAgainst(
      state, [&] { skidding.frame(); }, [&] { plain.frame(); }, 60, bench::atMost(1.5));
}

void BM_SkidMarksOfFourWheels(benchmark::State& state) { skiddingAgainstPlain(state, true); }
void BM_SkidMarksOfFourWheelsWithoutSounds(benchmark::State& state) {
  skiddingAgainstPlain(state, false);
}

}  // namespace

BENCHMARK(BM_SkidMarksOfFourWheels);
BENCHMARK(BM_SkidMarksOfFourWheelsWithoutSounds);
