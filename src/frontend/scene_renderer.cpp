#include "frontend/scene_renderer.h"

#include <epoxy/gl.h>

#include <filesystem>

#include "frontend/gltf_mesh.h"
#include "frontend/shaders.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/scene_manager.h"

namespace citybus {

namespace {
constexpr int kInstanceAttribute = 4;  // a mat4 takes four attribute slots from here
const Lighting kDefaultLight;

void setIdentityInstance() {
  for (int i = 0; i < 4; ++i) {
    glDisableVertexAttribArray(kInstanceAttribute + i);
    glVertexAttrib4f(kInstanceAttribute + i, i == 0, i == 1, i == 2, i == 3);
  }
}
}  // namespace

SceneRenderer::SceneRenderer(Engine& engine, const std::string& contentDir, GlTextures& textures)
    : engine_(engine), contentDir_(contentDir), textures_(textures) {}

SceneRenderer::~SceneRenderer() {
  for (auto& [name, m] : meshes_)
    if (m) {
      glDeleteVertexArrays(1, &m->vao);
      glDeleteBuffers(1, &m->vbo);
      glDeleteBuffers(1, &m->ebo);
    }
  for (auto& [set, inst] : instances_) glDeleteBuffers(1, &inst.buffer);
  if (program_) glDeleteProgram(program_);
}

bool SceneRenderer::init() {
  program_ = buildProgram(shader("lit", ShaderStage::Vertex), shader("lit", ShaderStage::Fragment));
  if (!program_) return false;
  auto at = [&](const char* n) { return glGetUniformLocation(program_, n); };
  u_ = {at("uModel"), at("uViewProjection"), at("uColor"), at("uTexture"), at("uTextured"),
        at("uSunDirection"), at("uSunColor"), at("uAmbient"), at("uFogColor"), at("uFogDensity"),
        at("uCamera"), at("uWindows"), at("uHeadlightPosition"), at("uHeadlightDirection"),
        at("uHeadlights")};
  return true;
}

const SceneRenderer::GpuMesh* SceneRenderer::mesh(const std::string& name) {
  auto it = meshes_.find(name);
  if (it != meshes_.end()) return it->second.get();
  std::string path = contentDir_ + "/meshes/" + name + ".gltf";
  std::unique_ptr<GpuMesh> made;
  std::string error;
  if (!std::filesystem::exists(path)) {
    log::warning("mesh \"" + name + "\" is not in the content (" + path + "); not drawn");
  } else if (auto data = readGltf(path, error)) {
    made = std::make_unique<GpuMesh>();
    glGenVertexArrays(1, &made->vao);
    glBindVertexArray(made->vao);
    glGenBuffers(1, &made->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, made->vbo);
    glBufferData(GL_ARRAY_BUFFER, data->vertices.size() * sizeof(MeshVertex),
                 data->vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &made->ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, made->ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, data->indices.size() * sizeof(uint32_t),
                 data->indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(MeshVertex, position));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(MeshVertex, normal));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(MeshVertex, uv));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(MeshVertex, color));
    made->count = static_cast<int>(data->indices.size());
    glBindVertexArray(0);
  } else {
    log::warning("mesh \"" + name + "\": " + error + "; not drawn");
  }
  return meshes_.emplace(name, std::move(made)).first->second.get();
}

// Kept per renderer, so that a frame looks its mesh up by name only when the name changed.
const SceneRenderer::GpuMesh* SceneRenderer::meshOf(const MeshRenderer& r) {
  auto& [name, found] = meshOf_[&r];
  if (name != r.mesh || (!found && name.empty())) {
    name = r.mesh;
    found = name.empty() ? nullptr : mesh(name);
  }
  return found;
}

