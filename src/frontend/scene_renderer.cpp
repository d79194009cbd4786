/*
 * Draws the scene's mesh renderers with OpenGL, straight to the window or through a smaller frame
 * stretched over it. `draw` picks the quality's look and the target; `drawScene` then sets the
 * frame's uniforms, sorts the renderers into solid, run-time and see-through lists and draws them
 * in that order. Meshes are loaded on first use and kept by name until destruction, while what is
 * kept per renderer, wheel or box set is dropped when the scene changes. `init` must have
 * succeeded first, and the GL context must be current for drawing and for the destructor.
 */
#include "frontend/scene_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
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
// Stands in wherever a scene has no Lighting of its own.
const Lighting kDefaultLight;

// The attributes of a MeshVertex, for the vertex array and buffer bound now.
void setVertexLayout() {
  // Locations 0 to 3 must agree with the vertex shader's inputs. The pointers refer to whichever
  // array buffer is bound at the time of the call, so the right one has to be bound before.
  const GLsizei stride = sizeof(MeshVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(MeshVertex, position));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(MeshVertex, normal));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(MeshVertex, uv));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(MeshVertex, color));
}

// With the arrays disabled the shader reads these constant values instead, the four columns of an
// identity matrix, so one shader serves single and instanced draws. The enabled flags belong to
// the bound vertex array, so this must follow its binding.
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
  // A null entry is a mesh that failed to load and owns nothing on the GPU.
  for (auto& [name, m] : meshes_)
    if (m) {
      glDeleteVertexArrays(1, &m->vao);
      glDeleteBuffers(1, &m->vbo);
      glDeleteBuffers(1, &m->ebo);
    }
  for (auto& [set, inst] : instances_) glDeleteBuffers(1, &inst.buffer);
  if (runTimeVao_) glDeleteVertexArrays(1, &runTimeVao_);
  if (runTimeVbo_) glDeleteBuffers(1, &runTimeVbo_);
  for (Program& p : programs_)
    if (p.id) glDeleteProgram(p.id);
  if (shadedQuery_) glDeleteQueries(1, &shadedQuery_);
  // The frame and its two renderbuffers are made together, so one test covers all three.
  if (scaledFrame_) {
    glDeleteFramebuffers(1, &scaledFrame_);
    glDeleteRenderbuffers(1, &scaledColor_);
    glDeleteRenderbuffers(1, &scaledDepth_);
  }
}

bool SceneRenderer::init() {
  // A variant's number is its set of flag bits, which `use` combines to pick a program, so
  // `shaderVariants` must list its entries in that same order.
  for (int v = 0; v < kVariants; ++v) {
    Program& p = programs_[v];
    p.id = buildProgram(shader("lit", ShaderStage::Vertex), shader("lit", ShaderStage::Fragment),
                        shaderVariants()[v]);
    if (!p.id) return false;
    auto at = [&](const char* n) { return glGetUniformLocation(p.id, n); };
    // The locations are assigned by position, so their order must follow the fields of the struct.
    // A uniform that a variant does not use yields -1, which GL ignores when it is set.
    p.u = {at("uModel"), at("uViewProjection"), at("uColor"), at("uTexture"),
           at("uSunDirection"), at("uSunColor"), at("uAmbient"), at("uFogColor"),
           at("uFogDensity"), at("uCamera"), at("uHeadlightPosition"), at("uHeadlightDirection")};
  }
  return true;
}

// The night flag is added here, so callers pass the other flags alone. Uniforms go to the program
// in use, so a draw calls this before setting its colour and model.
void SceneRenderer::use(int variant) {
  const Program* p = &programs_[variant | (night_ ? kNight : 0)];
  if (p == current_) return;
  glUseProgram(p->id);
  current_ = p;
}

