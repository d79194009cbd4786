/*
 * Looks the renderer up once, at creation: one added later is not noticed, and without one each
 * frame does nothing.
 */
#include "garage/car_color.h"

#include "platform/log.h"

namespace citybus {

void CarColor::onCreate() {
  carRenderer = Ref<Renderer>(getComponent<Renderer>());
  if (!carRenderer) log::warning("CarColor on \"" + object().name() + "\": it has no renderer");
}

void CarColor::onFrame() {
  if (Renderer* r = carRenderer.get())
    if (Material* m = r->material()) m->color = carColor;
}

}  // namespace citybus
