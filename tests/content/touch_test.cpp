// The touch controls of a real city: shown on a touch screen only; there a finger (or the
// mouse) on the throttle, the brake or an arrow writes the input axes the keyboard writes, and
// the bus drives on them.

#include "content/content.h"
#include "mission/touch_driving.h"
#include "platform/input.h"
#include "platform/vehicle.h"

namespace content {
namespace {

class Touching : public Content {
 protected:
  // The centre of a shown element on a 1280 x 720 screen.
  std::pair<float, float> centreOf(SceneObject* o) {
    for (const PlacedElement& e : engine.service<Interface>().layout(1280, 720))
      if (e.object.get() == o) return {e.rect.x + e.rect.width / 2, e.rect.y + e.rect.height / 2};
    ADD_FAILURE() << "not laid out";
    return {-1, -1};
  }
  void touch(std::vector<SceneObject*> held) {
    std::vector<Touch> touches;
    int id = 1;
    for (SceneObject* o : held) {
      auto [x, y] = centreOf(o);
      touches.push_back({id++, x, y, Touch::Phase::Stationary});
    }
    input.setTouches(touches);
  }
  Input& input = engine.service<Input>();
};

TEST_F(Touching, ShowOnlyOnceTheScreenTakesFingers) {
  play("1", "SEHIR GUNDUZ");
  auto* controls = engine.world().findObjectOfType<TouchDriving>();
  ASSERT_NE(controls, nullptr);
  const std::vector<SceneObject*> all = {controls->left.get(), controls->right.get(),
                                         controls->brake.get(), controls->throttle.get()};
  for (SceneObject* o : all) EXPECT_FALSE(o->activeInHierarchy()) << o->name();
  input.setTouchScreen(true);
  engine.runFor(0.06f);  // a frame may hold no physics step
  for (SceneObject* o : all) EXPECT_TRUE(o->activeInHierarchy()) << o->name();
}

TEST_F(Touching, ThePedalsAndArrowsWriteTheKeyboardsAxesAndDriveTheBus) {
  input.setTouchScreen(true);
  StartPointScript& route = play("1", "SEHIR GUNDUZ");
  auto* controls = engine.world().findObjectOfType<TouchDriving>();
  ASSERT_NE(controls, nullptr);
  auto* vc = route.bus->getComponent<VehicleController>();
  struct Case {
    const char* what;
    std::vector<SceneObject*> held;
    float vertical, horizontal;
  };
  const Case cases[] = {
      {"throttle", {controls->throttle.get()}, 1, 0},
      {"throttle and left", {controls->throttle.get(), controls->left.get()}, 1, -1},
      {"brake and right", {controls->brake.get(), controls->right.get()}, -1, 1},
      {"both arrows", {controls->left.get(), controls->right.get()}, 0, 0},
      {"nothing", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    touch(c.held);
    engine.runFor(0.06f);  // a frame may hold no physics step
    EXPECT_EQ(input.axis("Vertical"), c.vertical);
    EXPECT_EQ(input.axis("Horizontal"), c.horizontal);
  }
  // The keyboard's own value stays under the touch, and comes back when the finger lifts.
  input.setAxis("Horizontal", 1);
  touch({controls->left.get()});
  engine.runFor(0.06f);  // a frame may hold no physics step
  EXPECT_EQ(input.axis("Horizontal"), 0);
  touch({});
  input.setAxis("Horizontal", 1);
  engine.runFor(0.06f);  // a frame may hold no physics step
  EXPECT_EQ(input.axis("Horizontal"), 1);
  input.setAxis("Horizontal", 0);

  float from = route.bus->transform().position().z;
  touch({controls->throttle.get()});
  engine.runFor(3);
  EXPECT_GT(vc->speed(), 2) << "the throttle pedal does not drive the bus";
  EXPECT_GT(std::abs(route.bus->transform().position().z - from), 2);
  touch({controls->brake.get()});
  EXPECT_TRUE(engine.runUntil([&] { return std::abs(vc->speed()) < 0.05f; }, 10));
}

}  // namespace
}  // namespace content
