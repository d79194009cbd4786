// One physics step (the physics-step hooks and the world's step) with the bus driving down a
// street among 500 static boxes, as 500 objects and as one box set, against the same step with
// the bus alone on a plane.

#include <benchmark/benchmark.h>

#include "../tests/physics/physics_fixture.h"
#include "report.h"

using namespace citybus;
using namespace citybus::testing;

namespace {

enum class City { None, Objects, BoxSet };

constexpr int kColumns = 25, kRows = 20;  // 500 blocks, 20 units apart
constexpr float kStreetX = 10, kStartZ = -190, kEndZ = 170;

struct Scene {
  explicit Scene(City city) {
    makeGround(engine);
    std::vector<Vec3> centers, sizes;
    for (int i = 0; i < kColumns; ++i)
      for (int j = 0; j < kRows; ++j) {
        Vec3 c{(i - kColumns / 2) * 20.0f, 3, (j - kRows / 2) * 20.0f};
        if (city == City::Objects)
          makeStaticBox(engine, "Block", c, {8, 6, 8});
        centers.push_back(c);
        sizes.push_back({8, 6, 8});
      }
    if (city == City::BoxSet)
      engine.world().create("City").addComponent<BoxSetCollider>().setBoxes(centers, sizes);
    bus = makeBus(engine, {kStreetX, 0, kStartZ});
    engine.service<Input>().setAxis("Vertical", 0.6f);
    physics = &engine.service<PhysicsWorld>();
    engine.world().runStarts();
    for (int i = 0; i < 300; ++i) step();  // settled and under way
  }

  void step() {
    engine.world().runPhysicsStepHooks();
    physics->physicsStep(GameClock::kPhysicsStep);
    Transform& t = bus.root->transform();
    if (t.position().z > kEndZ) t.setPosition({kStreetX, t.position().y, kStartZ});
  }

  Engine engine;
  Car bus;
  PhysicsWorld* physics = nullptr;
};

// A city of static boxes costs a step little more than the bus alone does.
void run(benchmark::State& state, City city) {
  Scene scene(city);
  Scene alone(City::None);
  bench::runAgainst(
      state, [&] { scene.step(); }, [&] { alone.step(); }, 100, bench::atMost(1.3));
}

void BM_StepBusAnd500StaticBoxes(benchmark::State& state) { run(state, City::Objects); }
void BM_StepBusAnd500BoxesInOneSet(benchmark::State& state) { run(state, City::BoxSet); }

}  // namespace

BENCHMARK(BM_StepBusAnd500StaticBoxes);
BENCHMARK(BM_StepBusAnd500BoxesInOneSet);