Mat4 SceneRenderer::modelOf(const SceneObject& o) {
  const Transform& t = o.transform();
  Quat rotation = t.rotation();
  // A wheel's picture turns with its steering and rolls with its spin.
  if (auto* wheel = o.getComponent<WheelCollider>()) {
    float& spin = wheelSpin_[wheel];
    spin = wrapDegrees(spin + wheel->rpm() * 6.0f * engine_.clock().deltaTime());
    rotation = rotation * Quat::euler(spin, wheel->steerAngle, 0);
  }
  return poseMatrix(t.position(), rotation, t.lossyScale());
}

void SceneRenderer::drawRenderer(const MeshRenderer& r, bool transparent) {
  if (r.mesh == kBoxSetMesh) {
    if (auto* set = r.object().getComponent<BoxSetCollider>()) drawBoxSet(r, *set);
    return;
  }
  const GpuMesh* m = meshOf(r);
  if (!m) return;
  const Material* mat = r.material();
  Color c = mat ? mat->color : Color{};
  if ((c.a < 1) != transparent) {
    if (!transparent) transparent_.push_back(&r);
    return;
  }
  GLuint tex = mat && !mat->texture.empty() ? textures_.named(mat->texture) : 0;
  glUniform4f(u_.color, c.r, c.g, c.b, c.a);
  glUniform1f(u_.textured, tex ? 1.0f : 0.0f);
  if (tex) glBindTexture(GL_TEXTURE_2D, tex);
  Mat4 model = modelOf(r.object());
  glUniformMatrix4fv(u_.model, 1, GL_FALSE, model.m);
  glBindVertexArray(m->vao);
  setIdentityInstance();
  glDrawElements(GL_TRIANGLES, m->count, GL_UNSIGNED_INT, nullptr);
  ++drawCalls_;
}

void SceneRenderer::drawBoxSet(const MeshRenderer& r, const BoxSetCollider& set) {
  const GpuMesh* m = mesh(kBoxSetPiece);
  if (!m) return;
  Instances& inst = instances_[&set];
  size_t n = std::min(set.centers().size(), set.sizes().size());
  if (!inst.buffer || inst.count != n || inst.set.get() != &set) {
    inst.set = Ref<BoxSetCollider>(const_cast<BoxSetCollider*>(&set));
    // Boxes are static, so the matrices are made once per set.
    std::vector<Mat4> matrices(n);
    for (size_t i = 0; i < n; ++i) {
      float yaw = i < set.yaws().size() ? set.yaws()[i] : 0;
      matrices[i] = poseMatrix(set.centers()[i], Quat::euler(0, yaw, 0), set.sizes()[i]);
    }
    if (!inst.buffer) glGenBuffers(1, &inst.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, inst.buffer);
    glBufferData(GL_ARRAY_BUFFER, n * sizeof(Mat4), matrices.data(), GL_STATIC_DRAW);
    inst.count = n;
  }
  const Material* mat = r.material();
  Color c = mat ? mat->color : Color{};
  GLuint tex = mat && !mat->texture.empty() ? textures_.named(mat->texture) : 0;
  glUniform4f(u_.color, c.r, c.g, c.b, c.a);
  glUniform1f(u_.textured, tex ? 1.0f : 0.0f);
  if (tex) glBindTexture(GL_TEXTURE_2D, tex);
  const Transform& t = r.object().transform();
  Mat4 model = poseMatrix(t.position(), t.rotation(), t.lossyScale());
  glUniformMatrix4fv(u_.model, 1, GL_FALSE, model.m);
  glUniform1f(u_.windows, windows_);
  glBindVertexArray(m->vao);
  glBindBuffer(GL_ARRAY_BUFFER, inst.buffer);
  for (int i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(kInstanceAttribute + i);
    glVertexAttribPointer(kInstanceAttribute + i, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                          (void*)(sizeof(float) * 4 * i));
    glVertexAttribDivisor(kInstanceAttribute + i, 1);
  }
  glDrawElementsInstanced(GL_TRIANGLES, m->count, GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(inst.count));
  for (int i = 0; i < 4; ++i) glVertexAttribDivisor(kInstanceAttribute + i, 0);
  setIdentityInstance();
  glUniform1f(u_.windows, 0);
  ++drawCalls_;
}

