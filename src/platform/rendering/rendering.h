#pragma once
// The state that drawing reads: pictures, materials, renderers, cameras, the lens-dirt effect
// and the quality settings. The game sets it; a front end draws from it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace citybus {

// A picture in memory: width × height pixels of 4 bytes (red, green, blue, alpha), rows from
// the top. Shared by pointer between whoever downloaded it and whatever shows it.
class Texture {
 public:
  // Throws std::invalid_argument unless `rgba` holds exactly width × height pixels.
  Texture(int width, int height, std::vector<uint8_t> rgba);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return rgba_; }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> rgba_;
};

// A look that renderers share: changing its colour changes every renderer that uses it. A
// material lives on a scene object of its file (a bus template keeps its paints under a
// child), is named by that object, and is referred to by path.
class Material : public Component {
 public:
  Color color;
  std::string texture;  // name of the picture in the content, empty for none

  static void describe(TypeBuilder<Material>& t) {
    t.name("Material");
    t.field("color", &Material::color);
    t.field("texture", &Material::texture);
  }
};

// Draws its object with a list of materials while it is enabled. Only its kinds (such as
// MeshRenderer) are built; a field of this type takes any of them.
class Renderer : public Behaviour {
 public:
  std::vector<Ref<Material>> materials;

  // The first material, or null.
  Material* material() const;
  // Replaces the first material (adds one to an empty list).
  void setMaterial(Material* m);

  void onEnable() override;
  void onDisable() override;

  static void describe(TypeBuilder<Renderer>& t) {
    t.name("Renderer");
    describeMaterials(t);
  }

 protected:
  Renderer() = default;

  template <class T>
  static void describeMaterials(TypeBuilder<T>& t) {
    t.field("materials", static_cast<std::vector<Ref<Material>> T::*>(&Renderer::materials));
  }

 private:
  friend class RenderList;
  size_t slot_ = 0;  // run-time state: position in the render list while live
};

// A mesh made at run time: vertices with their normals and texture coordinates, and triangles
// as triples of vertex indices. Whoever changes it calls `changed()`, so that a front end
// knows to take it anew.
class Mesh {
 public:
  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uv;
  std::vector<int> triangles;

  // Each vertex's normal from the faces that share it: (b - a) x (c - a) of each triangle
  // (a, b, c), weighted by its area. A vertex of no face with an area keeps a zero normal.
  void recalculateNormals();
  void changed() { ++version_; }
  uint64_t version() const { return version_; }

 private:
  uint64_t version_ = 0;
};

class MeshFilter;

class MeshRenderer : public Renderer {
 public:
  std::string mesh;  // name of the mesh in the content, when no mesh filter gives one

  // The mesh made at run time that the object's mesh filter holds, or null.
  const Mesh* runTimeMesh() const;

  void onEnable() override;

  static void describe(TypeBuilder<MeshRenderer>& t) {
    t.name("MeshRenderer");
    describeMaterials(t);
    t.field("mesh", &MeshRenderer::mesh);
  }

 private:
  friend class MeshFilter;
  Ref<MeshFilter> filter_;  // run-time state: the filter on the same object, set by it
};

// Holds a mesh made at run time for the mesh renderer on the same object, which draws it in
// place of a named mesh of the content. Such meshes are drawn without culling their backs.
class MeshFilter : public Component {
 public:
  // Run-time state: the mesh, made by the code that owns it.
  std::shared_ptr<Mesh> mesh;

  void onEnable() override;

  static void describe(TypeBuilder<MeshFilter>& t) { t.name("MeshFilter"); }
};

class Camera : public Behaviour {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;

  void onEnable() override;
  void onDisable() override;

  static void describe(TypeBuilder<Camera>& t) {
    t.name("Camera");
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("nearClip", &Camera::nearClip);
    t.field("farClip", &Camera::farClip);
  }
};