// A failure is kept as a null entry, so a missing or broken mesh is warned about once and its file
// is not tried again on each frame. The mesh lives behind its own pointer, so the address handed
// out stays good as the map grows.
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
    // The element buffer's binding is stored in the vertex array, so it must be bound while that
    // array is, and drawing then needs the vertex array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, made->ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, data->indices.size() * sizeof(uint32_t),
                 data->indices.data(), GL_STATIC_DRAW);
    setVertexLayout();
    made->count = static_cast<int>(data->indices.size());
    auto at = [&](uint32_t i) {
      const float* p = data->vertices[i].position;
      return Vec3{p[0], p[1], p[2]};
    };
    // Takes the three sides of each triangle, 0-1, 1-2 and 2-0. `drawRenderer` uses the longest to
    // decide between fog per vertex and fog per pixel.
    for (size_t i = 0; i + 2 < data->indices.size(); i += 3)
      for (int k = 0; k < 3; ++k)
        made->longestEdge = std::max(made->longestEdge, distance(at(data->indices[i + k]),
                                                                 at(data->indices[i + (k + 1) % 3])));
    // The radius is measured from the mesh's origin, not from its middle, so a sphere about the
    // object's position holds the mesh however it is turned. A mesh reaching from x = 0 to x = 10
    // gets at least 10.
    for (const MeshVertex& v : data->vertices)
      made->radius = std::max(made->radius, std::sqrt(v.position[0] * v.position[0] +
                                                      v.position[1] * v.position[1] +
                                                      v.position[2] * v.position[2]));
    // Unbound so that a later element buffer binding does not end up in this mesh's vertex array.
    glBindVertexArray(0);
  } else {
    log::warning("mesh \"" + name + "\": " + error + "; not drawn");
  }
  return meshes_.emplace(name, std::move(made)).first->second.get();
}

// Kept per renderer, so that a frame looks its mesh up by name only when the name changed.
const SceneRenderer::GpuMesh* SceneRenderer::meshOf(const MeshRenderer& r) {
  auto& [name, found] = meshOf_[&r];
  // A new entry starts with an empty name, so a renderer that names a mesh is looked up by the
  // first test, and one without a name gets null by the second. A failed lookup keeps its name and
  // is not repeated.
  if (name != r.mesh || (!found && name.empty())) {
    name = r.mesh;
    found = name.empty() ? nullptr : mesh(name);
  }
  return found;
}

// For a wheel this also advances its spin by one frame, so it must be called no more than once per
// frame for each. A wheel outside the view is not drawn and keeps its angle meanwhile.
Mat4 SceneRenderer::modelOf(const SceneObject& o) {
  const Transform& t = o.transform();
  Quat rotation = t.rotation();
  // A wheel's picture turns with its steering and rolls with its spin.
  if (auto* wheel = o.getComponent<WheelCollider>()) {
    float& spin = wheelSpin_[wheel];
    // One turn a minute is 6 degrees a second: 60 rpm over 0.02 s adds 7.2 degrees. Wrapping keeps
    // the angle small, so a long drive does not wear away the float's precision.
    spin = wrapDegrees(spin + wheel->rpm() * 6.0f * engine_.clock().deltaTime());
    // Multiplied on the right, so steering and spin turn about the wheel's own axes rather than
    // the world's.
    rotation = rotation * Quat::euler(spin, wheel->steerAngle, 0);
  }
  return poseMatrix(t.position(), rotation, t.lossyScale());
}

