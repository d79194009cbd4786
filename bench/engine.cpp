// The frame loop's hook dispatch and scene-file loading, each against a baseline.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/engine.h"
#include "platform/scene_file.h"
#include "report.h"

using namespace citybus;

namespace {

int ticks = 0;

struct Ticker : Component {
  [[gnu::noinline]] void onFrame() override { benchmark::DoNotOptimize(++ticks); }
  static void describe(TypeBuilder<Ticker>& t) { t.name("Ticker"); }
};
struct Idle : Component {
  int value = 0;
  static void describe(TypeBuilder<Idle>& t) {
    t.name("Idle");
    t.field("value", &Idle::value);
  }
};

// Neither loop may inline its call target, so both measure real virtual calls.
struct Base {
  virtual ~Base() = default;
  virtual void tick() = 0;
};
struct Derived : Base {
  [[gnu::noinline]] void tick() override { benchmark::DoNotOptimize(++ticks); }
};

// 10,000 components of which 1,000 have a per-frame hook, against 1,000 plain virtual calls.
void HookDispatch(benchmark::State& state) {
  Engine engine;
  for (int i = 0; i < 10000; ++i) {
    SceneObject& o = engine.world().create("o");
    if (i % 10 == 0) o.addComponent<Ticker>();
    else o.addComponent<Idle>();
  }
  engine.runFrame();
  std::vector<std::unique_ptr<Base>> plain;
  for (int i = 0; i < 1000; ++i) plain.push_back(std::make_unique<Derived>());
  // Idle components cost nothing per frame, so the walk costs about what the plain calls do.
  bench::runAgainst(
      state, [&] { engine.world().runFrameHooks(); },
      [&] {
        for (auto& p : plain) p->tick();
      },
      1000, bench::atMost(1.5));
}
BENCHMARK(HookDispatch);

// A scene file of 2,000 objects read, parsed and built, against parsing the same JSON alone.
void SceneLoad(benchmark::State& state) {
  nlohmann::json objects = nlohmann::json::array();
  for (int i = 0; i < 2000; ++i) {
    std::string name = "o";
    name += std::to_string(i);
    objects.push_back({{"name", name},
                       {"position", {i, 0, 0}},
                       {"components", {{{"type", "Idle"}, {"value", i}}}}});
  }
  std::string text = nlohmann::json{{"objects", objects}}.dump();
  auto path = std::filesystem::temp_directory_path() / "citybus-bench-scene.json";
  std::ofstream(path) << text;

  Engine engine;
  engine.types().add<Idle>();
  // Building the objects and resolving their references costs at most twice the parse.
  bench::runAgainst(
      state,
      [&] {
        auto file = ContentLoader::parse(path.string());
        auto roots = engine.content().buildScene(*file);
        benchmark::DoNotOptimize(roots.data());
      },
      [&] {
        auto doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc.size());
      },
      1, bench::atMost(3));
  std::filesystem::remove(path);
}
BENCHMARK(SceneLoad)->Unit(benchmark::kMillisecond);

}  // namespace
