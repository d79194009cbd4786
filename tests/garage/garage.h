#pragma once
// An engine on the garage fixture (tests/fixtures/garage): a menu scene with the garage
// controller, its buttons and labels, and five small bus templates, the last one special.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "garage/marketing.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "profile/database.h"
#include "support/game_engine.h"

class GarageTest : public ::testing::Test {
 protected:
  GarageTest() : engine(gameEngineOn(CITYBUS_FIXTURE_DIR "/garage")) { citybus::log::clear(); }

  // Loads the menu scene and runs its first frame, in which the garage starts.
  void open() {
    ASSERT_TRUE(engine->scenes().loadNow("0-Menu"));
    engine->runFrame();
  }

  citybus::SceneObject* find(std::string_view path) { return engine->world().find(path); }
  bool shown(std::string_view path) { return find(path) != nullptr; }
  // Presses a button as a player would: nothing happens when it is hidden.
  void press(std::string_view path) {
    citybus::SceneObject* o = engine->world().find(path);
    if (o) o->getComponent<citybus::Button>()->click();
    engine->runFrame();
  }
  // The text of a shown label, or "<hidden>".
  std::string text(std::string_view path) {
    citybus::SceneObject* o = find(path);
    return o ? o->getComponent<citybus::Text>()->text : "<hidden>";
  }
  // The copy of a bus on the turntable (a root object named by the bus), or null.
  citybus::SceneObject* onShow(std::string_view bus) {
    citybus::World& w = engine->world();
    for (size_t i = 0; i < w.rootCount(); ++i)
      if (w.root(i).name() == bus && !w.root(i).isDestroyed()) return &w.root(i);
    return nullptr;
  }
  citybus::Marketing& garage() { return *find("Garage")->getComponent<citybus::Marketing>(); }
  // The name of the finish the bus on the turntable wears (its body's first material).
  std::string wornOnShow(std::string_view bus) { return wornBy(onShow(bus)); }
  static std::string wornBy(citybus::SceneObject* bus) {
    if (!bus) return "<no bus>";
    auto* body = bus->findChild("Body")->getComponent<citybus::Renderer>();
    return body->material() ? body->material()->object().name() : "<none>";
  }

  citybus::KeyValueStore& store() { return engine->service<citybus::KeyValueStore>(); }
  citybus::Database& profile() { return citybus::Database::Instance(); }

  std::unique_ptr<citybus::Engine> engine;
};
