// A whole frame in the window at 1280 x 720 on Mesa's software renderer under a virtual
// display: "SEHIR GUNDUZ" with the autopilot driving the bus, in alternating stretches with a
// matched simple scene (one flat grid facing the camera that fills the view exactly once, of as
// many triangles as the city's frame draws, in the city's light and through the same shader)
// and with a frame that only clears the window. Median and 99th percentile of each.
//
// With every core: a median of at most 16.7 ms (60 frames a second), and the game logic and
// the physics together at most 1% of the frame. With one rendering thread (LP_NUM_THREADS=1,
// as on a two-core phone-class machine, where the game has the other core): a median of at
// most 12 ms, and at most 1.4x the simple scene, which leaves the city little beyond shading
// each pixel once. If it holds here, it holds on any phone's GPU.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../tests/support/xvfb.h"
#include "playing/playthrough.h"
#include "frontend/frame_stats.h"
#include "frontend/front_end.h"
#include "frontend/gl_textures.h"
#include "frontend/scene_renderer.h"
#include "game_types/game_types.h"
#include "mission/route_status.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "report.h"

using namespace citybus;

namespace {

constexpr int kStretch = 30;  // frames of one kind before the next kind's turn

double millisOf(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Writes `dir`/meshes/grid.gltf: a grid of about `triangles` triangles at `distance` ahead of a
// camera at the origin looking along +Z, a little larger than its view, facing it.
void writeGrid(const std::string& dir, long triangles, float distance, float fovY, float aspect) {
  float halfHeight = distance * std::tan(fovY * kDeg2Rad / 2) * 1.02f;
  float halfWidth = halfHeight * aspect;
  long quads = std::max(1L, triangles / 2);
  int rows = std::max(1, static_cast<int>(std::lround(std::sqrt(quads / aspect))));
  int columns = std::max(1, static_cast<int>(std::lround(static_cast<double>(quads) / rows)));
  std::vector<float> data;  // positions, then normals
  auto corner = [&](int c, int r) {
    // Mesh files keep +X to the left of forward, the world to the right.
    data.insert(data.end(), {-(-halfWidth + 2 * halfWidth * c / columns),
                             -halfHeight + 2 * halfHeight * r / rows, distance});
  };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {  // counter-clockwise as the camera sees them
      corner(c, r), corner(c + 1, r + 1), corner(c + 1, r);
      corner(c, r), corner(c, r + 1), corner(c + 1, r + 1);
    }
  size_t vertices = data.size() / 3;
  for (size_t i = 0; i < vertices; ++i) data.insert(data.end(), {0.0f, 0.0f, -1.0f});
  std::filesystem::create_directories(dir + "/meshes");
  std::ofstream(dir + "/meshes/grid.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()),
             static_cast<std::streamsize>(data.size() * sizeof(float)));
  size_t half = vertices * 3 * sizeof(float);
  nlohmann::json gltf = {
      {"asset", {{"version", "2.0"}}},
      {"buffers", {{{"uri", "grid.bin"}, {"byteLength", 2 * half}}}},
      {"bufferViews",
       {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", half}},
        {{"buffer", 0}, {"byteOffset", half}, {"byteLength", half}}}},
      {"accessors",
       {{{"bufferView", 0}, {"componentType", 5126}, {"count", vertices}, {"type", "VEC3"}},
        {{"bufferView", 1}, {"componentType", 5126}, {"count", vertices}, {"type", "VEC3"}}}},
      {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}}}}}}}}};
  std::ofstream(dir + "/meshes/grid.gltf") << gltf.dump();
}

// The matched simple scene, in an engine of its own. That engine is made before the city's, so
// that the game's class-wide state keeps finding the city's engine as the newest one.
struct SimpleScene {
  TempDir content;
  Engine engine;
  std::unique_ptr<GlTextures> textures;
  std::unique_ptr<SceneRenderer> renderer;

  SimpleScene() : engine(options(content.path())) {}
  static EngineOptions options(const std::string& dir) {
    EngineOptions o;
    o.contentDir = dir;
    return o;
  }

  // Built once the city's frame is known: its light, camera and triangle count.
  bool build(const Lighting& light, const Camera& city, long triangles, float aspect) {
    writeGrid(content.path(), triangles, 50, city.fieldOfView, aspect);
    World& w = engine.world();
    Lighting& l = w.create("Light").addComponent<Lighting>();
    l.sunDirection = light.sunDirection;
    l.sunColor = light.sunColor;
    l.ambientColor = light.ambientColor;
    l.skyColor = light.skyColor;
    l.fogColor = light.fogColor;
    l.fogDensity = light.fogDensity;
    l.night = light.night;
    Camera& c = w.create("Camera").addComponent<Camera>();
    c.fieldOfView = city.fieldOfView;
    c.nearClip = city.nearClip;
    c.farClip = city.farClip;
    SceneObject& grid = w.create("Grid");
    Material& m = grid.addComponent<Material>();
    m.color = {0.42f, 0.42f, 0.45f, 1};
    MeshRenderer& r = grid.addComponent<MeshRenderer>();
    r.mesh = "grid";
    r.setMaterial(&m);
    engine.runFrame();
    textures = std::make_unique<GlTextures>(content.path());
    renderer = std::make_unique<SceneRenderer>(engine, content.path(), *textures);
    return renderer->init();
  }
};

