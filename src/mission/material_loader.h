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
  Ref<Renderer> render;

  void onCreate() override;
  // Puts entry currentMaterialIndex of the chosen list on the body and every door; an empty
  // list leaves the authored look.
  void LoadMaterial();

  static void describe(TypeBuilder<MaterialLoader>& t);
};

}  // namespace citybus
