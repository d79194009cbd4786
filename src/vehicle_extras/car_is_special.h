#pragma once
// Marks a bus template as special: the garage shows it but never sells it for gold (it comes
// as a reward). Its presence is all it says.

#include "platform/registry.h"
#include "platform/scene.h"

namespace citybus {

class CarIsSpecial : public Component {
 public:
  static void describe(TypeBuilder<CarIsSpecial>& t) { t.name("CarIsSpecial"); }
};

}  // namespace citybus