void SceneRenderer::drawRenderer(const MeshRenderer& r, Vec3 eye) {
  // The box set's name stands for no mesh file; its boxes come from the collider on the same
  // object, and without one nothing is drawn.
  if (r.mesh == kBoxSetMesh) {
    if (auto* set = r.object().getComponent<BoxSetCollider>()) drawBoxSet(r, *set, eye);
    return;
  }
  const GpuMesh* m = meshOf(r);
  if (!m) return;
  const Material* mat = r.material();
  Color c = mat ? mat->color : Color{};
  GLuint tex = mat && !mat->texture.empty() ? textures_.named(mat->texture) : 0;
  Vec3 s = r.transform().lossyScale();
  // The largest axis scale gives an upper bound for the drawn edge. Fog interpolated between
  // far-apart vertices would be visibly wrong, so long edges switch to fog per pixel.
  float edge = m->longestEdge * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
  use((tex ? kTextured : 0) | (edge > kFogPiece ? kPixelFog : 0));
  glUniform4f(current_->u.color, c.r, c.g, c.b, c.a);
  if (tex) glBindTexture(GL_TEXTURE_2D, tex);
  Mat4 model = modelOf(r.object());
  glUniformMatrix4fv(current_->u.model, 1, GL_FALSE, model.m);
  glBindVertexArray(m->vao);
  setIdentityInstance();
  glDrawElements(GL_TRIANGLES, m->count, GL_UNSIGNED_INT, nullptr);
  ++drawCalls_;
  triangles_ += m->count / 3;
}

