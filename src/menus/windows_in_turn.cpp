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
  if (!waiting_) return;
  if (anyShown()) {
    putAwayAt_ = -1;
    return;
  }
  const double now = engine().clock().unscaledTime();
  if (putAwayAt_ < 0) putAwayAt_ = now;
  if (now - putAwayAt_ < pause) return;
  waiting_->setActive(true);
  waiting_ = {};
}

bool WindowsInTurn::anyShown() const {
  for (const Ref<SceneObject>& w : windows)
    if (w && w->activeInHierarchy()) return true;
  return false;
}

}  // namespace citybus
