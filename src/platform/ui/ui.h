#pragma once
// The interface elements as state: canvases, element rectangles, texts, images, raw images,
// buttons and toggles, and an immediate-mode overlay. A front end draws them and reports the
// player's presses; a test or the autopilot presses them the same way.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/registry.h"
#include "platform/rendering.h"
#include "platform/scene.h"

namespace citybus {

class Engine;

// Layout offsets and font sizes are given for a screen of this size and scaled to the real one.
constexpr float kReferenceWidth = 1280, kReferenceHeight = 720;

// The root of a tree of interface elements; switching it off hides them all. A canvas always
// covers the whole screen, also when it lies under another object.
class Canvas : public Behaviour {
 public:
  int sortOrder = 0;  // canvases with higher orders are drawn over lower ones

  void onEnable() override;
  void onDisable() override;

  static void describe(TypeBuilder<Canvas>& t) {
    t.name("Canvas");
    t.field("sortOrder", &Canvas::sortOrder);
  }

 private:
  friend class Interface;
};

// Where an element lies inside its parent's rectangle: anchors as fractions of the parent's
// size, offsets in pixels from the anchored lower-left and upper-right corners. Anchors 0..1
// with zero offsets fill the parent.
class RectLayout : public Component {
 public:
  Vec2 anchorMin{0, 0};
  Vec2 anchorMax{1, 1};
  Vec2 offsetMin;
  Vec2 offsetMax;

  static void describe(TypeBuilder<RectLayout>& t) {
    t.name("RectLayout");
    t.field("anchorMin", &RectLayout::anchorMin);
    t.field("anchorMax", &RectLayout::anchorMax);
    t.field("offsetMin", &RectLayout::offsetMin);
    t.field("offsetMax", &RectLayout::offsetMax);
  }
};

class Text : public Behaviour {
 public:
  std::string text;
  int fontSize = 14;
  Color color{0, 0, 0, 1};

  static void describe(TypeBuilder<Text>& t) {
    t.name("Text");
    t.field("text", &Text::text);
    t.field("fontSize", &Text::fontSize);
    t.field("color", &Text::color);
  }
};

class Image : public Behaviour {
 public:
  std::string sprite;  // name of the picture in the content
  Color color;
  // Pixels of the picture's edge drawn at their own size (scaled with the interface) at each
  // side, so that rounded corners stay sharp; the edges between them and the middle stretch.
  // 0 stretches the whole picture.
  int border = 0;
  // The picture keeps its proportions, as large as fits and centred in the element (an icon).
  bool preserveAspect = false;

  // The part of the picture shown, from 0 (nothing) to 1 (all of it).
  float fillAmount() const;
  void setFillAmount(float amount);

  static void describe(TypeBuilder<Image>& t) {
    t.name("Image");
    t.field("sprite", &Image::sprite);
    t.field("color", &Image::color);
    t.field("border", &Image::border).within(0, 1024);
    t.field("preserveAspect", &Image::preserveAspect);
    t.field("fillAmount", &Image::fillAmount_);
  }

 private:
  float fillAmount_ = 1;
};

// Shows a picture made at run time (a download, an ad's icon).
class RawImage : public Behaviour {
 public:
  Color color;

  // Run-time state: the picture, made by the code that shows it.
  std::shared_ptr<const Texture> texture;

  static void describe(TypeBuilder<RawImage>& t) {
    t.name("RawImage");
    t.field("color", &RawImage::color);
  }
};

// The rectangle of an element inside its parent's, for a screen scaled by `scale` from the
// reference resolution; an object without a layout fills its parent.
ScreenRect placeIn(const ScreenRect& parent, const RectLayout* layout, float scale);

// Binds an operation of `target` by name, as a scene file does. Nothing, with a warning, when
// the type has no such operation or it does not take `argument`.
std::optional<Binding> bindOperation(Component& target, std::string_view operation,
                                     Argument argument = {});

class Button : public Behaviour {
 public:
  bool interactable = true;
  std::vector<Binding> onClick;

  // A press of the button: runs the click bindings in order, unless the button is not
  // interactable, not live, or under a canvas that is switched off. Bindings added or removed by a click apply from the next one.
  void click();
  // Adds a click binding; false, with a warning, when it cannot be bound.
  bool addBinding(Component& target, std::string_view operation, Argument argument = {});

  static void describe(TypeBuilder<Button>& t) {
    t.name("Button");
    t.field("interactable", &Button::interactable);
    t.field("onClick", &Button::onClick);
    t.op("click", &Button::click);
  }
};

// A switch with a value. When the value changes, its bindings run: an operation that takes a
// bool receives the new value (in a scene file such a binding still names an "arg", which the
// toggle replaces), any other operation its own argument.
class Toggle : public Behaviour {
 public:
  bool interactable = true;
  std::vector<Binding> onValueChanged;

