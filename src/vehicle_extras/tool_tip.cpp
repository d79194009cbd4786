/*
 * Sets the object's active state at start, from m_disableOnStart alone.
 */
#include "vehicle_extras/tool_tip.h"

namespace citybus {

void ToolTip::onStart() { object().setActive(!m_disableOnStart); }

}  // namespace citybus
