/*
 * Holds picture and mesh data and keeps track of what can be drawn. Renderers, cameras and
 * headlights enter the engine's RenderList when enabled and leave it when disabled, because the
 * list holds plain pointers to them. A MeshRenderer and a MeshFilter link up whichever is enabled
 * first, and the renderer then hands out the filter's mesh. Quality settings turn a level into a
 * row of a fixed table.
 */
#include "platform/rendering.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine.h"

#include "platform/log.h"

namespace citybus {

// A 2 x 3 picture must bring 2 * 3 * 4 = 24 bytes. The signs are tested before the casts, which
// would turn -1 into a huge count.
Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {
  // In 64 bits, so that no size of a downloaded picture can wrap around.
  if (width < 0 || height < 0 ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 != rgba_.size())
    throw std::invalid_argument("a " + std::to_string(width) + " x " + std::to_string(height) +
                                " picture needs " + std::to_string(int64_t{width} * height * 4) +
                                " bytes, not " + std::to_string(rgba_.size()));
}

Material* Renderer::material() const { return materials.empty() ? nullptr : materials.front().get(); }

// Replaces the first material alone; others in the list stay.
void Renderer::setMaterial(Material* m) {
  if (materials.empty()) materials.emplace_back(m);
  else materials.front() = Ref<Material>(m);
}

void Renderer::onEnable() { engine().service<RenderList>().add(*this); }
void Renderer::onDisable() { engine().service<RenderList>().remove(*this); }

void RenderList::add(Renderer& r) {
  r.slot_ = renderers_.size();
  renderers_.push_back(&r);
}

// The last one takes the leaving one's place: the order of renderers means nothing.
void RenderList::remove(Renderer& r) {
  // A renderer that was never added or has already left fails this test, so removing it twice does
  // no harm.
  if (r.slot_ >= renderers_.size() || renderers_[r.slot_] != &r) return;
  // Taking B out of A, B, C moves C into slot 1, and its slot_ must follow or its own removal
  // would fail the test above.
  Renderer* last = renderers_.back();
  renderers_[r.slot_] = last;
  last->slot_ = r.slot_;
  renderers_.pop_back();
}

void Camera::onEnable() { engine().service<RenderList>().add(*this); }
void Camera::onDisable() { engine().service<RenderList>().remove(*this); }

// Cameras are few, and which went live last matters, so they keep their order.
void RenderList::remove(Camera& c) {
  auto it = std::find(cameras_.begin(), cameras_.end(), &c);
  if (it != cameras_.end()) cameras_.erase(it);
}

void Headlight::onEnable() { engine().service<RenderList>().add(*this); }
void Headlight::onDisable() { engine().service<RenderList>().remove(*this); }

void RenderList::remove(Headlight& h) {
  auto it = std::find(headlights_.begin(), headlights_.end(), &h);
  if (it != headlights_.end()) headlights_.erase(it);
}

void Mesh::recalculateNormals() {
  normals.assign(vertices.size(), Vec3{});
  const size_t n = vertices.size();
  // One or two indices left over at the end make no triangle and are ignored.
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
    if (a < 0 || b < 0 || c < 0 || static_cast<size_t>(a) >= n || static_cast<size_t>(b) >= n ||
        static_cast<size_t>(c) >= n)
      continue;
    // Left unnormalized on purpose: its length is twice the triangle's area, so larger faces weigh
    // more in a shared vertex's normal. Legs of 2 and 3 at a right angle give 6.
    Vec3 face = cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    normals[a] += face;
    normals[b] += face;
    normals[c] += face;
  }
  for (Vec3& v : normals) v = v.normalized();
}

const Mesh* MeshRenderer::runTimeMesh() const {
  const MeshFilter* f = filter_.get();
  return f ? f->mesh.get() : nullptr;
}

void MeshRenderer::onEnable() {
  Renderer::onEnable();
  filter_ = Ref<MeshFilter>(getComponent<MeshFilter>());
}

// Covers a filter enabled after its renderer, whose own lookup may have come too early.
void MeshFilter::onEnable() {
  if (auto* r = getComponent<MeshRenderer>()) r->filter_ = Ref<MeshFilter>(this);
}

QualitySettings::QualitySettings()
    : names_{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"} {}

const QualityLook& QualitySettings::look() const {
  static const QualityLook looks[] = {
      {0.35f, 3.0f, false, 0.5f}, {0.45f, 2.5f, false, 0.5f}, {0.8f, 1.3f, true, 1},
      {1, 1, true, 1}, {1, 1, true, 1}, {1, 1, true, 1}};
  // The clamp matches the six rows, so the index stays inside the table.
  return looks[std::clamp(level_, 0, 5)];
}

void QualitySettings::setLevel(int index) {
  int last = count() - 1;
  if (index < 0 || index > last) {
    int nearest = index < 0 ? 0 : last;
    log::warning("quality level " + std::to_string(index) + " does not exist; using " +
                 std::to_string(nearest) + " (\"" + names_[nearest] + "\")");
    index = nearest;
  }
  level_ = index;
}

}  // namespace citybus
