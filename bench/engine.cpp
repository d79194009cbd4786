// The frame loop's hook dispatch and scene-file loading, each against a baseline.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "baseline.h"
#include "platform/engine.h"
#include "platform/scene_file.h"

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
  bench::runAgainst(
      state, [&] { engine.world().runFrameHooks(); },
      [&] {
        for (auto& p : plain) p->tick();
      },
      20000);
}
BENCHMARK(HookDispatch);

// A scene file of 2,000 objects read, parsed and built, against parsing the same JSON alone.
void SceneLoad(benchmark::State& state) {
  nlohmann::json objects = nlohmann::json::array();
  for (int i = 0; i < 2000; ++i) {
    objects.push_back({{"name", "o" + std::to_string(i)},
                       {"position", {i, 0, 0}},
                       {"components", {{{"type", "Idle"}, {"value", i}}}}});
  }
  std::string text = nlohmann::json{{"objects", objects}}.dump();
  auto path = std::filesystem::temp_directory_path() / "citybus-bench-scene.json";
  std::ofstream(path) << text;

  Engine engine;
  engine.types().add<Idle>();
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
      20);
  std::filesystem::remove(path);
}
BENCHMARK(SceneLoad)->Unit(benchmark::kMillisecond);

}  // namespace