// The look of a scene: one sun, the ambient light and the fog. A night scene lights its street
// lamps, windows and headlights.
class Lighting : public Component {
 public:
  Vec3 sunDirection{-0.4f, -1, 0.3f};  // the way the light travels
  Color sunColor{1, 0.96f, 0.88f, 1};
  Color ambientColor{0.45f, 0.48f, 0.55f, 1};
  Color skyColor{0.55f, 0.72f, 0.92f, 1};
  Color fogColor{0.7f, 0.78f, 0.88f, 1};
  float fogDensity = 0.002f;  // per unit, exponential
  bool night = false;

  static void describe(TypeBuilder<Lighting>& t) {
    t.name("Lighting");
    t.field("sunDirection", &Lighting::sunDirection);
    t.field("sunColor", &Lighting::sunColor);
    t.field("ambientColor", &Lighting::ambientColor);
    t.field("skyColor", &Lighting::skyColor);
    t.field("fogColor", &Lighting::fogColor);
    t.field("fogDensity", &Lighting::fogDensity);
    t.field("night", &Lighting::night);
  }
};

// A lamp that lights the road ahead in a night scene: a cone from its object's position along
// its forward axis, falling `dip` metres per metre ahead. The bus templates carry one at the
// front of the bus; a scene shows the one that went live last. How the cone looks (its colour,
// width and reach) is the renderer's.
class Headlight : public Behaviour {
 public:
  float dip = 0.12f;

  void onEnable() override;
  void onDisable() override;

  static void describe(TypeBuilder<Headlight>& t) {
    t.name("Headlight");
    t.field("dip", &Headlight::dip);
  }
};

// What drawing walks (`engine.service<RenderList>()`): the live renderers, cameras and
// headlights, kept
// as they go live and die, so that a frame never searches the scene. The lists change only
// through the enable and disable hooks, so they stay still while a front end draws them.
class RenderList {
 public:
  std::span<Renderer* const> renderers() const { return renderers_; }
  // The camera that shows the scene: the one that went live last.
  Camera* camera() const { return cameras_.empty() ? nullptr : cameras_.back(); }
  // The headlight that shines: the one that went live last; null when none is live.
  Headlight* headlight() const { return headlights_.empty() ? nullptr : headlights_.back(); }

 private:
  friend class Renderer;
  friend class Camera;
  friend class Headlight;
  void add(Renderer& r);
  void remove(Renderer& r);
  void add(Camera& c) { cameras_.push_back(&c); }
  void remove(Camera& c);
  void add(Headlight& h) { headlights_.push_back(&h); }
  void remove(Headlight& h);

  std::vector<Renderer*> renderers_;
  std::vector<Camera*> cameras_;
  std::vector<Headlight*> headlights_;
};

// A full-screen effect on the camera of its object: dirt on the lens, lit by bright light.
class LensDirt : public Behaviour {
 public:
  std::string texture;  // name of the dirt picture in the content
  float intensity = 1;

  static void describe(TypeBuilder<LensDirt>& t) {
    t.name("LensDirt");
    t.field("texture", &LensDirt::texture);
    t.field("intensity", &LensDirt::intensity);
  }
};

// What a quality level changes on the screen; a front end draws by the level in force.
struct QualityLook {
  float drawDistance = 1;  // share of each camera's far clip that is drawn
  float fogDensity = 1;    // times the scene's fog, so that the nearer end fades in
  bool windows = true;     // the buildings' window grids (lit at random by night)
  float renderScale = 1;   // share of the window's pixels the scene is drawn in, then stretched
};

// The graphics quality levels and the one in force (`engine.service<QualitySettings>()`).
// A level takes effect at once, expensive changes included.
class QualitySettings {
 public:
  QualitySettings();

  // The look of the level in force: the lowest two draw half as near, in thicker fog, without
  // windows and at half the resolution; the middle one draws a shorter distance; from the
  // fourth on everything is drawn.
  const QualityLook& look() const;

  int level() const { return level_; }
  // An index outside the levels is brought to the nearest level, with a warning.
  void setLevel(int index);
  const std::vector<std::string>& names() const { return names_; }
  int count() const { return static_cast<int>(names_.size()); }

 private:
  std::vector<std::string> names_;
  int level_ = 2;
};

}  // namespace citybus
