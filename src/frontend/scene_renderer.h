#pragma once
// Draws the active scene: every live renderer with its material's colour and picture, through
// the scene's camera, in the scene's light (one sun, ambient light and fog; at night lit
// windows and the live Headlight's cone). The static boxes of a box set draw in one instanced
// call.
//
// Drawn for a software renderer's sake: solid renderers nearest first with back faces culled
// (the box set's boxes re-sorted whenever the eye has moved a metre), see-through ones after,
// and a renderer whose bounding sphere lies wholly outside the view not at all, so a frame
// shades little more than one screen's worth of pixels. Sun and ambient light are lit per
// vertex; by day the fog too, except on meshes of long triangles (the ground, the streets),
// which have it per pixel, as the night has it with its headlight. Windows, night, a picture and
// the fog per pixel are variants compiled apart (shaders.h), since such a renderer pays for
// every branch.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend/gl_math.h"
#include "frontend/gl_textures.h"
#include "frontend/gltf_mesh.h"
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
  // The scene as the quality in force draws it.
  void draw(int width, int height);
  int drawCalls() const { return drawCalls_; }
  long triangles() const { return triangles_; }  // of the last frame
  // While on, every frame counts the pixels its surfaces shaded (those that passed the depth
  // test), for measuring; the count waits for the frame's drawing, so it is off in play.
  void countShadedPixels(bool on) { countShaded_ = on; }
  long shadedPixels() const { return shadedPixels_; }  // of the last frame counted

 private:
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int count = 0;
    float radius = 0;  // of the sphere about the mesh's origin that holds it
    float longestEdge = 0;  // of its triangles
  };
  struct Box {
    Mat4 matrix;
    Vec3 center, half;
    Quat unturn;  // from the set's axes into the box's own
  };
  struct Instances {
    Ref<BoxSetCollider> set;  // a new set at a dead one's address is not taken for it
    unsigned buffer = 0;
    size_t count = 0;
    std::vector<Box> boxes;                            // in the set's order
    std::vector<std::pair<float, uint32_t>> order;     // squared distance to the eye, box
    std::vector<Mat4> sorted;                          // what the buffer holds, nearest first
    Vec3 sortedFrom;                                   // the eye, in the set's axes, when sorted
    bool sortedOnce = false;
  };
  // The longest edge, in metres, of the triangles whose fog is worked out at their corners:
  // a bus's (up to 14 m), which the cameras see from behind, above or inside, never with the
  // eye beside the middle of a long face, so that across it the fog's curve cannot be told
  // from a straight line. The streets and the ground, which pass under the eye, keep it per
  // pixel.
  static constexpr float kFogPiece = 16;
  static constexpr float kResortDistance = 1;  // metres the eye moves before boxes are sorted again
  struct Uniforms {
    int model, viewProjection, color, texture, sunDirection, sunColor, ambient, fogColor,
        fogDensity, camera, headlightPosition, headlightDirection;
  };
  // One per shader variant (see shaderVariants()).
  struct Program {
    unsigned id = 0;
    Uniforms u{};
  };
  static constexpr int kWindows = 1, kNight = 2, kTextured = 4, kPixelFog = 8, kVariants = 16;

  const GpuMesh* mesh(const std::string& name);
  const GpuMesh* meshOf(const MeshRenderer& r);
  void drawRenderer(const MeshRenderer& r, Vec3 eye);
  void drawBoxSet(const MeshRenderer& r, const BoxSetCollider& set, Vec3 eye);
  // Meshes made at run time, many small ones (skid marks): every one of a material in one
  // buffer and one call, in world space.
  void drawRunTimeMeshes();
  Mat4 modelOf(const SceneObject& o);
  void refreshScene();
  void setFrameUniforms(const Program& p, const Mat4& viewProjection, Vec3 eye);
  // Uses the program of the variant, with night added when the scene is lit by night.
  void use(int variant);
  // Binds a frame buffer of `width` x `height` pixels to draw the scene in at a lower
  // resolution, made or remade when the size changes.
  void bindScaledTarget(int width, int height);
  void drawScene(int width, int height);

  Engine& engine_;
  std::string contentDir_;
  GlTextures& textures_;
  Program programs_[kVariants];
  const Program* current_ = nullptr;
  bool night_ = false;
  std::unordered_map<std::string, std::unique_ptr<GpuMesh>> meshes_;  // null: unreadable
  std::unordered_map<const MeshRenderer*, std::pair<std::string, const GpuMesh*>> meshOf_;
  std::unordered_map<const BoxSetCollider*, Instances> instances_;
  std::unordered_map<const WheelCollider*, float> wheelSpin_;  // degrees rolled
  std::vector<std::pair<float, const MeshRenderer*>> solid_;  // kept, so drawing does not allocate
  std::vector<const MeshRenderer*> transparent_;
  std::vector<const MeshRenderer*> runTime_;
  std::vector<MeshVertex> runTimeVertices_;
  unsigned runTimeVao_ = 0, runTimeVbo_ = 0;
  Ref<Lighting> lighting_;
  std::string lightingScene_;
  bool lightingFound_ = false;
  int drawCalls_ = 0;
  long triangles_ = 0;
  bool countShaded_ = false;
  unsigned shadedQuery_ = 0;
  long shadedPixels_ = 0;
  const QualityLook* look_ = nullptr;  // of the frame being drawn
  unsigned scaledFrame_ = 0, scaledColor_ = 0, scaledDepth_ = 0;
  int scaledWidth_ = 0, scaledHeight_ = 0;
};

}  // namespace citybus
