/*
 * Turns the engine's interface state into commands on ImGui's background draw list and hands the
 * finished lists to the painter. A frame is `begin`, then whatever the caller adds, then `render`;
 * `drawLoading` is a whole frame by itself. Within a frame the order of calls is the stacking
 * order, as later commands cover earlier ones. The painter and the two fonts shared by the drawing
 * methods are made in `init`, which must succeed before anything is drawn.
 */
#include "frontend/interface_renderer.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "frontend/ad_view.h"
#include "frontend/interface_painter.h"
#include "frontend/window.h"
#include "platform/engine.h"
#include "platform/font_metrics.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/ui.h"

namespace citybus {

namespace {

// The pixel sizes at which the font is rasterised; `text` picks one of the two and scales it to
// the size asked for.
constexpr float kSmallFont = 22, kLargeFont = 56;

// Latin with the Turkish letters (Latin Extended-A), Greek and Cyrillic.
const ImWchar kGlyphs[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x0370, 0x03FF, 0x0400, 0x04FF, 0};
// A few letters of each of those, which the font must draw.
constexpr const char* kFontSample = "Aa ğŞ Ωω Жж";

ImU32 rgba(const Color& c, float shade = 1, float alpha = 1) {
  auto ch = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
  return IM_COL32(ch(c.r * shade), ch(c.g * shade), ch(c.b * shade), ch(c.a * alpha));
}

}  // namespace

// The AdView receives this object while it is still being built, without fonts or painter, so
// nothing can be drawn through it until `init` has run.
InterfaceRenderer::InterfaceRenderer(Engine& engine, GlTextures& textures)
    : engine_(engine), textures_(textures), ads_(std::make_unique<AdView>(engine, *this)) {}

InterfaceRenderer::~InterfaceRenderer() {
  if (!started_) return;
  // The painter and the SDL backend go while the ImGui context they were set up with still exists;
  // the context is last.
  painter_.reset();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

// The order matters: the context comes before its fonts, and both fonts before the painter, whose
// `init` makes the font picture from what has been added by then.
bool InterfaceRenderer::init(Window& window) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the read-out's place is not worth a file in the working folder
  io.LogFilename = nullptr;
  std::string font = fontFile();
  // The interface library trusts a font file as it finds it: a damaged one would stop or
  // crash it, or draw nothing.
  std::optional<std::string> problem =
      font.empty() ? std::optional<std::string>("fontconfig finds no \"DejaVu Sans\" (package "
                                                "fonts-dejavu-core)")
                   : fontProblem(font, kFontSample);
  if (!problem) {
    // ImGui keeps the pointer to the glyph ranges until the font picture is built, so `kGlyphs`
    // must outlive this call; a local array would not do.
    small_ = io.Fonts->AddFontFromFileTTF(font.c_str(), kSmallFont, nullptr, kGlyphs);
    large_ = io.Fonts->AddFontFromFileTTF(font.c_str(), kLargeFont, nullptr, kGlyphs);
  }
  // One missing size is enough to give up both, so the two sizes always come from the same font.
  if (!small_ || !large_) {
    // `problem` is empty when the file passed the check and ImGui still could not load it, hence
    // the second wording.
    log::warning("the interface's font: " + problem.value_or(font + ": cannot be loaded") +
                 "; the built-in font stands in, and texts outside ASCII will not show");
    // Clearing destroys a size that did load, so both pointers are replaced right after it.
    io.Fonts->Clear();
    small_ = large_ = io.Fonts->AddFontDefault();
  }
  painter_ = std::make_unique<InterfacePainter>();
  // The painter is started only if the input backend was, and `started_` is true only when both
  // were.
  started_ = ImGui_ImplSDL2_InitForOpenGL(window.handle(), window.context()) && painter_->init();
  if (!started_)
    log::error("the interface cannot start: its window input or its drawing (see the log)");
  return started_;
}

void InterfaceRenderer::processEvent(const SDL_Event& event) {
  ImGui_ImplSDL2_ProcessEvent(&event);
}

// A width of zero or less means no wrapping. Centring moves the wrapped block as a whole, not each
// line: a block 120 wide in a rectangle 200 wide at x = 10 starts at 50. A block larger than its
// rectangle sticks out equally on both sides.
void InterfaceRenderer::text(const std::string& s, float x, float y, float w, float h, float size,
                             unsigned color, bool centred) {
  if (s.empty() || size <= 0) return;
  // The small font is stretched by up to a fifth, to 26.4 pixels; above that the large one is
  // scaled instead, which keeps big texts sharp.
  ImFont* font = size <= kSmallFont * 1.2f ? small_ : large_;
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  ImVec2 extent = font->CalcTextSizeA(size, w > 0 ? w : FLT_MAX, w > 0 ? w : 0, s.c_str());
  ImVec2 at{x, y};
  if (centred) at = {x + (w - extent.x) / 2, y + (h - extent.y) / 2};
  dl->AddText(font, size, at, color, s.c_str(), nullptr, w > 0 ? w : 0);
}

void InterfaceRenderer::fillRounded(float x0, float y0, float x1, float y1, unsigned color,
                                    float rounding) {
  painter_->addRoundedFill(*ImGui::GetBackgroundDrawList(), {x0, y0}, {x1, y1}, color, rounding);
}

// The backend's new frame must precede ImGui's, as it supplies the window size and the time step.
// The painter drops its old shapes before the first new one is added.
void InterfaceRenderer::begin(float width, float height, const PointerState& pointer) {
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  painter_->beginFrame();
  drawLensDirt(width, height);
  ads_->drawBanners(width, height);
  drawCanvases(engine_.service<Interface>().layout(width, height), pointer);
  drawOverlay();
  ads_->drawFullScreen(width, height);
}

// The camera's lens dirt, where it is switched on (the highest quality), over the whole scene
// and under the interface.
void InterfaceRenderer::drawLensDirt(float width, float height) {
  Camera* camera = engine_.service<RenderList>().camera();
  auto* dirt = camera ? camera->object().getComponent<LensDirt>() : nullptr;
  if (!dirt || !dirt->isLive() || dirt->texture.empty()) return;
  unsigned tex = textures_.named(dirt->texture);
  if (!tex) return;
  // The intensity goes into the alpha, so a weaker dirt fades out without turning darker.
  ImGui::GetBackgroundDrawList()->AddImage(
      reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), {0, 0}, {width, height}, {0, 0},
      {1, 1}, rgba({1, 1, 1, std::clamp(dirt->intensity, 0.0f, 1.0f)}));
}

