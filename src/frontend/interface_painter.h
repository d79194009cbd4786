#pragma once
// Puts ImGui's draw lists on the window with OpenGL. A fill (a panel, a button's face, a bar)
// samples only the white texel of the font picture, so its colour is the vertices' own: such
// triangles are drawn by a program that samples nothing, which a software renderer shades for a
// fraction of the cost, and in the same order as the rest, so the picture is the same.
// A small filled rectangle with rounded corners (the route map's marks and roads, a toggle's
// box) is one quad whose pixels work out their own cover, instead of ImGui's anti-aliased
// fill: that fill makes 30-46 triangles of such a shape, most of them the one-pixel fringe of
// its edges, and a software renderer pays for every triangle. It looks the same: the cover
// ramps across the same pixel at the edges; only the corners' curve is round instead of a few
// straight pieces.

#include <cstdint>
#include <vector>

struct ImDrawData;
struct ImDrawList;
struct ImDrawCmd;
struct ImVec2;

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
  // Forgets the shapes of the frame before; called as each of ImGui's frames begins.
  void beginFrame();
  // Adds a filled rectangle with corners rounded by `rounding` to `list`, as ImGui's
  // AddRectFilled would (the rounding at most half the shorter side less a pixel), drawn in
  // its place among the list's commands.
  void addRoundedFill(ImDrawList& list, const ImVec2& min, const ImVec2& max, uint32_t color,
                      float rounding);
  void paint(const ImDrawData& data);

  // A shape's area in pixels beyond which ImGui's fill is cheaper: its pixels only take their
  // colour.
  static constexpr float kLargestShape = 64 * 64;

 private:
  struct Program {
    unsigned id = 0;
    int projection = -1, texture = -1;
  };
  // A corner of a shape's quad: where it lies, where relative to the shape's centre, the
  // shape's half extents less its radius, the radius, and its colour.
  struct ShapeVertex {
    float x, y, localX, localY, innerX, innerY, radius;
    uint32_t color;
  };
  // Shapes added one after another, drawn by one command.
  struct ShapeRun {
    int first = 0, count = 0;
  };
  void setState(int fbWidth, int fbHeight, const ImDrawData& data);
  void drawShapes(const ShapeRun& run);
  static void shapesMarker(const ImDrawList*, const ImDrawCmd*) {}

  Program textured_, plain_, shape_;
  unsigned font_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0, shapeVao_ = 0, shapeVbo_ = 0;
  std::vector<ShapeVertex> shapes_;  // six vertices a shape
  std::vector<ShapeRun> runs_;
  bool shapesSent_ = false;
  float whiteU_ = -1, whiteV_ = -1;  // where the font picture is plain white
};

}  // namespace citybus
