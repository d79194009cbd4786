/*
 * Looks up the input service and the key's handle once at the start, then on a frame with a press
 * clicks the button that target picks from the placed elements.
 */
#include "menus/back_key.h"

#include "platform/engine.h"
#include "platform/ui.h"

namespace citybus {

void BackKey::onStart() {
  input_ = &engine().service<Input>();
  handle_ = input_->buttonHandle(key);
}

void BackKey::onFrame() {
  if (!input_ || !input_->buttonDown(handle_)) return;
  if (Button* b = target()) b->click();
}

Button* BackKey::target() const {
  const Interface& ui = engine().service<Interface>();
  for (const Ref<Button>& b : buttons) {
    if (!b || !b->isLive()) continue;
    for (const PlacedElement& e : ui.placed()) {
      if (e.object.get() != &b->object()) continue;
      // Only the centre is tested: a button covered there is passed over, even if its edges show.
      const PlacedElement* top =
          ui.hit(e.rect.x + e.rect.width / 2, e.rect.y + e.rect.height / 2);
      if (top && top->object.get() == &b->object()) return b.get();
      break;
    }
  }
  return nullptr;
}

}  // namespace citybus