// Elements are drawn in the order given, so a later one covers an earlier one. Within an element
// the order is image, raw image, toggle box, text.
void InterfaceRenderer::drawCanvases(std::span<const PlacedElement> placed,
                                     const PointerState& pointer) {
  Interface& ui = engine_.service<Interface>();
  const PlacedElement* hovered = ui.hit(pointer.x, pointer.y);
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  float scale = ui.scale();
  for (const PlacedElement& e : placed) {
    const SceneObject& o = *e.object;
    const ScreenRect& r = e.rect;
    float shade = 1, alpha = 1;
    auto* button = o.getComponent<Button>();
    auto* toggle = o.getComponent<Toggle>();
    bool interactable = (button && button->isLive() && button->interactable) ||
                        (toggle && toggle->isLive() && toggle->interactable);
    // Shading applies to elements with a live button or toggle: disabled ones are dimmed and
    // faded, the one under the pointer is brightened, or darkened while the pointer is held.
    if ((button && button->isLive()) || (toggle && toggle->isLive())) {
      if (!interactable) {
        shade = 0.6f;
        alpha = 0.6f;
      } else if (hovered && hovered->object.get() == &o) {
        shade = pointer.held ? 0.75f : 1.15f;
      }
    }
    if (auto* image = o.getComponent<Image>(); image && image->isLive()) {
      // A partial fill shortens the image from the right, as for a progress bar; at zero nothing
      // is drawn.
      float w = r.width * image->fillAmount();
      const GlTextures::Named* picture =
          image->sprite.empty() ? nullptr : &textures_.picture(image->sprite);
      unsigned tex = picture ? picture->id : 0;
      ImU32 c = rgba(image->color, shade, alpha);
      if (w > 0) {
        // Slicing is for a full image, since the corners of a cut one would be squeezed into the
        // shorter width.
        if (tex && image->border > 0 && image->fillAmount() >= 1) {
          drawSliced(tex, *picture, image->border, r, c, scale);
        } else if (tex && image->preserveAspect && picture->width > 0 && picture->height > 0) {
          // The smaller ratio makes the whole picture fit: 200 × 100 in a 100 × 100 square gives
          // 0.5, so it is drawn 100 × 50, 25 below the top.
          float fit = std::min(r.width / picture->width, r.height / picture->height);
          float pw = picture->width * fit, ph = picture->height * fit;
          float x = r.x + (r.width - pw) / 2, y = r.y + (r.height - ph) / 2;
          dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), {x, y},
                       {x + pw, y + ph}, {0, 0}, {1, 1}, c);
        } else if (tex) {
          // The texture is cut at the same fraction as the rectangle, so a growing fill uncovers
          // the picture instead of stretching it.
          dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), {r.x, r.y},
                       {r.x + w, r.y + r.height}, {0, 0}, {image->fillAmount(), 1}, c);
        } else {
          fillRounded(r.x, r.y, r.x + w, r.y + r.height, c, 6 * scale);
        }
      }
    }
    if (auto* raw = o.getComponent<RawImage>(); raw && raw->isLive() && raw->texture) {
      unsigned tex = textures_.of(raw->texture);
      dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), {r.x, r.y},
                   {r.x + r.width, r.y + r.height}, {0, 0}, {1, 1}, rgba(raw->color, shade, alpha));
    }
    if (toggle && toggle->isLive()) {
      // The left inset, an eighth of the side, is a tenth of the rectangle's shorter side. At 40
      // high (and wider) the box is 32, with a gap of 4 on the left, above and below.
      float side = std::min(r.height, r.width) * 0.8f;
      ImVec2 a{r.x + side * 0.125f, r.y + (r.height - side) / 2};
      ImVec2 b{a.x + side, a.y + side};
      fillRounded(a.x, a.y, b.x, b.y, rgba({0.95f, 0.95f, 0.95f, 1}, shade, alpha), 3 * scale);
      if (toggle->isOn())
        fillRounded(a.x + side * 0.2f, a.y + side * 0.2f, b.x - side * 0.2f, b.y - side * 0.2f,
                    rgba({0.15f, 0.55f, 0.2f, 1}, shade, alpha), 2 * scale);
    }
    // The shade is left at 1, so hovering does not change a text, while a disabled element's text
    // still fades with its alpha.
    if (auto* t = o.getComponent<Text>(); t && t->isLive())
      text(t->text, r.x, r.y, r.width, r.height, t->fontSize * scale, rgba(t->color, 1, alpha),
           true);
  }
}

