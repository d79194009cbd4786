// The interface's painter under a virtual display: its own rounded fills look as the
// interface library's anti-aliased ones, in their place among what is drawn.

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frontend/interface_painter.h"
#include "frontend/virtual_display.h"
#include "frontend/window.h"

using namespace citybus;

namespace {

constexpr int kWidth = 320, kHeight = 240;

class Painting : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VirtualDisplay::available()) return;
    WindowOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.vsync = false;
    o.title = "painter";
    if (auto why = window.open(o)) FAIL() << *why;
    VirtualDisplay::keepGraphicsDriverLoaded();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.Fonts->AddFontDefault();
    ASSERT_TRUE(painter.init());
    io.DisplaySize = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
    io.DeltaTime = 1.0f / 60;
  }
  void TearDown() override {
    if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
  }

  // Paints what `draw` adds to a black frame; its pixels, rows from the top.
  std::vector<uint8_t> paint(const std::function<void(ImDrawList&)>& draw) {
    ImGui::NewFrame();
    painter.beginFrame();
    draw(*ImGui::GetBackgroundDrawList());
    ImGui::Render();
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    painter.paint(*ImGui::GetDrawData());
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<uint8_t> rows(pixels.size());
    const size_t stride = static_cast<size_t>(kWidth) * 4;
    for (int y = 0; y < kHeight; ++y)
      std::copy_n(pixels.data() + (kHeight - 1 - y) * stride, stride, rows.data() + y * stride);
    window.swap();
    return rows;
  }
  static const uint8_t* at(const std::vector<uint8_t>& p, int x, int y) {
    return &p[(static_cast<size_t>(y) * kWidth + x) * 4];
  }

  Window window;
  InterfacePainter painter;
};

// Small shapes as the route map and the toggles have them, at fractions of a pixel, each
// painted by the painter and, beside it, by the library: the same cover along the edges, the
// corners within a few steps of the library's straight pieces.
TEST_F(Painting, ARoundedFillLooksAsTheLibrarysOwn) {
  REQUIRE_VIRTUAL_DISPLAY();
  struct Shape {
    float x, y, w, h, rounding;
  };
  const Shape shapes[] = {
      {10.3f, 10.6f, 5.5f, 5.5f, 6},     // a dot of the way: the rounding cut to fit
      {30.0f, 10.0f, 5.5f, 60.25f, 6},   // a road
      {50.7f, 12.2f, 15.4f, 15.4f, 6},   // the stop
      {80.5f, 10.5f, 22, 14, 3},         // a toggle's box
      {110.2f, 10.9f, 1.5f, 9, 6},       // thinner than two pixels: no rounding left
      {120.0f, 30.0f, 40, 24, 4.5f},     // a button of the overlay
  };
  const ImU32 colour = IM_COL32(255, 255, 255, 255);
  // The painter's in the upper half, the library's the same below.
  std::vector<uint8_t> p = paint([&](ImDrawList& list) {
    for (const Shape& s : shapes) {
      painter.addRoundedFill(list, {s.x, s.y}, {s.x + s.w, s.y + s.h}, colour, s.rounding);
      list.AddRectFilled({s.x, s.y + 120}, {s.x + s.w, s.y + s.h + 120}, colour, s.rounding);
    }
  });
  for (const Shape& s : shapes) {
    SCOPED_TRACE(testing::Message() << "the shape at " << s.x << ", " << s.y);
    double ours = 0, theirs = 0;
    int worst = 0;
    for (int y = static_cast<int>(s.y) - 2; y < s.y + s.h + 2; ++y)
      for (int x = static_cast<int>(s.x) - 2; x < s.x + s.w + 2; ++x) {
        int a = at(p, x, y)[0], b = at(p, x, y + 120)[0];
        ours += a, theirs += b;
        worst = std::max(worst, std::abs(a - b));
      }
    EXPECT_GT(ours, 0.5 * 255 * s.w * s.h);
    EXPECT_NEAR(ours / 255, theirs / 255, 0.6 + 0.02 * s.w * s.h);
    EXPECT_LE(worst, 80);
    // Along the middle of its upper edge and inside, pixel for pixel the library's.
    const int mid = static_cast<int>(s.x + s.w / 2);
    for (int y = static_cast<int>(s.y) - 1; y < s.y + s.h / 2; ++y)
      EXPECT_NEAR(at(p, mid, y)[0], at(p, mid, y + 120)[0], 3) << "row " << y;
  }
}

// Shapes painted one after another share a command; what the library draws between them, and
// over them, keeps its place in the order.
TEST_F(Painting, RoundedFillsKeepTheirPlaceAmongTheLibrarysDrawing) {
  REQUIRE_VIRTUAL_DISPLAY();
  std::vector<uint8_t> p = paint([&](ImDrawList& list) {
    list.AddRectFilled({0, 0}, {100, 40}, IM_COL32(255, 0, 0, 255));
    painter.addRoundedFill(list, {10, 10}, {30, 30}, IM_COL32(0, 255, 0, 255), 4);
    painter.addRoundedFill(list, {40, 10}, {60, 30}, IM_COL32(0, 255, 0, 255), 4);
    list.AddRectFilled({50, 0}, {55, 40}, IM_COL32(0, 0, 255, 255));
    painter.addRoundedFill(list, {52, 15}, {58, 25}, IM_COL32(255, 255, 255, 128), 2);
  });
  auto colour = [&](int x, int y) {
    const uint8_t* c = at(p, x, y);
    return std::vector<int>{c[0], c[1], c[2]};
  };
  EXPECT_EQ(colour(20, 20), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(colour(45, 20), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(colour(10, 10), (std::vector<int>{255, 0, 0}));  // outside the rounded corner
  EXPECT_EQ(colour(52, 12), (std::vector<int>{0, 0, 255}));  // the blue bar over the green
  const std::vector<int> over = colour(54, 20);               // half white over the blue
  EXPECT_NEAR(over[0], 128, 2);
  EXPECT_NEAR(over[2], 255, 2);
}

}  // namespace
