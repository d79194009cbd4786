#pragma once
// Opens a promotion window: `CallCrossPromoAd` shows the first of `AdsArray`.

#include <vector>

#include "platform/scene.h"

namespace citybus {

class CrossPromotion : public Component {
 public:
  std::vector<Ref<SceneObject>> AdsArray;

  void CallCrossPromoAd();

  static void describe(TypeBuilder<CrossPromotion>& t) {
    t.name("CrossPromotion");
    t.field("AdsArray", &CrossPromotion::AdsArray);
    t.op("CallCrossPromoAd", &CrossPromotion::CallCrossPromoAd);
  }
};

}  // namespace citybus
