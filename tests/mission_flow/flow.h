#pragma once
// An engine on the mission-flow content folder (tests/fixtures/mission_flow), with the game's
// types, a fresh profile in memory and helpers to reach objects and to run until a scene
// arrives.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "game_types/game_types.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "profile/database.h"

namespace flow {

inline std::string fixtureDir() { return std::string(CITYBUS_FIXTURE_DIR) + "/mission_flow"; }

inline citybus::EngineOptions optionsFor(std::string contentDir) {
  citybus::EngineOptions o;
  o.contentDir = std::move(contentDir);
  return o;
}

class Flow : public ::testing::Test {
 protected:
  explicit Flow(std::string contentDir = fixtureDir()) : engine(optionsFor(std::move(contentDir))) {
    citybus::registerGameTypes(engine.types());
    citybus::log::clear();
  }

  // Loads a scene at once; the test stops when it does not load.
  void open(std::string_view scene) {
    ASSERT_TRUE(engine.scenes().loadNow(scene)) << "scene \"" << scene << "\" did not load";
    engine.runFrame();
  }
  // Runs frames until the scene is the active one; whether it arrived.
  bool arriveAt(std::string_view scene, float maxSeconds = 2) {
    return engine.runUntil([&] { return engine.scenes().activeName() == scene; }, maxSeconds);
  }

  citybus::SceneObject& object(std::string_view path) {
    citybus::SceneObject* o = engine.world().find(path);
    if (!o) throw std::runtime_error("no active object \"" + std::string(path) + "\"");
    return *o;
  }
  template <class T>
  T& component(std::string_view path) {
    T* c = object(path).getComponent<T>();
    if (!c) throw std::runtime_error("\"" + std::string(path) + "\" lacks the component");
    return *c;
  }

  citybus::KeyValueStore& store() { return engine.service<citybus::KeyValueStore>(); }
  citybus::Database& profile() { return citybus::Database::Instance(); }

  citybus::Engine engine;
};

}  // namespace flow
