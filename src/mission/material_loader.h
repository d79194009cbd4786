#pragma once
// Puts a bus's saved paint colour or body texture on its body and doors.

#include <vector>

#include "platform/rendering.h"
#include "platform/scene.h"

namespace citybus {

class MaterialLoader : public Component {
 public:
  Ref<SceneObject> busBody;
  std::vector<Ref<SceneObject>> busDoors;
  bool isTexture = false;
  int currentMaterialIndex = 0;
  std::vector<Ref<Material>> textures;
  std::vector<Ref<Material>> colors;

  // Run-time state, never read from a scene file.
  Ref<Renderer> render;  // the body's, taken at creation

  void onCreate() override;
  // Puts entry currentMaterialIndex of the chosen list on the body and every door; an empty
  // list leaves the authored look.
  void LoadMaterial();

  static void describe(TypeBuilder<MaterialLoader>& t) {
    t.name("MaterialLoader");
    t.field("busBody", &MaterialLoader::busBody);
    t.field("busDoors", &MaterialLoader::busDoors);
    t.field("isTexture", &MaterialLoader::isTexture);
    t.field("currentMaterialIndex", &MaterialLoader::currentMaterialIndex);
    t.field("textures", &MaterialLoader::textures);
    t.field("colors", &MaterialLoader::colors);
    t.op("LoadMaterial", &MaterialLoader::LoadMaterial);
  }
};

}  // namespace citybus
