#pragma once
// The native-ad slot: a raw image that shows the icon of a native ad of the first network,
// with a small label (`AdsText`) that marks it as an advertisement once an icon has arrived.
// When the slot starts it hands itself to the orchestrator and asks for a native ad.

#include "platform/scene.h"

namespace citybus {

class AdCalls;

class NativeAd : public Component {
 public:
  Ref<SceneObject> AdsText;

  // Run-time state: the orchestrator, found at start.
  Ref<AdCalls> _ads;

  void onStart() override;

  static void describe(TypeBuilder<NativeAd>& t) {
    t.name("NativeAd");
    t.field("AdsText", &NativeAd::AdsText);
  }
};

}  // namespace citybus