// Draws all boxes of a set in one instanced call, from matrices kept per set and put in order by
// distance from the eye.
void SceneRenderer::drawBoxSet(const MeshRenderer& r, const BoxSetCollider& set, Vec3 eye) {
  const GpuMesh* m = mesh(kBoxSetPiece);
  if (!m) return;
  Instances& inst = instances_[&set];
  // A box needs both a centre and a size, so the shorter list sets the count; a missing yaw counts
  // as 0.
  size_t n = std::min(set.centers().size(), set.sizes().size());
  const Transform& t = r.object().transform();
  // Built on the first draw, and again when the count differs or the kept reference no longer
  // gives this set. A box changed in place, with the count the same, does not show.
  if (!inst.buffer || inst.count != n || inst.set.get() != &set) {
    inst.set = Ref<BoxSetCollider>(const_cast<BoxSetCollider*>(&set));
    // Boxes are static, so the matrices are made once per set; only their order changes.
    inst.boxes.resize(n);
    for (size_t i = 0; i < n; ++i) {
      float yaw = i < set.yaws().size() ? set.yaws()[i] : 0;
      inst.boxes[i] = {poseMatrix(set.centers()[i], Quat::euler(0, yaw, 0), set.sizes()[i]),
                       set.centers()[i], set.sizes()[i] * 0.5f, Quat::euler(0, yaw, 0).inverse()};
    }
    inst.order.resize(n);
    inst.sorted.resize(n);
    if (!inst.buffer) glGenBuffers(1, &inst.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, inst.buffer);
    // Only the space is reserved here. Clearing `sortedOnce` below forces the sorting step of this
    // same call to fill it before the draw.
    glBufferData(GL_ARRAY_BUFFER, n * sizeof(Mat4), nullptr, GL_DYNAMIC_DRAW);
    inst.count = n;
    inst.sortedOnce = false;
  }
  // Nearest box first, so that the depth test spares the software renderer the walls the near
  // blocks hide. The order changes slowly with the eye, so it is made again only once the eye
  // has moved a little.
  Vec3 s = t.lossyScale();
  // Brings the eye into the set's own space by undoing position, rotation and scale in that order:
  // at scale 2 an eye 10 units away is 5 away here. An axis scaled to zero gives 0 instead of a
  // division by zero.
  Vec3 local = t.rotation().inverse() * (eye - t.position());
  local = {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
  if (!inst.sortedOnce || distance(local, inst.sortedFrom) > kResortDistance) {
    inst.sortedOnce = true;
    inst.sortedFrom = local;
    for (size_t i = 0; i < n; ++i) {
      const Box& b = inst.boxes[i];
      Vec3 d = b.unturn * (local - b.center);  // the eye in the box's own axes
      // How far the eye lies outside the box along each axis, 0 where it is within. With half
      // extents of 5, an eye at (8, 2, -9) gives (3, 0, 4), a squared distance of 25. The order is
      // the same as by true distance, without the square root.
      Vec3 out{std::max(std::abs(d.x) - b.half.x, 0.0f), std::max(std::abs(d.y) - b.half.y, 0.0f),
               std::max(std::abs(d.z) - b.half.z, 0.0f)};
      inst.order[i] = {dot(out, out), static_cast<uint32_t>(i)};
    }
    // Equal distances, such as 0 for boxes around the eye, fall back on the index, so the order
    // stays the same from one sort to the next.
    std::sort(inst.order.begin(), inst.order.end());
    for (size_t i = 0; i < n; ++i) inst.sorted[i] = inst.boxes[inst.order[i].second].matrix;
    glBindBuffer(GL_ARRAY_BUFFER, inst.buffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, n * sizeof(Mat4), inst.sorted.data());
  }
  const Material* mat = r.material();
  Color c = mat ? mat->color : Color{};
  GLuint tex = mat && !mat->texture.empty() ? textures_.named(mat->texture) : 0;
  // The fog per vertex although the walls are larger than a fog piece: the street keeps the eye
  // a pavement's width from them, and from there the fog across a wall bends by a few levels of
  // 255 at most, in the densest fog (the snow).
  use((look_->windows ? kWindows : 0) | (tex ? kTextured : 0));
  glUniform4f(current_->u.color, c.r, c.g, c.b, c.a);
  if (tex) glBindTexture(GL_TEXTURE_2D, tex);
  Mat4 model = poseMatrix(t.position(), t.rotation(), t.lossyScale());
  glUniformMatrix4fv(current_->u.model, 1, GL_FALSE, model.m);
  glBindVertexArray(m->vao);
  glBindBuffer(GL_ARRAY_BUFFER, inst.buffer);
  // The matrix is read as four columns, 16 bytes apart, with 64 bytes from one box to the next. A
  // divisor of 1 moves on once per box instead of once per vertex.
  for (int i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(kInstanceAttribute + i);
    glVertexAttribPointer(kInstanceAttribute + i, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                          (void*)(sizeof(float) * 4 * i));
    glVertexAttribDivisor(kInstanceAttribute + i, 1);
  }
  glDrawElementsInstanced(GL_TRIANGLES, m->count, GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(inst.count));
  // These settings stay in the mesh's vertex array, which `drawRenderer` may use too, so they are
  // put back; otherwise a single draw would read its matrix from this buffer.
  for (int i = 0; i < 4; ++i) glVertexAttribDivisor(kInstanceAttribute + i, 0);
  setIdentityInstance();
  ++drawCalls_;
  // Both factors are widened before the multiplication, so a large set does not overflow an int
  // where long is wider.
  triangles_ += static_cast<long>(m->count / 3) * static_cast<long>(inst.count);
}

// Gathers the meshes made while running into one draw per material, with vertices moved to world
// space on the CPU. Each renderer in `runTime_` must have a run-time mesh, which `drawScene` sees
// to.
void SceneRenderer::drawRunTimeMeshes() {
  if (runTime_.empty()) return;
  if (!runTimeVao_) {
    glGenVertexArrays(1, &runTimeVao_);
    glGenBuffers(1, &runTimeVbo_);
    glBindVertexArray(runTimeVao_);
    glBindBuffer(GL_ARRAY_BUFFER, runTimeVbo_);
    setVertexLayout();
  }
  // Sorting by the material's address puts equal materials side by side, so each makes a single
  // batch. The order between batches says nothing about distance.
  std::sort(runTime_.begin(), runTime_.end(),
            [](const MeshRenderer* a, const MeshRenderer* b) { return a->material() < b->material(); });
  glBindVertexArray(runTimeVao_);
  glBindBuffer(GL_ARRAY_BUFFER, runTimeVbo_);
  setIdentityInstance();
  // These triangles are shown from both sides, whichever way they wind.
  glDisable(GL_CULL_FACE);
  const Mat4 identity = poseMatrix({}, Quat::identity(), Vec3::one());
  for (size_t from = 0; from < runTime_.size();) {
    const Material* mat = runTime_[from]->material();
    runTimeVertices_.clear();
    size_t to = from;
    for (; to < runTime_.size() && runTime_[to]->material() == mat; ++to) {
      const Mesh& m = *runTime_[to]->runTimeMesh();
      const Transform& t = runTime_[to]->transform();
      const size_t count = m.vertices.size();
      // Indices are checked before use, and a triangle with one outside the vertices is left out
      // without stopping the rest.
      auto valid = [count](int v) { return v >= 0 && static_cast<size_t>(v) < count; };
      for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
        const int* tri = &m.triangles[i];
        if (!valid(tri[0]) || !valid(tri[1]) || !valid(tri[2])) continue;
        // A triangle collapsed to a point is a piece taken away (a skid mark gone).
        if (m.vertices[tri[0]] == m.vertices[tri[1]] && m.vertices[tri[1]] == m.vertices[tri[2]])
          continue;
        // A vertex without its own normal faces up, and one without texture coordinates takes (0,
        // 0). The white vertex colour leaves the colour to the material.
        for (size_t k = 0; k < 3; ++k) {
          const int v = tri[k];
          Vec3 p = t.transformPoint(m.vertices[v]);
          Vec3 n = static_cast<size_t>(v) < m.normals.size() ? t.transformDirection(m.normals[v])
                                                            : Vec3::up();
          Vec2 uv = static_cast<size_t>(v) < m.uv.size() ? m.uv[v] : Vec2{};
          runTimeVertices_.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {1, 1, 1}});
        }
      }
    }
    // Moves on before the check below; otherwise a batch without triangles would be met again
    // forever.
    from = to;
    if (runTimeVertices_.empty()) continue;
    Color c = mat ? mat->color : Color{};
    GLuint tex = mat && !mat->texture.empty() ? textures_.named(mat->texture) : 0;
    use(tex ? kTextured : 0);
    glUniform4f(current_->u.color, c.r, c.g, c.b, c.a);
    if (tex) glBindTexture(GL_TEXTURE_2D, tex);
    // The vertices are already in world space, so the model matrix must not move them a second
    // time.
    glUniformMatrix4fv(current_->u.model, 1, GL_FALSE, identity.m);
    // Each batch replaces the buffer's whole content, which lets the driver hand out fresh memory
    // instead of waiting for the previous batch's draw.
    glBufferData(GL_ARRAY_BUFFER, runTimeVertices_.size() * sizeof(MeshVertex),
                 runTimeVertices_.data(), GL_STREAM_DRAW);
    // A see-through batch is still tested against depth but does not write it, so it does not hide
    // what is drawn behind it later.
    bool seeThrough = c.a < 1;
    if (seeThrough) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    }
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(runTimeVertices_.size()));
    if (seeThrough) {
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }
    ++drawCalls_;
  }
  // Culling is switched back on for the see-through renderers that `drawScene` draws next.
  glEnable(GL_CULL_FACE);
}

