// A whole frame in the window at 1280 x 720 on Mesa's software renderer under a virtual
// display: "SEHIR GUNDUZ" with the autopilot driving the bus, against a frame that only clears
// the window, in alternating stretches. Median and 99th percentile of each; the goal is a median
// of at most 16.7 ms (60 frames a second): if it holds here, it holds on any phone's GPU.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "../tests/support/xvfb.h"
#include "autopilot/playthrough.h"
#include "frontend/frame_stats.h"
#include "frontend/front_end.h"
#include "game_types/game_types.h"
#include "mission/route_status.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "report.h"

using namespace citybus;

namespace {

constexpr int kStretch = 30;  // frames of one kind before the other's turn

double millisOf(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_FrameDrivingInTheDayCity(benchmark::State& state) {
  Xvfb display;
  if (!display.start()) {
    state.SkipWithError("xvfb-run is missing (package xvfb): the frame is measured under Xvfb");
    return;
  }
  log::setEcho(log::Echo::Nothing);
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
    return;
  }
  Playthrough play(engine);
  play.addDriver();
  PlayRequest mission{PlayRequest::Kind::Mission, 1};
  if (play.prepare(mission) || !play.open(mission)) {
    state.SkipWithError("mission 1 does not open");
    return;
  }
  for (int i = 0; i < 2000 && !CurrentRoute::of(engine).status(); ++i) front.frame();
  for (int i = 0; i < 120; ++i) front.frame();  // under way, every mesh loaded

  bench::Samples game, clear;
  for (auto _ : state) {
    for (int i = 0; i < kStretch; ++i) game.add(millisOf([&] { front.frame(); }));
    state.PauseTiming();
    for (int i = 0; i < kStretch; ++i) clear.add(millisOf([&] { front.presentEmpty(); }));
    state.ResumeTiming();
  }
  FrameStats::Shares shares = front.stats().shares();
  double median = game.percentile(0.5), p99 = game.percentile(0.99);
  double clearMedian = clear.percentile(0.5), clearP99 = clear.percentile(0.99);
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = p99;
  state.counters["clear_median_ms"] = clearMedian;
  state.counters["clear_p99_ms"] = clearP99;
  state.counters["ratio"] = median / clearMedian;
  state.counters["logic"] = shares.logic;
  state.counters["physics"] = shares.physics;
  state.counters["drawing"] = shares.drawing;
  state.SetLabel(bench::verdict("median", median, bench::atMost(16.7), "ms"));
}

}  // namespace

BENCHMARK(BM_FrameDrivingInTheDayCity)->Unit(benchmark::kMillisecond)->Iterations(20);
