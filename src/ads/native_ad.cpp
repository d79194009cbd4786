/*
 * Hands its object to `AdCalls` before making the request, so `RawImg` is already set when the
 * request runs.
 */
#include "ads/native_ad.h"

#include "ads/ad_calls.h"
#include "platform/log.h"

namespace citybus {

void NativeAd::onStart() {
  _ads = Ref<AdCalls>(AdCalls::instance());
  if (!_ads) {
    log::info("NativeAd on \"" + object().name() + "\": no ad orchestrator, so no native ad");
    return;
  }
  _ads->RawImg = Ref<SceneObject>(&object());
  _ads->RequestNativeAd();
}

}  // namespace citybus
