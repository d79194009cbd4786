/*
 * Draws ImGui's output with OpenGL, and draws rounded rectangles as single quads through a shader
 * of their own. After init(), a frame starts with beginFrame(); addRoundedFill() then stores quads
 * in shapes_, groups them as runs in runs_, and leaves a marker command in the ImGui list. paint()
 * walks the lists in order and calls drawShapes() wherever it meets a marker, so shapes and
 * ordinary triangles blend in the order they were added. The markers hold positions in runs_, so
 * the runs must stay untouched from adding until painting.
 */
#include "frontend/interface_painter.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>

#include "frontend/shaders.h"

namespace citybus {

// Passes over zero ids, so it also suits an init() that stopped early. The OpenGL context must
// still be current.
InterfacePainter::~InterfacePainter() {
  for (Program* p : {&textured_, &plain_, &shape_})
    if (p->id) glDeleteProgram(p->id);
  if (font_) glDeleteTextures(1, &font_);
  for (unsigned vao : {vao_, shapeVao_})
    if (vao) glDeleteVertexArrays(1, &vao);
  for (unsigned buffer : {vbo_, ebo_, shapeVbo_})
    if (buffer) glDeleteBuffers(1, &buffer);
}

// Needs a current OpenGL context and an ImGui context whose fonts have already been added, as the
// font texture is built here once.
bool InterfacePainter::init() {
  const ShaderSource& vs = shader("interface", ShaderStage::Vertex);
  const ShaderSource& fs = shader("interface", ShaderStage::Fragment);
  // One source gives two programs: the TEXTURED define makes the variant for triangles that sample
  // a texture.
  textured_.id = buildProgram(vs, fs, "#define TEXTURED\n");
  plain_.id = buildProgram(vs, fs, "");
  shape_.id = buildProgram(shader("shape", ShaderStage::Vertex),
                           shader("shape", ShaderStage::Fragment), "");
  if (!textured_.id || !plain_.id || !shape_.id) return false;
  for (Program* p : {&textured_, &plain_, &shape_}) {
    // A uniform that a program does not use has location -1, which setState() tests before setting
    // the texture.
    p->projection = glGetUniformLocation(p->id, "uProjection");
    p->texture = glGetUniformLocation(p->id, "uTexture");
  }

  ImGuiIO& io = ImGui::GetIO();
  io.BackendRendererName = "citybus";
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;  // draws past 64k vertices
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  glGenTextures(1, &font_);
  glBindTexture(GL_TEXTURE_2D, font_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Set explicitly, since a row length or alignment left over from another upload would skew the
  // font's pixels.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // ImGui hands this id back in the draw commands, where paint() compares it with font_.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(font_)));
  // ImGui gives triangles without a texture the coordinates of this one white texel; paint()
  // recognises them by it.
  whiteU_ = io.Fonts->TexUvWhitePixel.x;
  whiteV_ = io.Fonts->TexUvWhitePixel.y;

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ebo_);
  // The vertex array remembers the index buffer bound while it is active, and each attribute
  // remembers the vertex buffer bound when its pointer is set. Hence the binding comes before the
  // pointers.
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  const GLsizei stride = sizeof(ImDrawVert);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(ImDrawVert, pos));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(ImDrawVert, uv));
  glEnableVertexAttribArray(2);
  // Colours are stored as bytes and normalised, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (void*)offsetof(ImDrawVert, col));

  glGenVertexArrays(1, &shapeVao_);
  glGenBuffers(1, &shapeVbo_);
  glBindVertexArray(shapeVao_);
  glBindBuffer(GL_ARRAY_BUFFER, shapeVbo_);
  const GLsizei shapeStride = sizeof(ShapeVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, shapeStride, (void*)offsetof(ShapeVertex, x));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, shapeStride,
                        (void*)offsetof(ShapeVertex, localX));
  glEnableVertexAttribArray(2);
  // One attribute takes three floats in a row starting at innerX, so the fields of ShapeVertex
  // must keep their order.
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, shapeStride,
                        (void*)offsetof(ShapeVertex, innerX));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, shapeStride,
                        (void*)offsetof(ShapeVertex, color));
  glBindVertexArray(0);
  return true;
}

// Must come before the frame's first rounded fill; clearing any later would leave markers that
// point to the wrong runs or to none.
void InterfacePainter::beginFrame() {
  shapes_.clear();
  runs_.clear();
}