  bool isOn() const { return isOn_; }
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on) { isOn_ = on; }
  // A press of the toggle: flips the value, unless it is not interactable, not live, or under
  // a canvas that is switched off.
  void click();
  // Adds a value-changed binding; an operation taking a bool needs no argument here.
  bool addBinding(Component& target, std::string_view operation, Argument argument = {});

  static void describe(TypeBuilder<Toggle>& t) {
    t.name("Toggle");
    t.field("isOn", &Toggle::isOn_);
    t.field("interactable", &Toggle::interactable);
    t.field("onValueChanged", &Toggle::onValueChanged);
    t.op("click", &Toggle::click);
    t.op("setIsOn", &Toggle::setIsOn);
  }

 private:
  bool isOn_ = false;
};

// One element as placed on the screen.
struct PlacedElement {
  Ref<SceneObject> object;  // empty once the object is gone
  ScreenRect rect;
};

// The live canvases (`engine.service<Interface>()`), laid out for the screen: what a front end
// draws and where a press lands.
class ClickSound;

class Interface {
 public:
  // Lays out every live canvas for a screen of `width` × `height` pixels, in drawing order:
  // canvases by sort order (equal orders as they went live), within a canvas each object
  // before its children, siblings in order. Hidden objects and everything under them are left
  // out. The result stays valid until the next call.
  std::span<const PlacedElement> layout(float width, float height);
  std::span<const PlacedElement> placed() const { return placed_; }
  // The scale from the reference resolution to the screen of the last layout.
  float scale() const { return scale_; }

  // A press at screen pixel (x, y) on the last layout: the topmost element there that takes
  // presses (a picture, a button or a toggle) takes it, so a panel shields what lies under it;
  // a picture inside a button passes the press to its button.
  // When that element is a button or toggle, the scene's click sounds (ClickSound) and it is
  // clicked (which a non-interactable one ignores). The element's object hears the press (its
  // components' press hooks) and, at the
  // next `release`, the release, so that an element can act for as long as it is held.
  // Returns the element that took the press, or null.
  SceneObject* press(float x, float y);
  // The end of the press: the element that took it hears the release, wherever the pointer is
  // now. Nothing when no element is held or it has been destroyed.
  void release();
  // The element held down since its press, or null.
  SceneObject* held() const { return held_.get(); }
  // The topmost element at (x, y) that takes presses, or null; for a picture inside a button
  // or toggle, that button or toggle.
  const PlacedElement* hit(float x, float y) const;

 private:
  friend class Canvas;
  friend class ClickSound;
  void place(SceneObject& object, const ScreenRect& parent, bool top);
  void addClickSound(ClickSound& c) { clicks_.push_back(&c); }
  void removeClickSound(ClickSound& c);

  std::vector<Canvas*> canvases_;
  std::vector<Canvas*> sorted_;
  std::vector<PlacedElement> placed_;
  Ref<SceneObject> held_;
  float scale_ = 1;
  std::vector<ClickSound*> clicks_;  // live, in the order they went live
};

// The immediate-mode overlay (`engine.service<Overlay>()`): components draw labels, buttons
// and pictures into it from their overlay hooks, every frame anew; a front end draws the
// items of the last frame and reports the pointer.
class Overlay {
 public:
  struct Item {
    enum class Kind { Label, Button, Texture };
    Kind kind = Kind::Label;
    ScreenRect rect;
    std::string text;  // the label or button text, or the picture's name
    float rotation = 0;  // degrees, clockwise on screen, about the pivot
    float pivotX = 0, pivotY = 0;
  };

  explicit Overlay(Engine& engine) : engine_(engine) {}

  void label(const ScreenRect& rect, std::string_view text);
  // True in the frame after a click inside the button; the first button drawn there takes it.
  bool button(const ScreenRect& rect, std::string_view text);
  // True while the pointer is held inside the button.
  bool repeatButton(const ScreenRect& rect, std::string_view text);
  void drawTexture(const ScreenRect& rect, std::string_view texture, float rotation = 0,
                   float pivotX = 0, float pivotY = 0);

  float screenWidth() const { return screenWidth_; }
  float screenHeight() const { return screenHeight_; }
  void setScreenSize(float width, float height);

  // The front end's side: a click for the next frame, and the pointer as it is.
  void click(float x, float y);
  void setPointer(bool held, float x, float y);
  // What was drawn in the frame last run.
  std::span<const Item> items() const;

 private:
  Item& add(Item::Kind kind, const ScreenRect& rect, std::string_view text);

  Engine& engine_;
  std::vector<Item> items_;  // reused from frame to frame, so that drawing does not allocate
  size_t count_ = 0;
  uint64_t frame_ = 0;
  float screenWidth_ = 1280, screenHeight_ = 720;
  bool clickPending_ = false;
  uint64_t clickFrame_ = 0;
  float clickX_ = 0, clickY_ = 0;
  bool held_ = false;
  float pointerX_ = 0, pointerY_ = 0;
};

}  // namespace citybus
