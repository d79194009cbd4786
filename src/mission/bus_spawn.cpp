/*
 * Puts the player's bus into the scene, then works on it through separate calls that start its
 * controller, aim the camera and switch the player's control. Each call looks its component up
 * afresh and keeps no state between calls. When the component is missing, the start and the camera
 * log a warning, while the control switch does nothing.
 */
#include "mission/bus_spawn.h"

#include <string>

#include "catalogue/game_configs.h"
#include "mission/material_loader.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_file.h"
#include "platform/vehicle.h"
#include "profile/database.h"

namespace citybus {

SceneObject* SpawnBus(Engine& engine) {
  Database& profile = Database::Instance();
  int current = profile.CurrentBus();
  // The index comes from the profile, so it is held against the catalogue: with 5 busses, both -1
  // and 5 fall back to 0. The profile keeps its own value.
  if (current < 0 || current >= static_cast<int>(GameConfigs::Busses.size())) {
    log::warning("the profile's current bus " + std::to_string(current) +
                 " is not in the catalogue; the first bus is used");
    current = 0;
  }
  SceneObject* bus = engine.content().instantiate(GameConfigs::Busses[current]);
  if (!bus) return nullptr;
  if (auto* loader = bus->getComponent<MaterialLoader>()) {
    loader->currentMaterialIndex = profile.CurrentBusMaterialIndex();
    loader->isTexture = profile.CurrentBusMaterialIsTexture();
    loader->LoadMaterial();
  }
  return bus;
}

void StartDriving(SceneObject& bus) {
  if (auto* vc = bus.getComponentInChildren<VehicleController>(true)) {
    vc->setEnabled(true);
    vc->semiAutomaticGearbox = true;
  } else {
    log::warning("bus \"" + bus.name() + "\" has no vehicle controller");
  }
}

void FollowWith(SceneObject& cameraRig, SceneObject& bus) {
  if (auto* cam = cameraRig.getComponentInChildren<VehicleCamera>(true)) cam->setTarget(&bus);
  else log::warning("\"" + cameraRig.name() + "\" has no vehicle camera");
}

void SetPlayerControl(SceneObject& bus, bool on) {
  if (auto* vc = bus.getComponentInChildren<VehicleController>(true)) vc->setPlayerControl(on);
}

}  // namespace citybus
