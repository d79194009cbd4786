#pragma once
// A menu scene built in code on the mission-flow content (whose cities a level opener can
// load): the camera with its animator and `Menu`, the main canvas with `MenuController`, the
// three screens, the sound button, the mission menu with a few buttons and its buying screen,
// and the level opener with its loading panel. The profile is fresh and in memory.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "menus/level_menu_controller.h"
#include "menus/menu.h"
#include "menus/menu_controller.h"
#include "mission/level_engine.h"
#include "mission/loading_script.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "profile/database.h"
#include "support/game_engine.h"

namespace menus {

using namespace citybus;

class MenuScene : public ::testing::Test {
 protected:
  static constexpr float kOpen = 0.5f, kReturn = 0.3f, kGarage = 1.0f, kLevels = 0.8f;

  MenuScene() : owned(gameEngineOn(std::string(CITYBUS_FIXTURE_DIR) + "/mission_flow")),
                engine(*owned) {
    log::clear();
  }

  SceneObject& make(const std::string& name, SceneObject* parent = nullptr, bool active = true) {
    SceneObject& o = engine.world().create(name, parent);
    o.setActive(active);
    return o;
  }

  // The level opener, its loading panel, and a mission menu with `missionButtons` mission
  // buttons (each with a lock "Image") and `mapButtons` free-map buttons (each with
  // "open_level", "fiyat", "kilit" and a "Label" that nothing touches).
  LevelMenuController& buildLevelMenu(SceneObject* screen, int missionButtons, int mapButtons) {
    SceneObject& panel = make("LoadingPanel", nullptr, false);
    auto& loading = panel.addComponent<LoadingScript>();
    loading.loadingBar = &make("Bar", &panel).addComponent<Image>();
    loading.percent = &make("Percent", &panel).addComponent<Text>();
    auto& opener = make("Levels").addComponent<LevelEngine>();
    opener.LoadingPanel = &panel;
    opener.loadingScript = &loading;

    if (!screen) screen = &make("LevelMenu");
    auto& levels = screen->addComponent<LevelMenuController>();
    levels.levelEngine = &opener;
    levels.missions = &make("Missions", screen);
    levels.missions2 = &make("Missions2", screen, false);
    levels.missions3 = &make("Missions3", screen, false);
    levels.freemode = &make("FreeMaps", screen, false);
    for (int i = 0; i < missionButtons; ++i) {
      SceneObject& b = make(std::to_string(i + 1), levels.missions.get());
      make("Image", &b);
      levels.levelButtons.push_back(&b);
    }
    for (int i = 0; i < mapButtons; ++i) {
      SceneObject& b = make("FREE " + std::to_string(i + 1), levels.freemode.get());
      for (const char* child : {"open_level", "fiyat", "kilit", "Label"}) make(child, &b);
      b.findChild("fiyat")->addComponent<Text>();
      levels.FreeMapButtons.push_back(&b);
    }
    levels.FreeMapBuyingScreen = &make("BuyingScreen", screen, false);
    levels.FreeMapPriceText = &make("Price", levels.FreeMapBuyingScreen.get());
    levels.FreeMapPriceText->addComponent<Text>();
    return levels;
  }

  // The whole menu; its controller starts at the next frame.
  MenuController& buildMenu() {
    SceneObject& camera = make("Main Camera");
    auto& animator = camera.addComponent<Animator>();
    for (const char* p : {"IsMainMenuOpen", "IsGarajOpen", "IsLevelOpen"}) animator.addParameter(p);
    menu = &camera.addComponent<Menu>();

    SceneObject& canvasObject = make("Canvas");
    canvas = &canvasObject.addComponent<Canvas>();
    canvas->setEnabled(false);
    auto& controller = canvasObject.addComponent<MenuController>();
    controller.mainMenu = &make("Main", &canvasObject);
    controller.garajMenu = &make("Garage", &canvasObject);
    controller.levelMenu = &make("LevelMenu", &canvasObject);
    buildLevelMenu(controller.levelMenu.get(), 3, 3);
    controller.menuOpenTime = kOpen;
    controller.menuReturnTime = kReturn;
    controller.garajOpenTime = kGarage;
    controller.levelOpenTime = kLevels;
    SceneObject& sound = make("Sound", &canvasObject);
    make("open", &sound);
    make("closed", &sound);
    controller.ses = &sound;
    return controller;
  }

  // Destroys every object, so that a table's next case builds its scene afresh.
  void clear() {
    for (size_t i = engine.world().rootCount(); i-- > 0;) engine.world().destroy(engine.world().root(i));
    engine.runFrame();
  }

  // The names of the screens showing, in the order main, garage, mission menu.
  std::vector<std::string> showing(const MenuController& c) const {
    std::vector<std::string> out;
    for (const auto& s : {c.mainMenu, c.garajMenu, c.levelMenu})
      if (s && s->activeSelf()) out.push_back(s->name());
    return out;
  }
  // The camera's flags that are set, by their animator names.
  std::vector<std::string> flags() const {
    std::vector<std::string> out;
    if (menu->IsMainMenuOpen()) out.push_back("IsMainMenuOpen");
    if (menu->IsGarajOpen()) out.push_back("IsGarajOpen");
    if (menu->IsLevelMenuOpen()) out.push_back("IsLevelOpen");
    return out;
  }
  // The names of the direct children of `o` that are showing.
  static std::vector<std::string> shown(const SceneObject& o) {
    std::vector<std::string> out;
    for (size_t i = 0; i < o.childCount(); ++i)
      if (o.child(i).activeSelf()) out.push_back(o.child(i).name());
    return out;
  }

  KeyValueStore& store() { return engine.service<KeyValueStore>(); }
  Database& profile() { return Database::Instance(); }

  std::unique_ptr<Engine> owned;
  Engine& engine;
  Menu* menu = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace menus