// Nine pieces: the corners at the picture's own size (times the interface's scale, and never
// more than half the rectangle), the edges stretched along, the middle both ways.
void InterfaceRenderer::drawSliced(unsigned tex, const GlTextures::Named& picture, int border,
                                   const ScreenRect& r, unsigned color, float scale) {
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  auto id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex));
  // Capped at half the rectangle so that opposite corners do not overlap: a border of 20 at scale
  // 2 in a rectangle 60 high gives 30, not 40.
  float side = std::min({border * scale, r.width / 2, r.height / 2});
  // The border as a share of the picture, 16 of 64 pixels being 0.25. The lower bound of 1 avoids
  // dividing by zero for a picture without a size.
  float u = std::min(0.5f, float(border) / std::max(picture.width, 1));
  float v = std::min(0.5f, float(border) / std::max(picture.height, 1));
  const float xs[4] = {r.x, r.x + side, r.x + r.width - side, r.x + r.width};
  const float ys[4] = {r.y, r.y + side, r.y + r.height - side, r.y + r.height};
  const float us[4] = {0, u, 1 - u, 1}, vs[4] = {0, v, 1 - v, 1};
  // Pieces without area are skipped, such as the middle row when the corners already take up the
  // whole height.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      if (xs[col + 1] > xs[col] && ys[row + 1] > ys[row])
        dl->AddImage(id, {xs[col], ys[row]}, {xs[col + 1], ys[row + 1]}, {us[col], vs[row]},
                     {us[col + 1], vs[row + 1]}, color);
}

void InterfaceRenderer::drawOverlay() {
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  const Color ink{1, 1, 1, 1};
  for (const Overlay::Item& item : engine_.service<Overlay>().items()) {
    const ScreenRect& r = item.rect;
    switch (item.kind) {
      case Overlay::Item::Kind::Label:
        text(item.text, r.x, r.y, r.width, r.height, kSmallFont, rgba(ink), false);
        break;
      case Overlay::Item::Kind::Button:
        fillRounded(r.x, r.y, r.x + r.width, r.y + r.height, rgba({0.2f, 0.22f, 0.26f, 0.85f}), 4);
        text(item.text, r.x, r.y, r.width, r.height, kSmallFont, rgba(ink), true);
        break;
      case Overlay::Item::Kind::Texture: {
        unsigned tex = textures_.named(item.text);
        if (!tex) break;
        // Corners turned about the pivot, clockwise on the screen.
        float a = item.rotation * kDeg2Rad, c = std::cos(a), s = std::sin(a);
        // The screen's y grows downwards, so this turns clockwise: at 90 degrees a point 10 to the
        // right of the pivot lands 10 below it.
        auto turn = [&](float x, float y) {
          float dx = x - item.pivotX, dy = y - item.pivotY;
          return ImVec2{item.pivotX + dx * c - dy * s, item.pivotY + dx * s + dy * c};
        };
        // The corners go round from the top left, matching the order of ImGui's default texture
        // coordinates.
        dl->AddImageQuad(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)),
                         turn(r.x, r.y), turn(r.x + r.width, r.y),
                         turn(r.x + r.width, r.y + r.height), turn(r.x, r.y + r.height));
        break;
      }
    }
  }
}

// Starts and renders its own ImGui frame, so it must not be called between `begin` and `render`.
// Without the background picture the texts are still drawn.
void InterfaceRenderer::drawLoading(float width, float height) {
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  painter_->beginFrame();
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  if (unsigned tex = textures_.named("loading_background"))
    dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), {0, 0},
                 {width, height});
  // The shorter side is measured against the reference height and the longer against its width, so
  // 1080 × 1920 gets the same text size as 1920 × 1080.
  const float scale = std::min(std::min(width, height) / kReferenceHeight,
                               std::max(width, height) / kReferenceWidth);
  text("CITY BUS", 0, height * 0.35f, width, height * 0.15f, 56 * scale, IM_COL32_WHITE, true);
  text("Loading...", 0, height * 0.55f, width, height * 0.1f, 26 * scale,
       IM_COL32(220, 220, 230, 255), true);
  render();
}

// Closes ImGui's frame; the draw data belongs to ImGui and holds until its next frame begins, so
// it is painted at once.
void InterfaceRenderer::render() {
  ImGui::Render();
  painter_->paint(*ImGui::GetDrawData());
}

}  // namespace citybus
