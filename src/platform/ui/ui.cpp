#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/click_sound.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace citybus {

void Canvas::onEnable() { engine().service<Interface>().canvases_.push_back(this); }

void Canvas::onDisable() {
  auto& list = engine().service<Interface>().canvases_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it != list.end()) list.erase(it);
}

ScreenRect placeIn(const ScreenRect& parent, const RectLayout* layout, float scale) {
  if (!layout) return parent;
  // Anchors and offsets count upward from the lower edge; screen pixels count down.
  float left = parent.x + layout->anchorMin.x * parent.width + layout->offsetMin.x * scale;
  float right = parent.x + layout->anchorMax.x * parent.width + layout->offsetMax.x * scale;
  float bottom = parent.y + (1 - layout->anchorMin.y) * parent.height - layout->offsetMin.y * scale;
  float top = parent.y + (1 - layout->anchorMax.y) * parent.height - layout->offsetMax.y * scale;
  return {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

// A file may hold any number; what is shown is always a fraction.
float Image::fillAmount() const {
  return std::isnan(fillAmount_) ? 0.0f : std::clamp(fillAmount_, 0.0f, 1.0f);
}

void Image::setFillAmount(float amount) {
  fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

namespace {
const Operation* findOperation(Component& target, std::string_view operation) {
  const Operation* op = target.type().operation(operation);
  if (!op)
    log::warning("cannot bind \"" + std::string(operation) + "\": type \"" + target.type().name +
                 "\" has no such operation");
  return op;
}

std::optional<Binding> bindFound(Component& target, const Operation& op, const Argument& argument) {
  std::optional<Argument> fits = coerceArgument(op.arg, argument);
  if (!fits) {
    log::warning("cannot bind \"" + op.name + "\" of type \"" + target.type().name +
                 "\": it takes " + argKindName(op.arg));
    return std::nullopt;
  }
  return Binding{Ref<Component>(&target), &op, std::move(*fits)};
}

// A press reaches an element only while it is live (itself switched on, its object and every
// object above it active) and every canvas above it is switched on, since a canvas switched
// off hides all it holds.
bool reachable(const Behaviour& element) {
  if (!element.isLive()) return false;
  for (const SceneObject* o = &element.object(); o; o = o->parent())
    if (const Canvas* canvas = o->getComponent<Canvas>(); canvas && !canvas->enabled())
      return false;
  return true;
}

// A copy, so that a binding may change the list it was called from.
void runAll(std::vector<Binding> bindings) {
  for (const Binding& b : bindings) b.invoke();
}
}  // namespace

std::optional<Binding> bindOperation(Component& target, std::string_view operation,
                                     Argument argument) {
  const Operation* op = findOperation(target, operation);
  if (!op) return std::nullopt;
  return bindFound(target, *op, argument);
}

void Button::click() {
  if (!interactable || !reachable(*this)) return;
  runAll(onClick);
}

bool Button::addBinding(Component& target, std::string_view operation, Argument argument) {
  auto b = bindOperation(target, operation, std::move(argument));
  if (b) onClick.push_back(std::move(*b));
  return b.has_value();
}

void Toggle::setIsOn(bool on) {
  if (isOn_ == on) return;
  isOn_ = on;
  std::vector<Binding> run = onValueChanged;
  for (Binding& b : run) {
    if (b.operation && b.operation->arg == ArgKind::Bool) b.argument = on;
    b.invoke();
  }
}

void Toggle::click() {
  if (!interactable || !reachable(*this)) return;
  setIsOn(!isOn_);
}

bool Toggle::addBinding(Component& target, std::string_view operation, Argument argument) {
  const Operation* op = findOperation(target, operation);
  if (!op) return false;
  if (op->arg == ArgKind::Bool && std::holds_alternative<std::monostate>(argument))
    argument = false;  // replaced by the value at each change
  auto b = bindFound(target, *op, argument);
  if (b) onValueChanged.push_back(std::move(*b));
  return b.has_value();
}

// ---- Layout and presses ------------------------------------------------------------------

void Interface::place(SceneObject& object, const ScreenRect& parent, bool top) {
  if (!object.activeInHierarchy()) return;
  // A canvas below another is laid out in its own turn.
  if (!top && object.getComponent<Canvas>()) return;
  ScreenRect rect = placeIn(parent, object.getComponent<RectLayout>(), scale_);
  placed_.push_back({Ref<SceneObject>(&object), rect});
  for (size_t i = 0; i < object.childCount(); ++i) place(object.child(i), rect, false);
}

std::span<const PlacedElement> Interface::layout(float width, float height) {
  // By the shorter side against the reference's shorter side (and the longer against the
  // longer), so that a portrait screen keeps its texts as large as the landscape one.
  scale_ = std::min(std::min(width, height) / kReferenceHeight,
                    std::max(width, height) / kReferenceWidth);
  // Insertion into a kept list: canvases are few and the list does not allocate once grown.
  sorted_.assign(canvases_.begin(), canvases_.end());
  for (size_t i = 1; i < sorted_.size(); ++i)
    for (size_t j = i; j > 0 && sorted_[j - 1]->sortOrder > sorted_[j]->sortOrder; --j)
      std::swap(sorted_[j - 1], sorted_[j]);
  placed_.clear();
  const ScreenRect screen{0, 0, width, height};
  for (Canvas* c : sorted_) place(c->object(), screen, true);
  return placed_;
}

namespace {
bool takesPresses(const SceneObject& o) {
  for (size_t i = 0; i < o.componentCount(); ++i) {
    Component& c = o.component(i);
    if (!c.isLive()) continue;
    if (dynamic_cast<Image*>(&c) || dynamic_cast<RawImage*>(&c) || dynamic_cast<Button*>(&c) ||
        dynamic_cast<Toggle*>(&c))
      return true;
  }
  return false;
}

bool isControl(const SceneObject& o) {
  auto* b = o.getComponent<Button>();
  auto* t = o.getComponent<Toggle>();
  return (b && b->isLive()) || (t && t->isLive());
}
}  // namespace

// A picture inside a button (its icon, lock or swatch) is part of the button: a press on it is
// a press of the button, as on the rest of the button.
const PlacedElement* Interface::hit(float x, float y) const {
  for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
    if (!it->object || !it->rect.contains(x, y) || !takesPresses(*it->object)) continue;
    for (const SceneObject* o = it->object.get(); o && !o->getComponent<Canvas>();
         o = o->parent()) {
      if (!isControl(*o)) continue;
      if (o == it->object.get()) return &*it;
      for (auto up = it; up != placed_.rend(); ++up)
        if (up->object.get() == o) return &*up;
    }
    return &*it;
  }
  return nullptr;
}

SceneObject* Interface::press(float x, float y) {
  // A press that was never released (two pointers) ends before the next begins.
  release();
  const PlacedElement* top = hit(x, y);
  if (!top) return nullptr;
  SceneObject& o = *top->object;
  held_ = Ref<SceneObject>(&o);
  auto* button = o.getComponent<Button>();
  auto* toggle = o.getComponent<Toggle>();
  if ((button || toggle) && !clicks_.empty()) clicks_.back()->play();
  if (button && button->enabled()) button->click();
  else if (toggle && toggle->enabled()) toggle->click();
  // The click may have destroyed or hidden the element; only a live one hears the press.
  if (held_) o.sendPress();
  return &o;
}

void Interface::removeClickSound(ClickSound& c) { std::erase(clicks_, &c); }

void Interface::release() {
  SceneObject* o = held_.get();
  held_ = {};
  if (o) o->sendRelease();
}

// ---- Overlay ----------------------------------------------------------------------------

Overlay::Item& Overlay::add(Item::Kind kind, const ScreenRect& rect, std::string_view text) {
  uint64_t now = engine_.clock().frameCount();
  if (frame_ != now) {
    frame_ = now;
    count_ = 0;
  }
  if (count_ == items_.size()) items_.emplace_back();
  Item& item = items_[count_++];
  item.kind = kind;
  item.rect = rect;
  item.text.assign(text);
  item.rotation = 0;
  item.pivotX = item.pivotY = 0;
  return item;
}

void Overlay::label(const ScreenRect& rect, std::string_view text) {
  add(Item::Kind::Label, rect, text);
}

bool Overlay::button(const ScreenRect& rect, std::string_view text) {
  add(Item::Kind::Button, rect, text);
  if (!clickPending_ || clickFrame_ != frame_ || !rect.contains(clickX_, clickY_)) return false;
  clickPending_ = false;
  return true;
}

bool Overlay::repeatButton(const ScreenRect& rect, std::string_view text) {
  add(Item::Kind::Button, rect, text);
  return held_ && rect.contains(pointerX_, pointerY_);
}

void Overlay::drawTexture(const ScreenRect& rect, std::string_view texture, float rotation,
                          float pivotX, float pivotY) {
  Item& item = add(Item::Kind::Texture, rect, texture);
  item.rotation = rotation;
  item.pivotX = pivotX;
  item.pivotY = pivotY;
}

void Overlay::setScreenSize(float width, float height) {
  screenWidth_ = std::max(width, 0.0f);
  screenHeight_ = std::max(height, 0.0f);
}

void Overlay::click(float x, float y) {
  clickPending_ = true;
  clickFrame_ = engine_.clock().frameCount() + 1;
  clickX_ = x;
  clickY_ = y;
}

void Overlay::setPointer(bool held, float x, float y) {
  held_ = held;
  pointerX_ = x;
  pointerY_ = y;
}

std::span<const Overlay::Item> Overlay::items() const {
  if (frame_ != engine_.clock().frameCount()) return {};
  return {items_.data(), count_};
}

}  // namespace citybus
