// One physics step (the physics-step hooks and the world's step) with the bus driving down a
// street: alone on a plane, which is the baseline, then among 500 static boxes, as 500 objects
// and as one box set. Each reports steps per second, and the city runs their time per step as
// a ratio to the baseline's, measured side by side in the same run.

#include <benchmark/benchmark.h>

#include <chrono>

#include "../tests/physics/physics_fixture.h"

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

double secondsFor(Scene& scene, int steps) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < steps; ++i) scene.step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Time per step of `scene` over time per step of the bus alone, taken in alternating short
// stretches so that changes in the machine's load fall on both alike.
double ratioToBusAlone(Scene& scene) {
  Scene alone(City::None);
  double city = 0, baseline = 0;
  for (int round = 0; round < 40; ++round) {
    city += secondsFor(scene, 100);
    baseline += secondsFor(alone, 100);
  }
  return city / baseline;
}

void run(benchmark::State& state, City city) {
  Scene scene(city);
  for (auto _ : state) scene.step();
  state.SetItemsProcessed(state.iterations());
  state.counters["steps_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (city != City::None) state.counters["ratio_to_bus_alone"] = ratioToBusAlone(scene);
}

void BM_StepBusAlone(benchmark::State& state) { run(state, City::None); }
void BM_StepBusAnd500StaticBoxes(benchmark::State& state) { run(state, City::Objects); }
void BM_StepBusAnd500BoxesInOneSet(benchmark::State& state) { run(state, City::BoxSet); }

}  // namespace

BENCHMARK(BM_StepBusAlone);
BENCHMARK(BM_StepBusAnd500StaticBoxes);
BENCHMARK(BM_StepBusAnd500BoxesInOneSet);