// The scene's light is looked up once per scene; what was kept for the renderers of the last
// scene is let go with it.
void SceneRenderer::refreshScene() {
  const std::string& scene = engine_.scenes().activeName();
  // Nothing is done while the scene's name is the same and its light still exists, or none was
  // found. A light that was found and has since gone is searched for again, while a scene without
  // one is not searched on each frame.
  if (scene == lightingScene_ && (lighting_ || !lightingFound_)) return;
  lightingScene_ = scene;
  lighting_ = Ref<Lighting>(engine_.world().findObjectOfType<Lighting>());
  lightingFound_ = static_cast<bool>(lighting_);
  // These maps are keyed by the addresses of the last scene's objects, which new ones may reuse.
  // The instance buffers are deleted before the map forgets their names; the loaded meshes stay
  // for the next scene.
  meshOf_.clear();
  wheelSpin_.clear();
  for (auto& [set, inst] : instances_) glDeleteBuffers(1, &inst.buffer);
  instances_.clear();
}

// The uniforms that stay for the whole frame, set once per program.
void SceneRenderer::setFrameUniforms(const Program& p, const Mat4& viewProjection, Vec3 eye) {
  const Lighting& l = lighting_ ? *lighting_ : kDefaultLight;
  // Binds the program directly, past `use`, so `current_` no longer tells the truth afterwards;
  // `drawScene` resets it.
  glUseProgram(p.id);
  glUniformMatrix4fv(p.u.viewProjection, 1, GL_FALSE, viewProjection.m);
  glUniform3f(p.u.camera, eye.x, eye.y, eye.z);
  glUniform1i(p.u.texture, 0);
  Vec3 sun = l.sunDirection.normalized();
  glUniform3f(p.u.sunDirection, sun.x, sun.y, sun.z);
  glUniform3f(p.u.sunColor, l.sunColor.r, l.sunColor.g, l.sunColor.b);
  glUniform3f(p.u.ambient, l.ambientColor.r, l.ambientColor.g, l.ambientColor.b);
  glUniform3f(p.u.fogColor, l.fogColor.r, l.fogColor.g, l.fogColor.b);
  glUniform1f(p.u.fogDensity, std::max(0.0f, l.fogDensity * look_->fogDensity));
  // The headlight's uniforms are set for night programs alone, and `drawScene` passes those just
  // when the scene is at night.
  if (!night_) return;
  // Without a headlight the cone points at nothing.
  Vec3 front{0, -1000, 0}, dir{0, 1, 0};
  if (const Headlight* lamp = engine_.service<RenderList>().headlight()) {
    const Transform& t = lamp->transform();
    front = t.position();
    // The dip is added as a downward step before normalising: on level ground 0.1 lowers the beam
    // by about 5.7 degrees.
    dir = (t.forward() + Vec3{0, -lamp->dip, 0}).normalized();
  }
  glUniform3f(p.u.headlightPosition, front.x, front.y, front.z);
  glUniform3f(p.u.headlightDirection, dir.x, dir.y, dir.z);
}

