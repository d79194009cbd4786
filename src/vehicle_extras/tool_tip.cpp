#include "vehicle_extras/tool_tip.h"

namespace citybus {

void ToolTip::onStart() { object().setActive(!m_disableOnStart); }

void ToolTip::describe(TypeBuilder<ToolTip>& t) {
  t.name("ToolTip");
  t.field("m_disableOnStart", &ToolTip::m_disableOnStart);
}

}  // namespace citybus
