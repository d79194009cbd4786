#pragma once
// Holds the first material of its object's renderer at a set colour, every frame.

#include "platform/rendering.h"
#include "platform/scene.h"

namespace citybus {

class CarColor : public Component {
 public:
  Color carColor;

  void onCreate() override;
  void onFrame() override;

  static void describe(TypeBuilder<CarColor>& t) {
    t.name("CarColor");
    t.field("carColor", &CarColor::carColor);
  }

 private:
  // Run-time state, never read from a scene file.
  Ref<Renderer> carRenderer;
};

}  // namespace citybus
