#pragma once
// An engine on the game's real content folder with the game's types and a fresh profile in
// memory, and what the content tests share: the catalogue's choices, the set-ups of a loaded
// city, and where the lanes of its street grid run.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "mission/lane_planner.h"
#include "mission/street_grid.h"
#include "catalogue/game_configs.h"
#include "game_types/game_types.h"
#include "mission/level_selector.h"
#include "mission/start_point_script.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_file.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace content {

using namespace citybus;

// A mission or free map of the catalogue and the scene it plays in.
struct Choice {
  std::string id;
  std::string scene;
  bool freeMap = false;
  int number = 0;  // counted from 1
};

inline void PrintTo(const Choice& c, std::ostream* os) { *os << '"' << c.id << "\" in " << c.scene; }

inline std::vector<Choice> catalogueChoices() {
  std::vector<Choice> out;
  for (size_t i = 0; i < GameConfigs::Levels.size(); ++i)
    out.push_back({std::string(GameConfigs::Levels[i]), std::string(GameConfigs::Scenes[i]), false,
                   static_cast<int>(i) + 1});
  for (size_t i = 0; i < GameConfigs::FreeMaps.size(); ++i)
    out.push_back({std::string(GameConfigs::FreeMaps[i]), std::string(GameConfigs::FreeMapScenes[i]),
                   true, static_cast<int>(i) + 1});
  return out;
}

inline std::string choiceName(const ::testing::TestParamInfo<Choice>& info) {
  std::string name = info.param.freeMap ? "FreeMap" : "Mission";
  return name + std::to_string(info.param.number);
}

inline const std::vector<std::string>& cityScenes() {
  static const std::vector<std::string> cities = {"SEHIR GUNDUZ", "SEHIR KARLI", "SEHIR GECE"};
  return cities;
}

inline EngineOptions optionsFor(std::string contentDir) {
  EngineOptions o;
  o.contentDir = std::move(contentDir);
  return o;
}

// Whether a set-up child of the level selector serves an identifier, as the selector decides.
inline bool serves(const SceneObject& setup, const std::string& id) {
  if (!setup.compareTag("Map0 (1)")) return setup.name() == id;
  const std::string& name = setup.name();
  size_t from = 0;
  while (true) {
    size_t comma = name.find(',', from);
    if (name.substr(from, comma == std::string::npos ? std::string::npos : comma - from) == id)
      return true;
    if (comma == std::string::npos) return false;
    from = comma + 1;
  }
}

// A heading of the street grid (0 +Z, 1 +X, 2 -Z, 3 -X) for a yaw that is a multiple of 90
// degrees; nothing for any other yaw.
inline std::optional<Heading> exactHeading(float yaw) {
  float w = wrapDegrees(yaw);
  Heading h = headingOfYaw(w);
  float off = std::abs(wrapDegrees(w - 90.0f * h + 180.0f) - 180.0f);
  if (off > 0.01f) return std::nullopt;
  return h;
}

// Where a point lies on the grid's lane for heading h: the distance from the nearest crossing
// along the road, or nothing when the point is not on such a lane inside the grid.
inline std::optional<float> onLane(const StreetGrid& grid, Vec3 p, Heading h) {
  constexpr float eps = 0.05f;
  Vec3 right = headingRight(h) * grid.laneOffset;
  bool alongZ = h % 2 == 0;
  int roads = alongZ ? grid.columns : grid.rows;
  int crossings = alongZ ? grid.rows : grid.columns;
  for (int i = 0; i < roads; ++i) {
    Vec3 line = alongZ ? grid.intersection(i, 0) : grid.intersection(0, i);
    float across = alongZ ? p.x - (line.x + right.x) : p.z - (line.z + right.z);
    if (std::abs(across) > eps) continue;
    float nearest = 1e9f;
    for (int j = 0; j < crossings; ++j) {
      Vec3 c = alongZ ? grid.intersection(i, j) : grid.intersection(j, i);
      nearest = std::min(nearest, std::abs(alongZ ? p.z - c.z : p.x - c.x));
    }
    float first = alongZ ? grid.intersection(i, 0).z : grid.intersection(0, i).x;
    float last = alongZ ? grid.intersection(i, crossings - 1).z
                        : grid.intersection(crossings - 1, i).x;
    float at = alongZ ? p.z : p.x;
    if (at <= first || at >= last) return std::nullopt;
    return nearest;
  }
  return std::nullopt;
}

class Content : public ::testing::Test {
 protected:
  explicit Content(std::string contentDir = CITYBUS_CONTENT_DIR)
      : engine(optionsFor(std::move(contentDir))) {
    registerGameTypes(engine.types());
    log::clear();
  }

  // Loads a scene at once; the test stops when it does not load.
  void open(const std::string& scene) {
    ASSERT_TRUE(engine.scenes().loadNow(scene)) << "scene \"" << scene << "\" did not load";
  }

  // Opens a mission or free map in its city as the loading screen hands it over, and lets its
  // route start.
  StartPointScript& play(const std::string& id, const std::string& scene) {
    KeyValueStore& store = engine.service<KeyValueStore>();
    store.setInt("Mode", 2);
    store.setString("LoadingLevel", id);
    if (!engine.scenes().loadNow(scene)) throw std::runtime_error(scene + " did not load");
    engine.runFor(1.5f);
    if (!StartPointScript::sp()) throw std::runtime_error("no route started for " + id);
    return *StartPointScript::sp();
  }
  // Clicks a shown button as a player's press would.
  void press(const std::string& path) {
    SceneObject* o = engine.world().find(path);
    ASSERT_NE(o, nullptr) << path << " is not shown";
    auto* b = o->getComponent<Button>();
    ASSERT_NE(b, nullptr) << path << " is no button";
    b->click();
  }

  LevelSelector& selector() {
    auto* s = engine.world().findObjectOfType<LevelSelector>(true);
    if (!s) throw std::runtime_error("the scene has no level selector");
    return *s;
  }
  StreetGrid& grid() {
    auto* g = engine.world().findObjectOfType<StreetGrid>(true);
    if (!g) throw std::runtime_error("the scene has no street grid");
    return *g;
  }
  // The set-ups of the loaded city: the level selector's direct children.
  std::vector<SceneObject*> setups() {
    std::vector<SceneObject*> out;
    SceneObject& s = selector().object();
    for (size_t i = 0; i < s.childCount(); ++i) out.push_back(&s.child(i));
    return out;
  }
  // The route controller of the set-up that serves an identifier, or null.
  StartPointScript* routeFor(const std::string& id) {
    for (SceneObject* s : setups())
      if (serves(*s, id)) return s->getComponentInChildren<StartPointScript>(true);
    return nullptr;
  }

  std::vector<std::string> faults() {
    std::vector<std::string> out;
    for (const auto& l : log::lines())
      if (l.rfind("error: ", 0) == 0 || l.rfind("warning: ", 0) == 0) out.push_back(l);
    return out;
  }

  Engine engine;
};

}  // namespace content