struct Figures {
  double median = 0, p99 = 0, simpleMedian = 0, simpleP99 = 0, clearMedian = 0, clearP99 = 0;
  double shaded = 0, simpleShaded = 0;  // screens' worth of pixels shaded per frame
  long triangles = 0;
  FrameStats::Shares shares;
};

// Runs the day city's first mission in the window and measures its frames against the simple
// scene's and the clearing frame's; false (with the benchmark skipped) when it cannot.
bool measure(benchmark::State& state, bool oneThread, Figures& f) {
  if (oneThread)
    setenv("LP_NUM_THREADS", "1", 1);  // read when the software renderer starts
  else
    unsetenv("LP_NUM_THREADS");
  Xvfb display;
  if (!display.start()) {
    state.SkipWithError("xvfb-run is missing (package xvfb): the frame is measured under Xvfb");
    return false;
  }
  log::setEcho(log::Echo::Nothing);
  SimpleScene simple;
  TempDir data;
  EngineOptions eo;
  eo.dataDir = data.path();
  Engine engine(eo);
  registerGameTypes(engine.types());
  FrontEndOptions fo;
  fo.window.vsync = false;
  fo.fixedFrameTime = 1.0f / 60;  // the same game in every run
  FrontEnd front(engine, fo);
  if (auto why = front.open()) {
    state.SkipWithError(why->c_str());
    return false;
  }
  Playthrough play(engine);
  play.addDriver();
  PlayRequest mission{PlayRequest::Kind::Mission, 1};
  if (play.prepare(mission) || !play.open(mission)) {
    state.SkipWithError("mission 1 does not open");
    return false;
  }
  for (int i = 0; i < 2000 && !CurrentRoute::of(engine).status(); ++i) front.frame();
  for (int i = 0; i < 120; ++i) front.frame();  // under way, every mesh loaded

  int width = front.window().width(), height = front.window().height();
  const Lighting* light = engine.world().findObjectOfType<Lighting>();
  const Camera* camera = engine.service<RenderList>().camera();
  if (!light || !camera) {
    state.SkipWithError("the day city has no light or no camera");
    return false;
  }
  f.triangles = front.sceneRenderer().triangles();
  if (!simple.build(*light, *camera, f.triangles, float(width) / float(height))) {
    state.SkipWithError("the simple scene does not build");
    return false;
  }
  auto simpleFrame = [&] {
    simple.renderer->draw(width, height);
    front.window().swap();
  };

  bench::Samples game, flat, clear;
  for (auto _ : state) {
    for (int i = 0; i < kStretch; ++i) game.add(millisOf([&] { front.frame(); }));
    state.PauseTiming();
    for (int i = 0; i < kStretch; ++i) flat.add(millisOf(simpleFrame));
    for (int i = 0; i < kStretch; ++i) clear.add(millisOf([&] { front.presentEmpty(); }));
    state.ResumeTiming();
  }
  f.shares = front.stats().shares();
  f.median = game.percentile(0.5), f.p99 = game.percentile(0.99);
  f.simpleMedian = flat.percentile(0.5), f.simpleP99 = flat.percentile(0.99);
  f.clearMedian = clear.percentile(0.5), f.clearP99 = clear.percentile(0.99);

  // The pixels shaded, counted apart, since counting waits for each frame's drawing.
  double screen = double(width) * height;
  front.sceneRenderer().countShadedPixels(true);
  simple.renderer->countShadedPixels(true);
  for (int i = 0; i < kStretch; ++i) {
    front.frame();
    f.shaded += front.sceneRenderer().shadedPixels() / screen / kStretch;
    simpleFrame();
    f.simpleShaded += simple.renderer->shadedPixels() / screen / kStretch;
  }
  front.sceneRenderer().countShadedPixels(false);
  return true;
}

void report(benchmark::State& state, const Figures& f) {
  state.counters["median_ms"] = f.median;
  state.counters["p99_ms"] = f.p99;
  state.counters["simple_median_ms"] = f.simpleMedian;
  state.counters["simple_p99_ms"] = f.simpleP99;
  state.counters["clear_median_ms"] = f.clearMedian;
  state.counters["clear_p99_ms"] = f.clearP99;
  state.counters["ratio"] = f.median / f.simpleMedian;
  state.counters["triangles"] = static_cast<double>(f.triangles);
  state.counters["shaded_screens"] = f.shaded;
  state.counters["simple_shaded_screens"] = f.simpleShaded;
  state.counters["logic"] = f.shares.logic;
  state.counters["physics"] = f.shares.physics;
  state.counters["drawing"] = f.shares.drawing;
}

void BM_FrameDrivingInTheDayCity(benchmark::State& state) {
  Figures f;
  if (!measure(state, false, f)) return;
  report(state, f);
  double game = 100 * (f.shares.logic + f.shares.physics);
  state.SetLabel(bench::verdict("median", f.median, bench::atMost(16.7), "ms") + "; " +
                 bench::verdict("logic and physics", game, bench::atMost(1), "%"));
}

void BM_FrameDrivingInTheDayCityOnOneThread(benchmark::State& state) {
  Figures f;
  if (!measure(state, true, f)) return;
  report(state, f);
  state.SetLabel(bench::verdict("median", f.median, bench::atMost(12), "ms") + "; " +
                 bench::verdict("ratio to the simple scene", f.median / f.simpleMedian,
                                bench::atMost(1.4)));
}

}  // namespace

BENCHMARK(BM_FrameDrivingInTheDayCity)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FrameDrivingInTheDayCityOnOneThread)->Unit(benchmark::kMillisecond)->Iterations(20);