void InterfacePainter::addRoundedFill(ImDrawList& list, const ImVec2& min, const ImVec2& max,
                                      uint32_t color, float rounding) {
  if ((color & IM_COL32_A_MASK) == 0) return;
  const float w = max.x - min.x, h = max.y - min.y;
  // Square corners and areas above kLargestShape go through ImGui's own fill instead.
  if (rounding <= 0 || w * h > kLargestShape) {
    list.AddRectFilled(min, max, color, rounding);
    return;
  }
  // The radius stays a pixel below half of each side, and never under 0. For 100 by 40 with a
  // rounding of 30 it is min(30, 49, 19) = 19, which leaves innerX = 31 and innerY = 1.
  const float radius = std::max(0.0f, std::min({rounding, w * 0.5f - 1, h * 0.5f - 1}));
  const float cx = (min.x + max.x) / 2, cy = (min.y + max.y) / 2;
  const float innerX = w / 2 - radius, innerY = h / 2 - radius;
  // A pixel beyond the edges, where the cover's ramp ends half a pixel out.
  const float hx = w / 2 + 1, hy = h / 2 + 1;
  // Each corner carries its offset from the centre, which is interpolated across the quad, while
  // the inner size, radius and colour are the same at all four.
  auto corner = [&](float sx, float sy) {
    return ShapeVertex{cx + sx * hx, cy + sy * hy, sx * hx, sy * hy, innerX, innerY, radius, color};
  };
  const ShapeVertex a = corner(-1, -1), b = corner(1, -1), c = corner(1, 1), d = corner(-1, 1);
  // Two triangles, so each shape takes exactly six vertices; the run's start and drawShapes() both
  // count on this.
  shapes_.insert(shapes_.end(), {a, b, c, a, c, d});
  // Shapes that follow one another in the list, under the same clipping, share one command.
  ImVector<ImDrawCmd>& commands = list.CmdBuffer;
  const int n = commands.Size;
  // AddCallback() leaves an empty command after the marker. If that one is still empty, nothing
  // has been drawn since. The marker must also name the newest run, because another list may have
  // started one in between.
  if (n >= 2 && commands[n - 1].ElemCount == 0 && commands[n - 2].UserCallback == &shapesMarker &&
      reinterpret_cast<intptr_t>(commands[n - 2].UserCallbackData) ==
          static_cast<intptr_t>(runs_.size()) - 1) {
    const ImVec4 &was = commands[n - 2].ClipRect, &now = commands[n - 1].ClipRect;
    // A command has a single clip rectangle, so shapes clipped differently cannot share it.
    if (was.x == now.x && was.y == now.y && was.z == now.z && was.w == now.w) {
      ++runs_.back().count;
      return;
    }
  }
  // Runs count in shapes, not vertices: with two shapes stored before, the list now holds 18
  // vertices and the run starts at 18 / 6 - 1 = 2.
  runs_.push_back({static_cast<int>(shapes_.size() / 6) - 1, 1});
  // The marker carries the run's position as a number in its pointer. A real pointer could go
  // stale when runs_ grows.
  list.AddCallback(&shapesMarker,
                   reinterpret_cast<void*>(static_cast<intptr_t>(runs_.size()) - 1));
}

void InterfacePainter::drawShapes(const ShapeRun& run) {
  glBindVertexArray(shapeVao_);
  // All the frame's shapes are sent at the first run drawn; later runs reuse the buffer.
  if (!shapesSent_) {
    glBindBuffer(GL_ARRAY_BUFFER, shapeVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shapes_.size() * sizeof(ShapeVertex)),
                 shapes_.data(), GL_STREAM_DRAW);
    shapesSent_ = true;
  }
  glUseProgram(shape_.id);
  glDrawArrays(GL_TRIANGLES, run.first * 6, run.count * 6);
  // paint() uploads the next list to whichever array buffer is bound, so its own buffers are bound
  // again here.
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
}

