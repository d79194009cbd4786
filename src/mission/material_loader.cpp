/*
 * Looks up the body's renderer once at creation, then on request hands one material from the
 * texture or colour list to the body and the doors.
 */
#include "mission/material_loader.h"

#include <string>

#include "platform/log.h"

namespace citybus {

void MaterialLoader::onCreate() {
  if (busBody) render = Ref<Renderer>(busBody->getComponent<Renderer>());
}

void MaterialLoader::LoadMaterial() {
  const auto& list = isTexture ? textures : colors;
  if (list.empty()) return;
  // Valid indexes run from 0 to size - 1: with three entries, 3 is refused.
  if (currentMaterialIndex < 0 || currentMaterialIndex >= static_cast<int>(list.size())) {
    log::warning("MaterialLoader on \"" + object().name() + "\": finish " +
                 std::to_string(currentMaterialIndex) + " is not in its list of " +
                 std::to_string(list.size()) + "; the look is left as it is");
    return;
  }
  Material* finish = list[currentMaterialIndex].get();
  if (render) render->setMaterial(finish);
  for (const auto& door : busDoors)
    if (door)
      if (auto* r = door->getComponent<Renderer>()) r->setMaterial(finish);
}

}  // namespace citybus