// The scene's light is looked up once per scene; what was kept for the renderers of the last
// scene is let go with it.
void SceneRenderer::refreshScene() {
  const std::string& scene = engine_.scenes().activeName();
  if (scene == lightingScene_ && (lighting_ || !lightingFound_)) return;
  lightingScene_ = scene;
  lighting_ = Ref<Lighting>(engine_.world().findObjectOfType<Lighting>());
  lightingFound_ = static_cast<bool>(lighting_);
  meshOf_.clear();
  wheelSpin_.clear();
  for (auto& [set, inst] : instances_) glDeleteBuffers(1, &inst.buffer);
  instances_.clear();
  bus_ = {};
  nextBusSearch_ = 0;
}

void SceneRenderer::setLight() {
  const Lighting& l = lighting_ ? *lighting_ : kDefaultLight;
  Vec3 sun = l.sunDirection.normalized();
  glUniform3f(u_.sunDirection, sun.x, sun.y, sun.z);
  glUniform3f(u_.sunColor, l.sunColor.r, l.sunColor.g, l.sunColor.b);
  glUniform3f(u_.ambient, l.ambientColor.r, l.ambientColor.g, l.ambientColor.b);
  glUniform3f(u_.fogColor, l.fogColor.r, l.fogColor.g, l.fogColor.b);
  glUniform1f(u_.fogDensity, l.fogDensity);
  windows_ = l.night ? 2.0f : 1.0f;
  glUniform1f(u_.headlights, 0);
  if (!l.night) return;
  // The bus is found again only once it is gone, and then at most once a second.
  double now = engine_.clock().unscaledTime();
  if (!bus_ && now >= nextBusSearch_) {
    bus_ = Ref<SceneObject>(engine_.world().findWithTag("Player"));
    nextBusSearch_ = now + 1;
  }
  if (!bus_) return;
  const Transform& t = bus_->transform();
  Vec3 front = t.position() + t.forward() * 6.5f + Vec3{0, 1.2f, 0};
  Vec3 dir = (t.forward() + Vec3{0, -0.12f, 0}).normalized();
  glUniform3f(u_.headlightPosition, front.x, front.y, front.z);
  glUniform3f(u_.headlightDirection, dir.x, dir.y, dir.z);
  glUniform1f(u_.headlights, 1);
}

void SceneRenderer::draw(int width, int height) {
  drawCalls_ = 0;
  RenderList& list = engine_.service<RenderList>();
  refreshScene();
  const Lighting& sky = lighting_ ? *lighting_ : kDefaultLight;
  glViewport(0, 0, width, height);
  glClearColor(sky.skyColor.r, sky.skyColor.g, sky.skyColor.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Camera* camera = list.camera();
  if (!camera || width <= 0 || height <= 0) return;

  const Transform& ct = camera->transform();
  Mat4 vp = perspective(camera->fieldOfView, float(width) / float(height), camera->nearClip,
                        camera->farClip) *
            viewMatrix(ct.position(), ct.rotation());
  glUseProgram(program_);
  glUniformMatrix4fv(u_.viewProjection, 1, GL_FALSE, vp.m);
  Vec3 eye = ct.position();
  glUniform3f(u_.camera, eye.x, eye.y, eye.z);
  glUniform1i(u_.texture, 0);
  glUniform1f(u_.windows, 0);
  glActiveTexture(GL_TEXTURE0);
  setLight();
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);

  transparent_.clear();
  for (Renderer* r : list.renderers())
    if (auto* mr = dynamic_cast<MeshRenderer*>(r)) drawRenderer(*mr, false);
  // See-through surfaces after the solid ones, so that what lies behind them is drawn.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (const MeshRenderer* r : transparent_) drawRenderer(*r, true);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

}  // namespace citybus
