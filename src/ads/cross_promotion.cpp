#include "ads/cross_promotion.h"

#include "platform/log.h"

namespace citybus {

// The window is always the first: a draw from 0 up to 1, 1 left out, could give nothing else,
// so none is made.
void CrossPromotion::CallCrossPromoAd() {
  if (AdsArray.empty() || !AdsArray.front()) {
    log::warning("CrossPromotion on \"" + object().name() + "\": AdsArray holds no window");
    return;
  }
  AdsArray.front()->setActive(true);
}

}  // namespace citybus