void SceneRenderer::bindScaledTarget(int width, int height) {
  // Storage is made again only when the size changes, so at a steady window size this is just a
  // binding.
  if (!scaledFrame_ || width != scaledWidth_ || height != scaledHeight_) {
    if (!scaledFrame_) {
      glGenFramebuffers(1, &scaledFrame_);
      glGenRenderbuffers(1, &scaledColor_);
      glGenRenderbuffers(1, &scaledDepth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, scaledColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, scaledDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, scaledFrame_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scaledColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scaledDepth_);
    scaledWidth_ = width;
    scaledHeight_ = height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, scaledFrame_);
}

// At a render scale below 1 the scene is drawn into a smaller frame and stretched over the
// window, pixels kept square and sharp.
void SceneRenderer::draw(int width, int height) {
  // `drawScene` and the methods below it read `look_`, so it is set before anything else.
  look_ = &engine_.service<QualitySettings>().look();
  const float scale = look_->renderScale;
  if (scale >= 1 || width <= 1 || height <= 1) {
    drawScene(width, height);
    return;
  }
  // Rounded down but kept at 1 or more, as a frame without pixels is not complete: 1280 × 720 at
  // 0.5 gives 640 × 360.
  const int w = std::max(1, int(width * scale)), h = std::max(1, int(height * scale));
  bindScaledTarget(w, h);
  drawScene(w, h);
  // The copy needs the small frame as source and the window as target, which are separate
  // bindings; depth is left behind.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, scaledFrame_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, w, h, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // `drawScene` left the viewport at the small frame's size, which would squeeze whatever is drawn
  // on the window next.
  glViewport(0, 0, width, height);
}

void SceneRenderer::drawScene(int width, int height) {
  drawCalls_ = 0;
  triangles_ = 0;
  RenderList& list = engine_.service<RenderList>();
  refreshScene();
  const Lighting& sky = lighting_ ? *lighting_ : kDefaultLight;
  glViewport(0, 0, width, height);
  glClearColor(sky.skyColor.r, sky.skyColor.g, sky.skyColor.b, 1);
  // Clearing comes before the camera check, so a scene without a camera shows its sky colour
  // rather than the last frame.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Camera* camera = list.camera();
  if (!camera || width <= 0 || height <= 0) return;

  const Transform& ct = camera->transform();
  // The quality's draw distance; the frustum below leaves out what lies beyond it.
  const float farClip = std::max(camera->nearClip * 2, camera->farClip * look_->drawDistance);
  Mat4 vp = perspective(camera->fieldOfView, float(width) / float(height), camera->nearClip,
                        farClip) *
            viewMatrix(ct.position(), ct.rotation());
  Vec3 eye = ct.position();
  // Must be settled before the loop, which fills the programs of the matching half, and before
  // `use`, which picks from that half.
  night_ = lighting_ && lighting_->night;
  for (int v = 0; v < kVariants; ++v)
    if (((v & kNight) != 0) == night_) setFrameUniforms(programs_[v], vp, eye);
  // The loop above changed the bound program, so forgetting the current one makes the first `use`
  // bind again.
  current_ = nullptr;
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);

  // Solid surfaces nearest first, so that the depth test spares the software renderer the
  // pixels they hide; a renderer counts as far as its mesh is large, so that the ground goes
  // last, and the city's box set, the largest thing in front of the ground, first. What lies
  // wholly outside the view is left out.
  const Frustum view(vp);
  transparent_.clear();
  solid_.clear();
  runTime_.clear();
  for (Renderer* r : list.renderers()) {
    auto* mr = dynamic_cast<MeshRenderer*>(r);
    if (!mr) continue;
    // Run-time meshes skip the view test and the sorting by distance, since `drawRunTimeMeshes`
    // merges them by material.
    if (mr->runTimeMesh()) {
      runTime_.push_back(mr);
      continue;
    }
    // The box set keeps the key 0, which puts it ahead of the other solid renderers; it is not
    // tested against the view either.
    float key = 0;
    if (mr->mesh != kBoxSetMesh) {
      const GpuMesh* m = meshOf(*mr);
      if (!m) continue;
      const Transform& t = mr->transform();
      Vec3 s = t.lossyScale();
      float size = m->radius * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
      if (view.excludes(t.position(), size)) continue;
      // The distance to the far side of the bounding sphere: something of radius 6 at 20 away gets
      // 26, while a ground of radius 500 right under the eye gets 500 and comes after it.
      key = distance(t.position(), eye) + size;
    }
    const Material* mat = mr->material();
    // See-through renderers stay in the render list's order; they are not sorted by distance.
    if (mat && mat->color.a < 1)
      transparent_.push_back(mr);
    else
      solid_.push_back({key, mr});
  }
  // Compares the keys alone, so the order among equal keys is left open.
  std::sort(solid_.begin(), solid_.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  if (countShaded_) {
    if (!shadedQuery_) glGenQueries(1, &shadedQuery_);
    // Counts the samples that pass the depth test, so a pixel covered twice by ever nearer
    // surfaces counts twice. The see-through surfaces are included.
    glBeginQuery(GL_SAMPLES_PASSED, shadedQuery_);
  }
  for (const auto& [key, r] : solid_) drawRenderer(*r, eye);
  drawRunTimeMeshes();
  // See-through surfaces after the solid ones, so that what lies behind them is drawn.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Depth is still tested, so solid things hide these surfaces, but they do not hide one another.
  glDepthMask(GL_FALSE);
  for (const MeshRenderer* r : transparent_) drawRenderer(*r, eye);
  // Clearing obeys the depth mask, so leaving it off would keep this frame's depth in the next
  // one.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  if (countShaded_) {
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 samples = 0;
    // Waits until the GPU has finished the counted draws, which costs time, so it is done only
    // when counting is on.
    glGetQueryObjectui64v(shadedQuery_, GL_QUERY_RESULT, &samples);
    shadedPixels_ = static_cast<long>(samples);
  }
}

}  // namespace citybus
