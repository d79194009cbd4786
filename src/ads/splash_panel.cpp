#include "ads/splash_panel.h"

#include "platform/engine.h"
#include "platform/scene_manager.h"

namespace citybus {

void SplashPanel::onStart() { engine().startRoutine(*this, changeScene()); }

Routine SplashPanel::changeScene() {
  co_await Seconds{kHold};
  engine().scenes().load(1);
}

void SplashPanel::describe(TypeBuilder<SplashPanel>& t) { t.name("SplashPanel"); }

}  // namespace citybus
