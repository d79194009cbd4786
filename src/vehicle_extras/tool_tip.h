#pragma once
// A hint that hides itself when its scene starts, unless `m_disableOnStart` is off.

#include "platform/scene.h"

namespace citybus {

class ToolTip : public Component {
 public:
  bool m_disableOnStart = true;

  void onStart() override;

  static void describe(TypeBuilder<ToolTip>& t) {
    t.name("ToolTip");
    t.field("m_disableOnStart", &ToolTip::m_disableOnStart);
  }
};

}  // namespace citybus
