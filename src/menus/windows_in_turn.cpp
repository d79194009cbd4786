#include "menus/windows_in_turn.h"

#include "ads/ad_calls.h"
#include "platform/engine.h"

namespace citybus {

// On creation rather than at start, so that the menu's first frame, drawn before its objects
// start, does not show the promotion over the first-run screen.
void WindowsInTurn::onCreate() {
  AdCalls* ads = AdCalls::instance();
  SceneObject* promotion = ads ? ads->CrossAdsParent.get() : nullptr;
  if (!promotion || !promotion->activeSelf() || !anyShown()) return;
  promotion->setActive(false);
  waiting_ = Ref<SceneObject>(promotion);
}

void WindowsInTurn::onFrame() {
  const double now = engine().clock().unscaledTime();
  if (anyShown()) {
    seenUp_ = true;
    putAwayAt_ = -1;
    showCover(false);
    return;
  }
  // Only a window a frame has shown was put away by the player: one its own start hid (the
  // first-run screen after the first run) leaves the promotion its pause, and no cover.
  if (seenUp_) {
    seenUp_ = false;
    putAwayAt_ = now;
    showCover(true);
  } else if (waiting_ && putAwayAt_ < 0) {
    putAwayAt_ = now;
  }
  if (putAwayAt_ < 0 || now - putAwayAt_ < pause) return;
  putAwayAt_ = -1;
  showCover(false);
  if (waiting_) {
    waiting_->setActive(true);
    waiting_ = {};
  }
}

void WindowsInTurn::showCover(bool shown) {
  if (cover && cover->activeSelf() != shown) cover->setActive(shown);
}

bool WindowsInTurn::anyShown() const {
  for (const Ref<SceneObject>& w : windows)
    if (w && w->activeInHierarchy()) return true;
  return false;
}

}  // namespace citybus