// Blending over what is drawn, no depth and no culling, clipped per command; the projection
// maps ImGui's display rectangle onto the frame buffer.
void InterfacePainter::setState(int fbWidth, int fbHeight, const ImDrawData& data) {
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_SCISSOR_TEST);
  glViewport(0, 0, fbWidth, fbHeight);
  const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
  const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
  // Stored by columns. The height term is negative because ImGui's y grows downwards: the left
  // edge maps to -1, the right to 1, the top to 1 and the bottom to -1.
  const float projection[16] = {2 / (r - l),        0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0,
                                (r + l) / (l - r), (t + b) / (b - t), 0, 1};
  // Uniforms belong to a program, so each one gets its own copy. This leaves the last program in
  // use, whatever paint() used before.
  for (Program* p : {&textured_, &plain_, &shape_}) {
    glUseProgram(p->id);
    glUniformMatrix4fv(p->projection, 1, GL_FALSE, projection);
    if (p->texture >= 0) glUniform1i(p->texture, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
}

void InterfacePainter::paint(const ImDrawData& data) {
  const int fbWidth = static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x);
  const int fbHeight = static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y);
  // Nothing is drawn into an area without size, such as a minimised window's; this also keeps zero
  // sizes out of the projection's divisions.
  if (fbWidth <= 0 || fbHeight <= 0 || data.CmdListsCount == 0) return;
  // Remembered so that the end of paint() can put these three switches back as the caller had
  // them.
  const bool blend = glIsEnabled(GL_BLEND), cull = glIsEnabled(GL_CULL_FACE),
             depth = glIsEnabled(GL_DEPTH_TEST);
  setState(fbWidth, fbHeight, data);
  const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  const ImVec2 origin = data.DisplayPos, scale = data.FramebufferScale;
  const Program* bound = nullptr;
  // Skips binding a program already in use. `bound` must be reset wherever something else changes
  // the program, or a draw would run with the wrong one.
  auto use = [&](const Program& p) {
    if (bound == &p) return;
    glUseProgram(p.id);
    bound = &p;
  };
  // Makes the first run of this paint send the current shapes rather than reuse those of an
  // earlier one.
  shapesSent_ = false;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.VtxBuffer.Size) * sizeof(ImDrawVert),
                 list.VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(list.IdxBuffer.Size) * sizeof(ImDrawIdx),
                 list.IdxBuffer.Data, GL_STREAM_DRAW);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback && cmd.UserCallback != &shapesMarker) {
        // This value is a signal and not a function, so it must be recognised before the call
        // below.
        if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
          setState(fbWidth, fbHeight, data);
          bound = nullptr;
        } else {
          cmd.UserCallback(&list, &cmd);
        }
        continue;
      }
      const float x0 = (cmd.ClipRect.x - origin.x) * scale.x;
      const float y0 = (cmd.ClipRect.y - origin.y) * scale.y;
      const float x1 = (cmd.ClipRect.z - origin.x) * scale.x;
      const float y1 = (cmd.ClipRect.w - origin.y) * scale.y;
      if (x1 <= x0 || y1 <= y0) continue;
      // OpenGL counts the scissor from the bottom, so the lower edge is turned over: in a height
      // of 600, a clip ending at y = 100 starts at 500.
      glScissor(static_cast<int>(x0), static_cast<int>(fbHeight - y1), static_cast<int>(x1 - x0),
                static_cast<int>(y1 - y0));
      // Only the shape marker gets this far with a callback set. It is handled after the scissor
      // so that shapes are clipped too.
      if (cmd.UserCallback) {
        const auto run = static_cast<size_t>(reinterpret_cast<intptr_t>(cmd.UserCallbackData));
        if (run < runs_.size()) drawShapes(runs_[run]);
        bound = nullptr;
        continue;
      }
      const auto texture = static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.TextureId));
      glBindTexture(GL_TEXTURE_2D, texture);
      // Draws `count` indices starting `from` into the command. The offset is in bytes: IdxOffset
      // 300 plus 6, with two-byte indices, gives 612. Adding VtxOffset as the base vertex is what
      // lets small indices reach past 64k vertices.
      auto draw = [&](unsigned from, unsigned count, const Program& p) {
        use(p);
        const auto offset = static_cast<intptr_t>(cmd.IdxOffset + from) * sizeof(ImDrawIdx);
        glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(count), indexType,
                                 (void*)offset, static_cast<GLint>(cmd.VtxOffset));
      };
      if (texture != font_) {
        draw(0, cmd.ElemCount, textured_);
        continue;
      }
      // Runs of plain and of sampling triangles, each drawn in turn, keep the order of blending.
      const ImDrawIdx* index = list.IdxBuffer.Data + cmd.IdxOffset;
      const ImDrawVert* vertex = list.VtxBuffer.Data + cmd.VtxOffset;
      // A triangle is plain when all three corners sit on the white texel, so sampling would
      // change nothing.
      auto plain = [&](unsigned i) {
        for (unsigned k = 0; k < 3; ++k) {
          const ImVec2 uv = vertex[index[i + k]].uv;
          if (uv.x != whiteU_ || uv.y != whiteV_) return false;
        }
        return true;
      };
      unsigned runStart = 0;
      bool runPlain = cmd.ElemCount >= 3 && plain(0);
      // Draws only where the kind changes. For the triangles plain, plain, textured, plain, the
      // loop draws indices 0 to 5 and then 6 to 8, and the last three are left for the draw after
      // it.
      for (unsigned i = 3; i + 2 < cmd.ElemCount; i += 3) {
        bool p = plain(i);
        if (p == runPlain) continue;
        draw(runStart, i - runStart, runPlain ? plain_ : textured_);
        runStart = i;
        runPlain = p;
      }
      if (runStart < cmd.ElemCount)
        draw(runStart, cmd.ElemCount - runStart, runPlain ? plain_ : textured_);
    }
  }
  // Scissoring is switched off outright; blending, culling and depth testing go back to the
  // remembered state.
  glDisable(GL_SCISSOR_TEST);
  if (!blend) glDisable(GL_BLEND);
  if (cull) glEnable(GL_CULL_FACE);
  if (depth) glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace citybus
