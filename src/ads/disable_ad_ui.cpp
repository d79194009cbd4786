#include "ads/disable_ad_ui.h"

#include "platform/engine.h"

namespace citybus {

// A routine ends when its object is hidden, so each showing waits afresh.
void DisableAdUi::onEnable() { engine().startRoutine(*this, disableui()); }

Routine DisableAdUi::disableui() {
  co_await Seconds{kShown};
  object().setActive(false);
}

}  // namespace citybus
