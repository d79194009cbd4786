#pragma once
// Puts ImGui's draw lists on the window with OpenGL. A fill (a panel, a button's face, a bar)
// samples only the white texel of the font picture, so its colour is the vertices' own: such
// triangles are drawn by a program that samples nothing, which a software renderer shades for a
// fraction of the cost, and in the same order as the rest, so the picture is the same.

struct ImDrawData;

namespace citybus {

class InterfacePainter {
 public:
  InterfacePainter() = default;
  ~InterfacePainter();
  InterfacePainter(const InterfacePainter&) = delete;
  InterfacePainter& operator=(const InterfacePainter&) = delete;

  // Builds the programs and the font picture of ImGui's current context (its fonts added);
  // false, with the log saying why, when a program does not build.
  bool init();
  void paint(const ImDrawData& data);

 private:
  struct Program {
    unsigned id = 0;
    int projection = -1, texture = -1;
  };
  void setState(int fbWidth, int fbHeight, const ImDrawData& data);

  Program textured_, plain_;
  unsigned font_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0;
  float whiteU_ = -1, whiteV_ = -1;  // where the font picture is plain white
};

}  // namespace citybus
