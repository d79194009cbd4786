#pragma once
// Draws the active scene: every live renderer with its material's colour and picture, through
// the scene's camera, in the scene's light (one sun, ambient light and fog; at night lit
// windows and the bus's headlights). The static boxes of a box set draw in one instanced call.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend/gl_math.h"
#include "frontend/gl_textures.h"
#include "platform/handle.h"
#include "platform/rendering.h"

namespace citybus {

class Engine;
class BoxSetCollider;
class MeshRenderer;
class SceneObject;
class WheelCollider;

class SceneRenderer {
 public:
  // A renderer whose mesh has this name draws its object's box set, one box of the mesh
  // `kBoxSetPiece` per entry.
  static constexpr const char* kBoxSetMesh = "box_set";
  static constexpr const char* kBoxSetPiece = "building";

  SceneRenderer(Engine& engine, const std::string& contentDir, GlTextures& textures);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // False, with the reason logged, when the shaders cannot be built.
  bool init();
  void draw(int width, int height);
  int drawCalls() const { return drawCalls_; }

 private:
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int count = 0;
  };
  struct Instances {
    Ref<BoxSetCollider> set;  // a new set at a dead one's address is not taken for it
    unsigned buffer = 0;
    size_t count = 0;
  };
  struct Uniforms {
    int model, viewProjection, color, texture, textured, sunDirection, sunColor, ambient,
        fogColor, fogDensity, camera, windows, headlightPosition, headlightDirection, headlights;
  };

  const GpuMesh* mesh(const std::string& name);
  const GpuMesh* meshOf(const MeshRenderer& r);
  void drawRenderer(const MeshRenderer& r, bool transparent);
  void drawBoxSet(const MeshRenderer& r, const BoxSetCollider& set);
  Mat4 modelOf(const SceneObject& o);
  void refreshScene();
  void setLight();

  Engine& engine_;
  std::string contentDir_;
  GlTextures& textures_;
  unsigned program_ = 0;
  Uniforms u_{};
  std::unordered_map<std::string, std::unique_ptr<GpuMesh>> meshes_;  // null: unreadable
  std::unordered_map<const MeshRenderer*, std::pair<std::string, const GpuMesh*>> meshOf_;
  std::unordered_map<const BoxSetCollider*, Instances> instances_;
  std::unordered_map<const WheelCollider*, float> wheelSpin_;  // degrees rolled
  std::vector<const MeshRenderer*> transparent_;
  Ref<Lighting> lighting_;
  std::string lightingScene_;
  bool lightingFound_ = false;
  Ref<SceneObject> bus_;
  double nextBusSearch_ = 0;
  int drawCalls_ = 0;
  float windows_ = 0;  // the box sets' windows: 1 by day, 2 by night
};

}  // namespace citybus
