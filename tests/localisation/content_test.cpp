// The game's own content: the language table is clean, every scene with texts comes up in the
// stored language and switches from the options panel, and a city's pause panel stops and
// starts the clock without ever starting it under a win.

#include <nlohmann/json.hpp>

#include "ads/ad_requests.h"
#include "content/content.h"
#include "profile/database.h"
#include "support/citybus_process.h"
#include "support/temp_dir.h"

namespace content {
namespace {

// Drives real scenes by their buttons. Every press goes through a path in the scene, so renaming
// an object in the content breaks these tests as surely as a code change does.
class ContentLanguages : public Content {
 protected:
  // Presses a button and runs the frame after it.
  void step(const std::string& path) {
    // The press comes before the frame, so whatever the press leaves for the next frame to do,
    // such as stopping the clock on a pause, has happened when step returns.
    press(path);
    engine.runFrame();
  }
  bool waitFor(const std::string& path) {
    // The condition is tried again as frames run, up to a limit of 3, and false comes back if the
    // object never appears.
    return engine.runUntil([&] { return engine.world().find(path) != nullptr; }, 3);
  }
  // A text shown or hidden, by its path from a root.
  Text& text(const std::string& root, const std::string& path) {
    // Only the root is looked up in the world, which answers null for a hidden object such as the
    // closed pause panel. The rest of the path goes through findChild, which reaches hidden
    // children too.
    SceneObject* r = engine.world().find(root);
    SceneObject* o = r ? r->findChild(path) : nullptr;
    // Throwing lets the helper return a plain reference. A wrong path then fails the test with its
    // name instead of crashing on a null pointer.
    if (!o || !o->getComponent<Text>()) throw std::runtime_error(root + "/" + path + " holds no text");
    return *o->getComponent<Text>();
  }
};

TEST(ContentLanguageTable, TheCheckerFindsNothingInAnyLanguage) {
  TempDir scratch;
  Outcome run = runCitybus(scratch.path(), {"lang", "check", "--json"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["languages"], nlohmann::json::parse("[1, 2, 3, 4, 5]"));
  EXPECT_EQ(report["scenes"], 6);
  EXPECT_GT(report["texts"].get<int>(), 200);
  EXPECT_TRUE(report["findings"].empty()) << report["findings"].dump(1);
}

TEST_F(ContentLanguages, TheMenuComesUpInTheStoredLanguageAndTheOptionsPanelSwitchesIt) {
  Database::Instance().Lang(1);
  open(std::string(GameConfigs::MainMenuScene));
  engine.runFrame();
  // The reference is held across both language switches below, so the checks also need the same
  // Text component to be rewritten in place.
  Text& play = text("Canvas", "MainScreen/Missions/Label");
  EXPECT_EQ(play.text, "OYNA");
  // Whole-number arithmetic drops the fraction: 22 * 95 / 100 is 2090 / 100, so 20 and not 21. At
  // 90 % the same text gets 19.
  EXPECT_EQ(play.fontSize, 22 * 95 / 100);
  EXPECT_EQ(text("Canvas", "Garage/Acceleration/Label").text, "HIZLANMA") << "hidden texts too";

  // The first-run screen may or may not be up, depending on the profile. It is dismissed if
  // present, and the wait below covers both ways to the main screen.
  if (engine.world().find("FirstRun/FirstScreen")) step("FirstRun/FirstScreen/Start");
  ASSERT_TRUE(waitFor("Canvas/MainScreen"));
  step("Canvas/MainScreen/Options");
  step("Canvas/OptionsPanel/LanguageTab");
  step("Canvas/OptionsPanel/Languages/Lang5");
  EXPECT_EQ(play.text, "ИГРАТЬ");
  EXPECT_EQ(play.fontSize, 22 * 90 / 100);
  EXPECT_EQ(text("Canvas", "OptionsPanel/Languages/Lang1/Label").text, "Türkçe")
      << "each language's button reads in its own language";
  EXPECT_EQ(Database::Instance().Lang(), 5);
  step("Canvas/OptionsPanel/Languages/Lang0");
  EXPECT_EQ(play.text, "PLAY");
  EXPECT_EQ(play.fontSize, 22);
  EXPECT_EQ(text("Canvas", "OptionsPanel/Title").text, "OPTIONS");
  EXPECT_EQ(Database::Instance().Lang(), 0);
}

TEST_F(ContentLanguages, EveryCityComesUpInTheStoredLanguage) {
  // Stored once for all cities: each scene picks the language up when it starts, so this must come
  // before the first open.
  Database::Instance().Lang(2);
  for (const std::string& city : cityScenes()) {
    SCOPED_TRACE(city);
    open(city);
    engine.runFrame();
    EXPECT_EQ(text("Canvas", "WinPanel/NewLevel/Next/Label").text, "WEITER");
    EXPECT_EQ(text("Canvas", "PausePanel/Title").text, "PAUSIERT");
    EXPECT_EQ(text("Canvas", "WinPanel/Title").fontSize, 36 * 90 / 100);
  }
}

TEST_F(ContentLanguages, PauseAsksForAnInterstitialAndStopsTheClockUntilResumed) {
  StartPointScript& route = play("1", "SEHIR GUNDUZ");
  RecordingAds ads(engine);
  step("Canvas/Pause");
  EXPECT_EQ(ads.requests, std::vector<std::string>{"NetA_NetB"});
  EXPECT_EQ(engine.clock().timeScale(), 0);
  // Taken after the pause, so the two checks below compare with the very moment the clock stopped.
  float left = route.getRemainingTime();
  engine.runFor(2);
  EXPECT_FLOAT_EQ(route.getRemainingTime(), left) << "the deadline waits while paused";
  step("Canvas/PausePanel/Resume");
  EXPECT_EQ(engine.world().find("Canvas/PausePanel"), nullptr);
  EXPECT_EQ(engine.clock().timeScale(), 1);
  engine.runFor(1);
  EXPECT_LT(route.getRemainingTime(), left);
}

// The pause and resume come first because resuming sets the scale to 1. The win must then bring it
// to 0, and the time run afterwards gives a leftover writer the chance to start it again.
TEST_F(ContentLanguages, AfterAWinTheTimeScaleStaysZero) {
  StartPointScript& route = play("1", "SEHIR GUNDUZ");
  step("Canvas/Pause");
  step("Canvas/PausePanel/Resume");
  route.Win();
  engine.runFor(2);
  EXPECT_EQ(engine.clock().timeScale(), 0);
  EXPECT_TRUE(engine.world().find("Canvas/WinPanel"));
}

}  // namespace
}  // namespace content
