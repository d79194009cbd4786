// One physics step (the physics-step hooks and the world's step) with the bus driving down a
// street among 500 static boxes, as 500 objects and as one box set, against the same step with
// the bus alone on a plane. And the step as the window leaves it, with cold caches.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../tests/physics/physics_fixture.h"
#include "report.h"

using namespace citybus;
using namespace citybus::testing;

namespace {

enum class City { None, Objects, BoxSet };

constexpr int kColumns = 25, kRows = 20;  // 500 blocks, 20 units apart
constexpr float kStreetX = 10, kStartZ = -190, kEndZ = 170;

struct Scene {
  // With `stops`, 18 stop zones (trigger volumes) stand on three streets, six of them on the
  // bus's, as a mission's city has them.
  explicit Scene(City city, bool stops = false) {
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
    if (stops)
      for (float x : {kStreetX - 40, kStreetX, kStreetX + 40})
        for (float z = kStartZ + 40; z < kEndZ; z += 60) {
          BoxCollider& zone = makeStaticBox(engine, "Stop", {x + 2, 0, z}, {6, 4, 16}, true);
          zone.setCenter({0, 2, 0});
        }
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

// In the window, the renderer's work between two steps pushes the step's code and data out of
// the caches, so a step costs what it touches more than what it computes. Here 48 MB of other
// data pass through the caches before each timed step, in a city of a box set and stop zones;
// the median of those steps is reported beside the median of steps run right after one another.
void BM_StepWithColdCaches(benchmark::State& state) {
  Scene scene(City::BoxSet, true);
  std::vector<char> other(48 << 20, 1);
  std::vector<double> cold, warm;
  for (auto _ : state) {
    for (size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<char>(other[i] + 1);
    benchmark::DoNotOptimize(other.data());
    cold.push_back(bench::nanosFor([&] { scene.step(); }, 1));
    warm.push_back(bench::nanosFor([&] { scene.step(); }, 1));
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  double coldNs = median(cold), warmNs = median(warm);
  state.counters["cold_ns"] = coldNs;
  state.counters["warm_ns"] = warmNs;
  state.counters["ratio"] = coldNs / warmNs;
  char label[96];
  std::snprintf(label, sizeof label, "cold %.1f us, warm %.1f us", coldNs / 1000, warmNs / 1000);
  state.SetLabel(label);
}

}  // namespace

BENCHMARK(BM_StepBusAnd500StaticBoxes);
BENCHMARK(BM_StepBusAnd500BoxesInOneSet);
BENCHMARK(BM_StepWithColdCaches)->Iterations(400);
