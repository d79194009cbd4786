/*
 * Queues a scene change on the engine's scene manager after setting the time scale to 1; an empty
 * name only logs a warning.
 */
#include "platform/scene_loader.h"

#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_manager.h"

namespace citybus {

void SceneLoader::Load() { LoadNamed(scene); }

void SceneLoader::LoadNamed(const std::string& name) {
  if (name.empty()) {
    log::warning("SceneLoader on \"" + object().name() + "\": no scene to load");
    return;
  }
  engine().clock().setTimeScale(1);
  engine().scenes().load(name);
}

}  // namespace citybus
