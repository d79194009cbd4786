#include "frontend/interface_painter.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <cstdint>

#include "frontend/shaders.h"

namespace citybus {

InterfacePainter::~InterfacePainter() {
  for (Program* p : {&textured_, &plain_})
    if (p->id) glDeleteProgram(p->id);
  if (font_) glDeleteTextures(1, &font_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ebo_) glDeleteBuffers(1, &ebo_);
}

bool InterfacePainter::init() {
  const ShaderSource& vs = shader("interface", ShaderStage::Vertex);
  const ShaderSource& fs = shader("interface", ShaderStage::Fragment);
  textured_.id = buildProgram(vs, fs, "#define TEXTURED\n");
  plain_.id = buildProgram(vs, fs, "");
  if (!textured_.id || !plain_.id) return false;
  for (Program* p : {&textured_, &plain_}) {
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
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(font_)));
  whiteU_ = io.Fonts->TexUvWhitePixel.x;
  whiteV_ = io.Fonts->TexUvWhitePixel.y;

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ebo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  const GLsizei stride = sizeof(ImDrawVert);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(ImDrawVert, pos));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(ImDrawVert, uv));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (void*)offsetof(ImDrawVert, col));
  glBindVertexArray(0);
  return true;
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
  const float projection[16] = {2 / (r - l),        0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0,
                                (r + l) / (l - r), (t + b) / (b - t), 0, 1};
  for (Program* p : {&textured_, &plain_}) {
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
  if (fbWidth <= 0 || fbHeight <= 0 || data.CmdListsCount == 0) return;
  const bool blend = glIsEnabled(GL_BLEND), cull = glIsEnabled(GL_CULL_FACE),
             depth = glIsEnabled(GL_DEPTH_TEST);
  setState(fbWidth, fbHeight, data);
  const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  const ImVec2 origin = data.DisplayPos, scale = data.FramebufferScale;
  const Program* bound = nullptr;
  auto use = [&](const Program& p) {
    if (bound == &p) return;
    glUseProgram(p.id);
    bound = &p;
  };
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.VtxBuffer.Size) * sizeof(ImDrawVert),
                 list.VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(list.IdxBuffer.Size) * sizeof(ImDrawIdx),
                 list.IdxBuffer.Data, GL_STREAM_DRAW);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback) {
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
      glScissor(static_cast<int>(x0), static_cast<int>(fbHeight - y1), static_cast<int>(x1 - x0),
                static_cast<int>(y1 - y0));
      const auto texture = static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.TextureId));
      glBindTexture(GL_TEXTURE_2D, texture);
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
      auto plain = [&](unsigned i) {
        for (unsigned k = 0; k < 3; ++k) {
          const ImVec2 uv = vertex[index[i + k]].uv;
          if (uv.x != whiteU_ || uv.y != whiteV_) return false;
        }
        return true;
      };
      unsigned runStart = 0;
      bool runPlain = cmd.ElemCount >= 3 && plain(0);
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
  glDisable(GL_SCISSOR_TEST);
  if (!blend) glDisable(GL_BLEND);
  if (cull) glEnable(GL_CULL_FACE);
  if (depth) glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace citybus
