#pragma once
// Shows its scene object only the first time it ever starts, across scene loads and runs;
// the flag lives in the store under "1Time_Class_" + UniqueId.

#include <string>

#include "platform/scene.h"

namespace citybus {

class ShowOneTime : public Component {
 public:
  std::string UniqueId;

  void onStart() override;

  static void describe(TypeBuilder<ShowOneTime>& t) {
    t.name("ShowOneTime");
    t.field("UniqueId", &ShowOneTime::UniqueId);
  }
};

}  // namespace citybus
