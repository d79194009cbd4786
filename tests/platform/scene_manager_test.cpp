/*
 * Checks how the engine swaps scenes, using small JSON scenes that the fixture writes before it
 * builds the engine. A load asked for by index or name takes effect in a later frame, while
 * loadNow has switched scenes by the time it returns. The tests therefore look at the world before
 * and after runFrame, and read failures back through the load handle, the log and the content
 * loader.
 */
#include <gtest/gtest.h>

#include "support/content_dir.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_file.h"
#include "platform/scene_manager.h"

using namespace citybus;

namespace {

// Global because the engine builds Marker components from the scene files, so the tests hold no
// pointer to them. The fixture resets it for each test.
int destroyed = 0;

struct Marker : Component {
  void onDestroy() override { ++destroyed; }
  static void describe(TypeBuilder<Marker>& t) { t.name("Marker"); }
};

struct Starter : Component {
  // Not reset by the fixture: another test that starts Starters has to compare with the count it
  // found.
  static inline int starts = 0;
  void onStart() override { ++starts; }
  static void describe(TypeBuilder<Starter>& t) { t.name("Starter"); }
};

class Scenes : public ::testing::Test {
 protected:
  Scenes() {
    destroyed = 0;
    // The order here is the build position: Start is 0, Menu 1 and City 2. The loads by number and
    // the activeIndex checks depend on it.
    content.write("build.json", R"({"scenes": ["Start", "Menu", "City"]})");
    content.scene("Start", R"({"objects": [{"name": "Splash", "components": [{"type": "Marker"}]}]})");
    content.scene("Menu", R"({"objects": [{"name": "Menu", "components": [{"type": "Marker"}]},
                                          {"name": "Canvas"}]})");
    content.scene("City", R"({"objects": [{"name": "Road"}]})");
    EngineOptions o;
    o.contentDir = content.path();
    engine = std::make_unique<Engine>(o);
    // A component type must be registered before a scene that names it is loaded, since an unknown
    // type fails the whole load.
    engine->types().add<Marker>();
  }
  World& world() { return engine->world(); }

  ContentDir content;
  // Declared after content, so the engine is destroyed first, while its content directory object
  // still exists.
  std::unique_ptr<Engine> engine;
};

TEST_F(Scenes, ALoadKeepsOnlyTheObjectsMarkedToSurvive) {
  ASSERT_TRUE(engine->scenes().loadNow("Start"));
  SceneObject& ads = world().create("Ads");
  world().keepAcrossLoads(ads);
  Ref<SceneObject> splash(world().find("Splash"));

  engine->scenes().load(1);
  EXPECT_TRUE(splash);  // not before the end of the frame
  engine->runFrame();
  EXPECT_FALSE(splash);
  // Only Start's Marker is gone; the Marker that came with Menu is alive and not counted.
  EXPECT_EQ(destroyed, 1);
  EXPECT_NE(world().find("Ads"), nullptr);
  EXPECT_NE(world().find("Menu"), nullptr);
  EXPECT_EQ(engine->scenes().activeName(), "Menu");
  EXPECT_EQ(engine->scenes().activeIndex(), 1);
  // Three roots: the kept Ads plus Menu and Canvas from the new scene.
  EXPECT_EQ(world().rootCount(), 3u);
}

TEST_F(Scenes, BackgroundLoadHoldsBelowOneUntilActivationIsAllowed) {
  ASSERT_TRUE(engine->scenes().loadNow("Menu"));
  auto load = engine->scenes().loadAsync("City");
  load->setAllowActivation(false);
  engine->runFrames(5);
  EXPECT_GT(load->progress(), 0.0f);
  EXPECT_LT(load->progress(), 1.0f);
  EXPECT_FALSE(load->isDone());
  EXPECT_NE(world().find("Menu"), nullptr);

  load->setAllowActivation(true);
  engine->runFrame();
  EXPECT_TRUE(load->isDone());
  EXPECT_EQ(load->progress(), 1.0f);
  EXPECT_EQ(world().find("Menu"), nullptr);
  EXPECT_NE(world().find("Road"), nullptr);
  EXPECT_EQ(engine->scenes().activeIndex(), 2);
}

TEST_F(Scenes, AFailedLoadKeepsTheCurrentSceneAndIsRecordedAsAValue) {
  // Replaces the good City after the engine was built, which still counts because the scene file
  // is read when the load runs.
  content.scene("City", R"({"objects": [{"name": "Road", "components": [{"type": "Nope"}]}]})");
  ASSERT_TRUE(engine->scenes().loadNow("Menu"));
  log::clear();
  auto load = engine->scenes().loadAsync("City");
  engine->runFrames(3);
  EXPECT_TRUE(load->failed());
  EXPECT_FALSE(load->isDone());
  EXPECT_LT(load->progress(), 1.0f);
  EXPECT_NE(world().find("Menu"), nullptr);
  EXPECT_TRUE(log::contains("City.json:/objects/0/components/0/type"));

  // The fault itself, not its log line, reaches whoever asks: the load and the content loader.
  ASSERT_TRUE(load->failure().has_value());
  EXPECT_EQ(load->failure()->heading, "scene \"City\" failed to load");
  ASSERT_EQ(load->failure()->faults.size(), 1u);
  EXPECT_EQ(load->failure()->faults[0].file, content.path("scenes/City.json"));
  EXPECT_EQ(load->failure()->faults[0].pointer, "/objects/0/components/0/type");
  EXPECT_NE(load->failure()->faults[0].message.find("Nope"), std::string::npos);

  // Later failures are the latest; the first stays the run's.
  log::error("an unrelated error");
  // The valid positions are 0 to 2, so this request fails without naming a file, and its line()
  // below is the heading alone.
  engine->scenes().load(7);
  engine->runFrame();
  EXPECT_TRUE(log::contains("no scene at build position 7"));
  const ContentLoader& loader = engine->content();
  ASSERT_TRUE(loader.firstFailure().has_value());
  EXPECT_EQ(loader.firstFailure()->faults[0].pointer, "/objects/0/components/0/type");
  EXPECT_EQ(loader.firstFailure()->line(),
            "scene \"City\" failed to load: " + content.path("scenes/City.json") +
                ":/objects/0/components/0/type: " + loader.firstFailure()->faults[0].message);
  ASSERT_TRUE(loader.lastFailure().has_value());
  EXPECT_EQ(loader.lastFailure()->line(), "no scene at build position 7");
}

TEST_F(Scenes, NewSceneObjectsStartAtTheNextFrame) {
  engine->types().add<Starter>();
  content.scene("City", R"({"objects": [{"name": "Road", "components": [{"type": "Starter"}]}]})");
  engine->scenes().load("City");
  engine->runFrame();
  // The first frame only brings the new scene in, so onStart has to wait for the second.
  EXPECT_EQ(Starter::starts, 0);
  engine->runFrame();
  EXPECT_EQ(Starter::starts, 1);
}

}  // namespace
