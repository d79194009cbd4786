#pragma once
// An engine, by default on the rewards fixture (tests/fixtures/rewards): "0-Menu" holds the daily reward
// panel, started before the garage, and "Quiz" a quiz of four questions (Q1 to Q4, answers A
// to D, the right one A, B, C and D in turn) asking three per run for 250 gold, with its
// right, wrong and win panels; both hold the garage with one gold label ("Canvas/Gold"). The
// profile is fresh and in memory, and the local clock is held.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "profile/database.h"
#include "profile/local_clock.h"
#include "support/game_engine.h"

namespace rewards {

using namespace citybus;

// Noon of an ordinary day, as a local day number.
constexpr int kDay = 739'000;

class Rewards : public ::testing::Test {
 protected:
  explicit Rewards(std::string contentDir = CITYBUS_FIXTURE_DIR "/rewards")
      : contentDir_(std::move(contentDir)) {
    restartEngine(1);
  }

  // A new engine (a new run of the game) with its own fresh profile.
  void restartEngine(uint64_t seed) {
    EngineOptions o;
    o.contentDir = contentDir_;
    o.seed = seed;
    engine.reset();
    engine = std::make_unique<Engine>(o);
    registerGameTypes(engine->types());
    holdDay(kDay);
    log::clear();
  }
  void holdDay(int day) {
    engine->service<LocalClock>().hold(day * LocalClock::kTicksPerDay + LocalClock::kTicksPerDay / 2);
  }
  // Loads a scene; its components start in the frame after.
  void load(std::string_view scene) { ASSERT_TRUE(engine->scenes().loadNow(scene)); }
  void open(std::string_view scene) {
    load(scene);
    engine->runFrame();
  }

  SceneObject* find(std::string_view path) { return engine->world().find(path); }
  // Presses a button as a player would: nothing happens when it is hidden or switched off.
  void press(std::string_view path) {
    if (SceneObject* o = find(path)) {
      auto* button = o->getComponent<Button>();
      ASSERT_NE(button, nullptr) << path << " is no button";
      button->click();
    }
    engine->runFrame();
  }
  std::string text(std::string_view path) {
    SceneObject* o = find(path);
    return o ? o->getComponent<Text>()->text : "<hidden>";
  }

  Database& profile() { return Database::Instance(); }
  KeyValueStore& store() { return engine->service<KeyValueStore>(); }

  std::unique_ptr<Engine> engine;

 private:
  std::string contentDir_;
};

}  // namespace rewards
