/*
 * Follows the analytics component through its life: it can be reached through a static instance
 * once its object is active, stays the same one across scene loads, and is gone after its object
 * or engine is destroyed. Logged events are kept in order, up to a fixed number.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_manager.h"

using namespace citybus;

namespace {

TEST(Analytics, AbsentUntilItsObjectExistsAndGoneWithIt) {
  Engine engine;
  EXPECT_EQ(Analytics::instance(), nullptr);
  SceneObject& o = engine.world().create("Services");
  // Switched off before the component is added, to show that activation, not construction, sets
  // the instance.
  o.setActive(false);
  auto& a = o.addComponent<Analytics>();
  EXPECT_EQ(Analytics::instance(), nullptr);
  o.setActive(true);
  EXPECT_EQ(Analytics::instance(), &a);

  log::clear();
  a.logEvent("LevelNo3");
  a.logEvent("ValidSDK");
  EXPECT_EQ(a.events(), (std::vector<std::string>{"LevelNo3", "ValidSDK"}));
  EXPECT_TRUE(log::contains("analytics event: LevelNo3"));

  engine.world().destroy(o);
  engine.runFrame();
  EXPECT_EQ(Analytics::instance(), nullptr);
}

TEST(Analytics, OneInstanceOutlastsSceneLoads) {
  EngineOptions options;
  options.contentDir = CITYBUS_FIXTURE_DIR "/platform_kinds";
  {
    // The inner scope destroys the engine before the last check, which expects no instance to
    // remain.
    Engine engine(options);
    ASSERT_TRUE(engine.scenes().loadNow("Menu"));
    Analytics* first = Analytics::instance();
    ASSERT_NE(first, nullptr);
    first->logEvent("InValidSDK");

    ASSERT_TRUE(engine.scenes().loadNow("Bus"));
    EXPECT_EQ(Analytics::instance(), first);
    // The scene holds its own copy; the one that came first stays the only one.
    ASSERT_TRUE(engine.scenes().loadNow("Menu"));
    // Gives the copy from the second Menu load a frame to be removed before the count.
    engine.runFrame();
    EXPECT_EQ(Analytics::instance(), first);
    EXPECT_EQ(engine.world().findObjectsOfType<Analytics>().size(), 1u);
    EXPECT_EQ(first->events(), (std::vector<std::string>{"InValidSDK"}));
  }
  EXPECT_EQ(Analytics::instance(), nullptr);
}

TEST(Analytics, KeepsTheNewestEvents) {
  Engine engine;
  auto& a = engine.world().create("Services").addComponent<Analytics>();
  log::setEcho(log::Echo::Nothing);
  // Logs one event more than fits, numbered from 0, so "0" drops out and "1" becomes the oldest.
  for (size_t i = 0; i <= Analytics::kKeptEvents; ++i) a.logEvent(std::to_string(i));
  log::setEcho(log::Echo::Everything);
  ASSERT_EQ(a.events().size(), Analytics::kKeptEvents);
  EXPECT_EQ(a.events().front(), "1");
  EXPECT_EQ(a.events().back(), std::to_string(Analytics::kKeptEvents));
}

}  // namespace
