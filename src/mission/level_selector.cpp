#include "mission/level_selector.h"

#include <string>
#include <string_view>

#include "mission/bus_spawn.h"
#include "mission/loading_script.h"
#include "mission/start_point_script.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/store.h"
#include "profile/database.h"

namespace citybus {

namespace {

// Whether a set-up child serves the target mission or free map: by its whole name, or, tagged
// "Map0 (1)", by any piece of its comma-separated name, untrimmed.
bool serves(const SceneObject& child, std::string_view target) {
  std::string_view name = child.name();
  if (!child.compareTag("Map0 (1)")) return name == target;
  size_t from = 0;
  while (true) {
    size_t comma = name.find(',', from);
    if (name.substr(from, comma - from) == target) return true;
    if (comma == std::string_view::npos) return false;
    from = comma + 1;
  }
}

}  // namespace

int LevelSelector::mode() const { return engine().service<KeyValueStore>().getInt("Mode"); }

void LevelSelector::onCreate() {
  if (mode() != LoadingScript::kFreeMode) return;
  log::info("here");
  if (camera1) camera1->setActive(true);
  if (freeModeHud) freeModeHud->setActive(true);
  if (SceneObject* arrow = world().findWithTag("Arrow"))
    arrow->setActive(false);
  else
    log::warning("LevelSelector: the scene has no object tagged \"Arrow\"");
  spawnAtRandomPoint();
  // Off, so that the mission-mode start never runs in free mode.
  setEnabled(false);
  hideOwnMesh();
  if (bus) StartDriving(*bus);
}

void LevelSelector::onStart() {
  if (mode() != LoadingScript::kMissionMode) return;
  KeyValueStore& store = engine().service<KeyValueStore>();
  store.setInt("FreeMode", 0);
  const std::string target = store.getString("LoadingLevel");
  SceneObject& self = object();
  for (size_t i = 0; i < self.childCount(); ++i) {
    SceneObject& child = self.child(i);
    child.setActive(serves(child, target));
  }
  // The set-up just switched on brings cameras and effects that the quality level must reach.
  Database& profile = Database::Instance();
  profile.QualityLevel(profile.QualityLevel());
  log::info("Level Selector Ended");
}

void LevelSelector::FreeRestart() {
  if (mode() != LoadingScript::kFreeMode) return;
  if (camera1) camera1->setActive(true);
  setEnabled(false);
  // Two player buses on the road would both answer to the stops and the traffic.
  if (bus) world().destroy(*bus);
  spawnAtRandomPoint();
  if (bus) StartDriving(*bus);
  hideOwnMesh();
}

void LevelSelector::spawnAtRandomPoint() {
  bus = nullptr;
  if (spawnPoint.empty()) {
    log::error("LevelSelector on \"" + object().name() +
               "\": spawnPoint is empty, so free mode has no bus");
    return;
  }
  const int index = engine().random().range(0, static_cast<int>(spawnPoint.size()));
  SceneObject* point = spawnPoint[index].get();
  if (!point) {
    log::error("LevelSelector on \"" + object().name() + "\": spawnPoint " +
               std::to_string(index) + " no longer exists, so free mode has no bus");
    return;
  }
  SceneObject* spawned = SpawnBus(engine());
  if (!spawned) return;  // SpawnBus has logged the template it could not load
  bus = spawned;
  spawned->transform().setPosition(point->transform().position());
  spawned->transform().setRotation(point->transform().rotation());
  if (camera1)
    FollowWith(*camera1, *spawned);
  else
    log::error("LevelSelector on \"" + object().name() +
               "\": camera1 is not set, so no camera follows the bus");
}

void LevelSelector::hideOwnMesh() {
  if (Renderer* mesh = getComponent<Renderer>()) mesh->setEnabled(false);
}

void LevelSelector::checkSetUps(const ContentCheckReport& report) const {
  const SceneObject& self = object();
  for (size_t i = 0; i < self.childCount(); ++i) {
    const SceneObject& setUp = self.child(i);
    const StartPointScript* route = setUp.getComponentInChildren<StartPointScript>(true);
    if (!route) continue;
    size_t stops = 0;
    for (const auto& stop : route->busStops)
      if (stop) ++stops;
    size_t needed = route->isFreeMap ? 2 : 1;
    if (stops < needed)
      report(*route, "busStops",
             "the set-up \"" + setUp.name() + "\" has " + std::to_string(stops) + " stops; " +
                 (route->isFreeMap ? "a free map needs two to hand out a next one"
                                   : "its mission could never be won"));
  }
}

}  // namespace citybus
