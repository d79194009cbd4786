#pragma once
// Draws the interface with Dear ImGui: every live canvas in sort order, its elements where
// their layouts place them on the window, then the overlay's items of the frame. Texts come
// in a Unicode font found through fontconfig, so Turkish letters show.

#include <memory>
#include <span>
#include <string>

#include "frontend/gl_textures.h"

struct ImFont;
union SDL_Event;

namespace citybus {

class AdView;
class InterfacePainter;
class Engine;
class Window;
struct PlacedElement;
struct ScreenRect;

// Where the pointer is and whether it is held, for the hover and pressed looks.
struct PointerState {
  float x = -1, y = -1;
  bool held = false;
};

class InterfaceRenderer {
 public:
  InterfaceRenderer(Engine& engine, GlTextures& textures);
  ~InterfaceRenderer();
  InterfaceRenderer(const InterfaceRenderer&) = delete;
  InterfaceRenderer& operator=(const InterfaceRenderer&) = delete;

  bool init(Window& window);
  void processEvent(const SDL_Event& event);
  // Lays the interface out for a window of `width` × `height` (pointer coordinates) and starts
  // ImGui's frame; anything ImGui may add (a read-out) goes between this and `render`.
  void begin(float width, float height, const PointerState& pointer);
  void render();
  // A text in the interface's font, centred in its rectangle or from its corner.
  void drawText(const std::string& s, float x, float y, float w, float h, float size,
                unsigned color, bool centred) {
    text(s, x, y, w, h, size, color, centred);
  }
  // A filled rectangle with rounded corners, in its place among what is drawn so far.
  void fillRounded(float x0, float y0, float x1, float y1, unsigned color, float rounding);
  // What the ad networks show, drawn with the interface.
  AdView& ads() { return *ads_; }
  // A whole frame of the loading picture with the game's name, before any scene is drawn.
  void drawLoading(float width, float height);

 private:
  void drawCanvases(std::span<const PlacedElement> placed, const PointerState& pointer);
  void drawSliced(unsigned tex, const GlTextures::Named& picture, int border, const ScreenRect& r,
                  unsigned color, float scale);
  void drawLensDirt(float width, float height);
  void drawOverlay();
  void text(const std::string& s, float x, float y, float w, float h, float size, unsigned color,
            bool centred);

  Engine& engine_;
  GlTextures& textures_;
  std::unique_ptr<AdView> ads_;
  std::unique_ptr<InterfacePainter> painter_;
  bool started_ = false;
  ImFont* small_ = nullptr;
  ImFont* large_ = nullptr;
};

}  // namespace citybus
