// The menu scene of the game's content as a player meets it, pressing its buttons by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/game_configs.h"
#include "game_types/game_types.h"
#include "menus/level_menu_controller.h"
#include "menus/menu_controller.h"
#include "mission/start_point_script.h"
#include "platform/application.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "profile/database.h"
#include "profile/local_clock.h"
#include "support/banners.h"

namespace menus {
namespace {

using namespace citybus;

// Plays the game's real menu scene through its buttons and checks what shows, what is stored and
// which scene becomes active. Every test begins with openMenu() or with a helper built on it:
// openMenuPastFirstRun() goes on to the main screen, and openMissions() from there to the mission
// menu. From then on objects are addressed by their path in the scene, and press() runs a frame
// after the click so that its effects can be read at once. Services and the profile outlast a
// scene load within a test, which the tests that open the menu twice rely on.
class MenuContent : public ::testing::Test {
 protected:
  MenuContent() : engine(options()) {
    // The game's types are in the engine's table before a test loads its first scene.
    registerGameTypes(engine.types());
    log::clear();
  }
  // Static because it is called while `engine` is still being constructed.
  static EngineOptions options() {
    EngineOptions o;
    o.contentDir = CITYBUS_CONTENT_DIR;
    return o;
  }

  // Loads the menu and runs its first frame; the test stops when it does not load.
  void openMenu() {
    ASSERT_TRUE(engine.scenes().loadNow(GameConfigs::MainMenuScene));
    engine.runFrame();
  }
  // Loads the menu, passes the first-run screen and waits for the main screen.
  void openMenuPastFirstRun() {
    openMenu();
    // The first-run screen is there only while the profile counts as fresh. The condition lets a
    // test call this helper twice and meet the screen just once.
    if (shows("FirstRun/FirstScreen")) press("FirstRun/FirstScreen/Start");
    ASSERT_TRUE(waitFor("Canvas/MainScreen"));
  }
  void openMissions() {
    openMenuPastFirstRun();
    press("Canvas/MainScreen/Missions");
    ASSERT_TRUE(waitFor("Canvas/LevelMenu"));
  }

  // The tests' measure of visibility: a path for which find() returns nothing counts as not
  // showing, whether the object is hidden or absent.
  bool shows(std::string_view path) { return engine.world().find(path) != nullptr; }
  // Passes on the answer of runUntil(), so a path that has not appeared when `seconds` run out
  // gives false, and callers can assert on it.
  bool waitFor(std::string_view path, float seconds = 3) {
    return engine.runUntil([&] { return shows(path); }, seconds);
  }
  // A failed assertion returns from press() alone; the lines after the call in the test still run.
  void press(std::string_view path) {
    SceneObject* o = engine.world().find(path);
    ASSERT_NE(o, nullptr) << path << " is not shown";
    auto* b = o->getComponent<Button>();
    ASSERT_NE(b, nullptr) << path << " is no button";
    // The click names the button and no position. A test that needs to know whether something lies
    // over a button has to ask Interface::hit() instead.
    b->click();
    engine.runFrame();
  }
  // A press of Esc, on the interface laid out as a window of 1280 x 720 would.
  void escape() {
    Input& input = engine.service<Input>();
    engine.service<Interface>().layout(1280, 720);
    // Down for one frame and up for the next, so that a following escape() counts as a new press
    // and not as a key still held.
    input.setKey("escape", true);
    engine.runFrame();
    input.setKey("escape", false);
    engine.runFrame();
  }
  std::string text(std::string_view path) {
    SceneObject* o = engine.world().find(path);
    // An object that is missing or has no Text reads as "(not shown)", so a comparison fails with
    // a readable value and never dereferences null.
    return o && o->getComponent<Text>() ? o->getComponent<Text>()->text : "(not shown)";
  }
  // Needs the menu scene loaded: neither the camera nor its animator is checked for null.
  Animator& cameraAnimator() { return *engine.world().find("Main Camera")->getComponent<Animator>(); }
  // The screens showing, of the main screen, the garage and the mission menu.
  std::vector<std::string> screens() {
    // The order is fixed, so a test can compare the whole list, and an extra screen showing fails
    // it as surely as a missing one.
    std::vector<std::string> out;
    for (const char* s : {"MainScreen", "Garage", "LevelMenu"})
      if (shows(std::string("Canvas/") + s)) out.push_back(s);
    return out;
  }

  KeyValueStore& store() { return engine.service<KeyValueStore>(); }
  Database& profile() { return Database::Instance(); }

  Engine engine;
};

using Strings = std::vector<std::string>;

TEST_F(MenuContent, AFreshStartShowsTheMainScreenAfterItsDelayBehindTheFirstRunScreen) {
  openMenu();
  EXPECT_EQ(screens(), Strings{});
  // The limit of 1 s is tighter than the helper's usual 3 s, so a main screen that comes late
  // fails here.
  ASSERT_TRUE(waitFor("Canvas/MainScreen", 1));
  EXPECT_EQ(screens(), Strings{"MainScreen"});
  EXPECT_TRUE(cameraAnimator().getBool("IsMainMenuOpen"));

  auto& canvas = *engine.world().find("Canvas")->getComponent<Canvas>();
  ASSERT_TRUE(shows("FirstRun/FirstScreen"));
  EXPECT_FALSE(canvas.enabled()) << "the first run keeps the menu behind its own screen";
  // The main screen is active and press() finds its button, but the canvas above it is disabled,
  // so the click must not open the mission menu.
  press("Canvas/MainScreen/Missions");
  EXPECT_EQ(screens(), Strings{"MainScreen"}) << "nothing under a switched-off canvas is pressed";
  press("FirstRun/FirstScreen/Start");
  EXPECT_FALSE(shows("FirstRun/FirstScreen"));
  EXPECT_TRUE(canvas.enabled());

  // The next run goes straight to the menu.
  openMenu();
  EXPECT_FALSE(shows("FirstRun/FirstScreen"));
  EXPECT_TRUE(engine.world().find("Canvas")->getComponent<Canvas>()->enabled());
}

// The garage's start resets a profile of another version; the menu must not end up with its
// canvas off and no first-run screen to switch it on.
TEST_F(MenuContent, AProfileResetByTheVersionCheckStartsAgainAtTheFirstRunScreen) {
  openMenuPastFirstRun();
  // Any version other than the game's own makes the garage's start reset the profile at the next
  // load.
  profile().Version("1.0");
  // The first load performs the reset and the second starts from the profile it left. Either may
  // come up with the canvas on or with the first-run screen, but never with neither.
  for (int load = 1; load <= 2; ++load) {
    SCOPED_TRACE("load " + std::to_string(load) + " after the reset");
    openMenu();
    ASSERT_NE(profile().Version(), "1.0") << "the garage's start resets the profile";
    auto& canvas = *engine.world().find("Canvas")->getComponent<Canvas>();
    EXPECT_TRUE(canvas.enabled() || shows("FirstRun/FirstScreen"));
    if (shows("FirstRun/FirstScreen")) press("FirstRun/FirstScreen/Start");
    EXPECT_TRUE(canvas.enabled());
  }
}

TEST_F(MenuContent, TheGarageButtonSetsTheFlagsAndShowsTheGarageOnceTheCameraIsThere) {
  openMenuPastFirstRun();
  // Taken while the main screen shows, so it is the camera's place there. The way back from the
  // garage must end at exactly this position.
  Vec3 mainPose = engine.world().find("Main Camera")->transform().position();
  press("Canvas/MainScreen/Garage");
  Animator& a = cameraAnimator();
  EXPECT_TRUE(a.getBool("IsGarajOpen"));
  EXPECT_FALSE(a.getBool("IsMainMenuOpen"));
  EXPECT_FALSE(a.getBool("IsLevelOpen"));
  // The flags change with the press, but no screen shows while the camera is on its way.
  EXPECT_EQ(screens(), Strings{});
  ASSERT_TRUE(waitFor("Canvas/Garage"));
  EXPECT_EQ(screens(), Strings{"Garage"});
  EXPECT_NE(engine.world().find("Main Camera")->transform().position(), mainPose)
      << "the camera has moved to the garage";

  press("Canvas/Garage/Home");
  ASSERT_TRUE(waitFor("Canvas/MainScreen"));
  EXPECT_EQ(engine.world().find("Main Camera")->transform().position(), mainPose);
}

TEST_F(MenuContent, ALockedMissionIgnoresItsPressAndMissionOneOpensTheCity) {
  // On a fresh profile mission 1 is open and mission 2 waits for it to be won, so the two cards
  // cover both kinds of press.
  openMissions();
  EXPECT_FALSE(shows("Canvas/LevelMenu/Missions/1/Image"));
  EXPECT_TRUE(shows("Canvas/LevelMenu/Missions/2/Image"));
  EXPECT_EQ(text("Canvas/LevelMenu/Missions/2/Image/Opens"), "WIN MISSION 1");
  // Every card tells its stops, time and gold.
  EXPECT_EQ(text("Canvas/LevelMenu/Missions/1/Stops"), "3 STOPS");
  EXPECT_EQ(text("Canvas/LevelMenu/Missions/1/Gold"), "250$");
  EXPECT_NE(text("Canvas/LevelMenu/Missions/1/Time").find(':'), std::string::npos);
  press("Canvas/LevelMenu/Missions/2");
  EXPECT_FALSE(shows("Canvas/LoadingPanel"));
  EXPECT_EQ(store().getString("LoadingLevel"), "");

  press("Canvas/LevelMenu/Missions/1");
  EXPECT_TRUE(shows("Canvas/LoadingPanel"));
  EXPECT_EQ(store().getInt("Mode"), 2);
  EXPECT_EQ(store().getString("LoadingLevel"), "1");
  // The loading panel comes up at once, while the city becomes active only some frames later,
  // hence the wait.
  EXPECT_TRUE(engine.runUntil([&] { return engine.scenes().activeName() == "SEHIR GUNDUZ"; }, 5));
}

TEST_F(MenuContent, AFreeMapIsBoughtWithExactlyItsPriceAndThenOpens) {
  // Today's daily reward is paid already, so the menu's start leaves the gold as set here.
  constexpr int today = 739'000;
  // The clock is held in ticks and the reward is recorded by day number, so the day is multiplied
  // here to make both speak of the same day.
  engine.service<LocalClock>().hold(today * LocalClock::kTicksPerDay);
  profile().DailyRewardGiven(today);
  profile().addLevel("5");
  // One short of the price of 1000, so the first try to buy has to fail and leave the gold
  // untouched.
  profile().Gold(999);
  openMissions();
  press("Canvas/LevelMenu/Tabs/PageFree");
  const std::string map = "Canvas/LevelMenu/FreeMaps/FREE 1";
  EXPECT_EQ(text(map + "/fiyat"), "1000");
  EXPECT_TRUE(shows(map + "/kilit"));
  EXPECT_FALSE(shows(map + "/open_level"));
  EXPECT_TRUE(shows("Canvas/LevelMenu/FreeMaps/FREE 2/open_level"));

  // The same button does two things: while the map is not owned it opens the buying screen, and
  // after the purchase it loads the city.
  press(map);
  ASSERT_TRUE(shows("Canvas/LevelMenu/BuyingScreen"));
  EXPECT_EQ(text("Canvas/LevelMenu/BuyingScreen/Price"), "1000");
  EXPECT_EQ(text("Canvas/LevelMenu/BuyingScreen/Gold"), "999$");
  press("Canvas/LevelMenu/BuyingScreen/Buy");
  EXPECT_TRUE(shows("Canvas/LevelMenu/BuyingScreen")) << "short of gold the screen stays";
  EXPECT_EQ(profile().Gold(), 999);
  EXPECT_TRUE(shows("Canvas/NotEnoughGold")) << "and says why";
  EXPECT_EQ(text("Canvas/NotEnoughGold/Gold"), "999$");
  press("Canvas/NotEnoughGold/Close");

  // The buying screen is still open, so Buy can be pressed again. Exactly 1000 has to be enough,
  // and 1000 - 1000 leaves 0.
  profile().Gold(1000);
  press("Canvas/LevelMenu/BuyingScreen/Buy");
  EXPECT_FALSE(shows("Canvas/LevelMenu/BuyingScreen"));
  EXPECT_EQ(profile().Gold(), 0);
  EXPECT_TRUE(profile().CheckHadFreeMap("FREE 1"));
  EXPECT_FALSE(shows(map + "/kilit"));
  EXPECT_FALSE(shows(map + "/fiyat"));
  EXPECT_EQ(text("Canvas/LevelMenu/Gold"), "0$") << "the gold labels follow the purchase";

  press(map);
  EXPECT_EQ(store().getString("LoadingLevel"), "FREE 1");
  EXPECT_TRUE(engine.runUntil([&] { return engine.scenes().activeName() == "SEHIR GUNDUZ"; }, 5));
}

TEST_F(MenuContent, SoundQualityAndExitFromTheirButtons) {
  openMenuPastFirstRun();
  // The listener belongs to the engine and not to the scene, so the reference stays good when the
  // menu is loaded again below.
  AudioListener& listener = engine.service<AudioListener>();
  ASSERT_EQ(listener.volume(), 1);
  EXPECT_TRUE(shows("Canvas/MainScreen/Sound/open"));
  press("Canvas/MainScreen/Sound");
  EXPECT_EQ(listener.volume(), 0);
  EXPECT_FALSE(shows("Canvas/MainScreen/Sound/open"));
  EXPECT_TRUE(shows("Canvas/MainScreen/Sound/closed"));

  // Muted, the menu comes back with the muted icon.
  openMenuPastFirstRun();
  // The volume is still 0 from before the load, and the new scene's icon has to follow it.
  EXPECT_TRUE(shows("Canvas/MainScreen/Sound/closed"));
  press("Canvas/MainScreen/Sound");
  EXPECT_EQ(listener.volume(), 1);
  EXPECT_TRUE(shows("Canvas/MainScreen/Sound/open"));
  EXPECT_FALSE(shows("Canvas/MainScreen/Sound/closed"));

  // The options panel's button shows the sound as it is when the panel opens, and a press of
  // it switches every icon of the sound, the main screen's too.
  press("Canvas/MainScreen/Sound");
  press("Canvas/MainScreen/Options");
  press("Canvas/OptionsPanel/GeneralTab");
  EXPECT_TRUE(shows("Canvas/OptionsPanel/General/Sound/closed"));
  EXPECT_FALSE(shows("Canvas/OptionsPanel/General/Sound/open"));
  press("Canvas/OptionsPanel/General/Sound");
  EXPECT_EQ(listener.volume(), 1);
  EXPECT_TRUE(shows("Canvas/OptionsPanel/General/Sound/open"));
  EXPECT_TRUE(shows("Canvas/MainScreen/Sound/open"));
  EXPECT_FALSE(shows("Canvas/MainScreen/Sound/closed"));
  press("Canvas/OptionsPanel/Close");

  // The quality is set on the controller directly; no button is pressed for it here.
  engine.world().findObjectOfType<MenuController>()->SetQuality(5);
  EXPECT_EQ(store().getInt("QualityLevel"), 5);

  // EXIT asks first; NO leaves the game running.
  press("Canvas/MainScreen/Exit");
  EXPECT_TRUE(shows("Canvas/QuitGame/Dialog"));
  press("Canvas/QuitGame/Dialog/No");
  EXPECT_FALSE(shows("Canvas/QuitGame"));
  EXPECT_FALSE(engine.service<Application>().quitRequested());
  // NO has closed the dialog, so EXIT must be pressed again before YES can be.
  press("Canvas/MainScreen/Exit");
  press("Canvas/QuitGame/Dialog/Yes");
  EXPECT_TRUE(engine.service<Application>().quitRequested());
}

TEST_F(MenuContent, TheAboutPanelOpensTheCarKitDemo) {
  openMenuPastFirstRun();
  press("Canvas/MainScreen/About");
  ASSERT_TRUE(shows("Canvas/AboutPanel/CarKitDemo"));
  press("Canvas/AboutPanel/CarKitDemo");
  // The press has already run one frame; two more are enough for the demo to be the active scene
  // with its car in place.
  engine.runFrames(2);
  EXPECT_EQ(engine.scenes().activeName(), "CarKit Demo");
  EXPECT_TRUE(engine.world().find("PlayerCar"));
}

TEST_F(MenuContent, HomeFromAWonMissionShowsTheMainScreenWithTheClockRunning) {
  openMissions();
  press("Canvas/LevelMenu/Missions/1");
  // Becomes true once the mission's start point exists, which also means that the city has loaded.
  // Win() is called through it, so the wait must come first.
  ASSERT_TRUE(engine.runUntil([&] { return bool(StartPointScript::sp()); }, 5));
  StartPointScript::sp()->Win();
  // Winning stops the clock. It has to run again once the menu is active, and the main screen,
  // which comes after a delay, must still appear.
  ASSERT_EQ(engine.clock().timeScale(), 0);
  press("Canvas/WinPanel/Home");
  ASSERT_TRUE(engine.runUntil([&] { return engine.scenes().activeName() == "0-Menu"; }, 2));
  EXPECT_EQ(engine.clock().timeScale(), 1);
  EXPECT_TRUE(waitFor("Canvas/MainScreen"));
  EXPECT_EQ(screens(), Strings{"MainScreen"});
}

TEST_F(MenuContent, EscInAMissionOpensAndClosesThePauseAndNeverLeavesAScreenWithoutButtons) {
  openMissions();
  press("Canvas/LevelMenu/Missions/1");
  ASSERT_TRUE(engine.runUntil([&] { return bool(StartPointScript::sp()); }, 5));
  escape();
  EXPECT_TRUE(shows("Canvas/PausePanel"));
  EXPECT_EQ(engine.clock().timeScale(), 0);
  // The time scale is 0 at this point, so Esc must be answered while game time stands still.
  escape();
  EXPECT_FALSE(shows("Canvas/PausePanel"));
  EXPECT_EQ(engine.clock().timeScale(), 1);

  // The pause panel's MENU asks first; Esc answers NO, then resumes.
  press("Canvas/Pause");
  press("Canvas/PausePanel/Menu");
  EXPECT_TRUE(shows("Canvas/LeaveMission/Dialog"));
  // Each Esc takes away one layer: this one the question, the next one the pause panel, and only
  // then does the clock run again.
  escape();
  EXPECT_FALSE(shows("Canvas/LeaveMission"));
  EXPECT_TRUE(shows("Canvas/PausePanel"));
  escape();
  EXPECT_FALSE(shows("Canvas/PausePanel"));
  EXPECT_EQ(engine.clock().timeScale(), 1);

  // Under the win panel Esc does nothing: the pause button lies under its shield.
  StartPointScript::sp()->Win();
  escape();
  EXPECT_FALSE(shows("Canvas/PausePanel"));
  // This 0 was set by Win(), and an Esc under the win panel must not turn it back to 1.
  EXPECT_EQ(engine.clock().timeScale(), 0);
}

TEST_F(MenuContent, ThePausePanelRestartsTheMissionOrLeavesForTheMenuWithTheClockRunning) {
  openMissions();
  press("Canvas/LevelMenu/Missions/1");
  ASSERT_TRUE(engine.runUntil([&] { return bool(StartPointScript::sp()); }, 5));
  press("Canvas/Pause");
  ASSERT_EQ(engine.clock().timeScale(), 0);
  press("Canvas/PausePanel/Restart");
  EXPECT_TRUE(shows("Canvas/LoadingPanel"));
  EXPECT_FALSE(shows("Canvas/PausePanel"));
  // The panel came up with the press, and its disappearance marks the end of the reload. The
  // stored level must still be mission 1 and the clock must be running.
  ASSERT_TRUE(engine.runUntil([&] { return !shows("Canvas/LoadingPanel"); }, 5));
  EXPECT_EQ(store().getString("LoadingLevel"), "1");
  EXPECT_EQ(engine.clock().timeScale(), 1);

  // The scene was loaded again, so this also shows that the pause button works after a restart.
  press("Canvas/Pause");
  press("Canvas/PausePanel/Menu");
  press("Canvas/LeaveMission/Dialog/Yes");
  ASSERT_TRUE(engine.runUntil([&] { return engine.scenes().activeName() == "0-Menu"; }, 2));
  EXPECT_EQ(engine.clock().timeScale(), 1);
  EXPECT_TRUE(waitFor("Canvas/MainScreen/Missions"));
}

// Esc in the menu closes what is open, then goes back a screen, then asks to quit.
TEST_F(MenuContent, EscInTheMenuClosesPanelsGoesBackAndAsksBeforeQuitting) {
  openMenuPastFirstRun();
  // Whether the daily reward shows depends on the day and the profile. It must go first, because
  // an Esc spent on it would not reach the options panel.
  if (shows("Canvas/DailyReward")) escape();
  EXPECT_FALSE(shows("Canvas/DailyReward"));
  press("Canvas/MainScreen/Options");
  escape();
  EXPECT_FALSE(shows("Canvas/OptionsPanel"));
  press("Canvas/MainScreen/Garage");
  ASSERT_TRUE(waitFor("Canvas/Garage"));
  // No panel is open over the garage, so this Esc goes back to the main screen.
  escape();
  EXPECT_TRUE(waitFor("Canvas/MainScreen"));
  // From the main screen there is no screen to go back to, so Esc asks about quitting. The next
  // Esc counts as NO and must not request a quit.
  escape();
  EXPECT_TRUE(shows("Canvas/QuitGame/Dialog"));
  escape();
  EXPECT_FALSE(shows("Canvas/QuitGame"));
  EXPECT_FALSE(engine.service<Application>().quitRequested());
}

// Every button of the main screen answers a press at its middle, where a player presses it:
// nothing laid over it takes the press (once the moment's cover after the daily reward is
// gone: a double click's second press on the reward's card must press nothing).
TEST_F(MenuContent, EachButtonOfTheMainScreenTakesAPressAtItsMiddle) {
  openMenuPastFirstRun();
  if (shows("Canvas/DailyReward")) press("Canvas/DailyReward/Close");
  engine.runFor(1);
  Interface& ui = engine.service<Interface>();
  // The rectangles and the hits below both refer to this layout, so it must be made before either
  // is read.
  ui.layout(1280, 720);
  int buttons = 0;
  for (const PlacedElement& e : ui.placed()) {
    // Takes only the buttons that are direct children of the main screen; placed elements without
    // an object, and buttons deeper down or on other screens, are passed over.
    if (!e.object || !e.object->getComponent<Button>() ||
        e.object->parent() != engine.world().find("Canvas/MainScreen"))
      continue;
    ++buttons;
    // The middle of the rectangle: a button that begins at x = 100 and is 200 wide is tried at x =
    // 200.
    const PlacedElement* top = ui.hit(e.rect.x + e.rect.width / 2, e.rect.y + e.rect.height / 2);
    // The topmost element has to be the button itself; even a child of the button that took the
    // hit would fail.
    EXPECT_TRUE(top && top->object.get() == e.object.get())
        << e.object->name() << " is covered by " << (top ? top->object->name() : "nothing");
  }
  // If the loop matched no button, none of its checks would run and the test would pass empty. The
  // count rules that out.
  EXPECT_GE(buttons, 8);
  press("Canvas/MainScreen/About");
  EXPECT_TRUE(shows("Canvas/AboutPanel"));
}

TEST_F(MenuContent, EachButtonOfTheMissionMenuStandsForItsOwnMissionOrFreeMap) {
  openMenu();
  // After openMenu() no screen shows yet, so the search is told to include hidden objects; the
  // mission menu is one of them.
  auto& levels = *engine.world().findObjectOfType<LevelMenuController>(true);
  // One button for each entry of the game's tables: adding a mission or a map without its button
  // fails here, before the loops index them.
  ASSERT_EQ(levels.levelButtons.size(), GameConfigs::Levels.size());
  ASSERT_EQ(levels.FreeMapButtons.size(), GameConfigs::FreeMaps.size());
  // Returns a reference, so a missing button or an empty click list needs something lasting to
  // refer to. The static `none` has a null operation, which the assertions in both loops catch.
  auto firstBinding = [](const Ref<SceneObject>& button) -> const Binding& {
    static const Binding none;
    Button* b = button ? button->getComponent<Button>() : nullptr;
    return b && !b->onClick.empty() ? b->onClick.front() : none;
  };
  for (size_t i = 0; i < levels.levelButtons.size(); ++i) {
    SCOPED_TRACE("mission button " + std::to_string(i));
    const Binding& b = firstBinding(levels.levelButtons[i]);
    ASSERT_NE(b.operation, nullptr);
    EXPECT_EQ(b.operation->name, "OpenLevel");
    // Missions count from 1 and free maps from 0: the first mission button carries OpenLevel with
    // 1, the first map button FreeMapClick with 0.
    EXPECT_EQ(b.argument, Argument(static_cast<int>(i) + 1));
    EXPECT_NE(levels.levelButtons[i]->findChild("Image"), nullptr);
  }
  for (size_t i = 0; i < levels.FreeMapButtons.size(); ++i) {
    SCOPED_TRACE("free-map button " + std::to_string(i));
    const Binding& b = firstBinding(levels.FreeMapButtons[i]);
    ASSERT_NE(b.operation, nullptr);
    EXPECT_EQ(b.operation->name, "FreeMapClick");
    EXPECT_EQ(b.argument, Argument(static_cast<int>(i)));
    for (const char* child : {"open_level", "fiyat", "kilit"})
      EXPECT_NE(levels.FreeMapButtons[i]->findChild(child), nullptr) << child;
  }
}

TEST_F(MenuContent, TheAdsBannersCoverNoTextOfTheScreens) {
  openMenuPastFirstRun();
  // With the daily reward open, the list would describe that panel as well as the main screen.
  if (shows("Canvas/DailyReward")) press("Canvas/DailyReward/Close");
  EXPECT_EQ(test_support::textsUnderBanners(engine), Strings{}) << "on the main screen";
  press("Canvas/MainScreen/Missions");
  ASSERT_TRUE(waitFor("Canvas/LevelMenu"));
  EXPECT_EQ(test_support::textsUnderBanners(engine), Strings{}) << "on the missions";
  press("Canvas/LevelMenu/Tabs/PageFree");
  EXPECT_EQ(test_support::textsUnderBanners(engine), Strings{}) << "on the free maps";
  press("Canvas/LevelMenu/Back");
  ASSERT_TRUE(waitFor("Canvas/MainScreen"));
  press("Canvas/MainScreen/Garage");
  ASSERT_TRUE(waitFor("Canvas/Garage"));
  EXPECT_EQ(test_support::textsUnderBanners(engine), Strings{}) << "in the garage";
  // Moves on to a bus that is not owned yet, which brings up the Buy button, so the garage is
  // checked in its selling state too.
  press("Canvas/Garage/Next");
  ASSERT_TRUE(shows("Canvas/Garage/Buy"));
  EXPECT_EQ(test_support::textsUnderBanners(engine), Strings{}) << "on a bus for sale";
  press("Canvas/Garage/Colors");
  ASSERT_TRUE(shows("Canvas/Garage/MaterialPanel"));
  EXPECT_EQ(test_support::textsUnderBanners(engine), Strings{}) << "in the paint shop";
}

// Anchored to fractions of their parents, the screens keep their layout in any window shape.
TEST_F(MenuContent, EveryElementIsAnchoredInsideItsParentWithoutPixelOffsets) {
  openMenu();
  // Paths are collected and compared once at the end, so one run names every misplaced element.
  std::vector<std::string> faults;
  // The walk calls itself, which a lambda held in `auto` could not do by its own name;
  // std::function gives it one.
  std::function<void(const SceneObject&, const std::string&)> walk =
      [&](const SceneObject& o, const std::string& path) {
        for (size_t i = 0; i < o.childCount(); ++i) {
          const SceneObject& c = o.child(i);
          std::string at = path + "/" + c.name();
          const auto* r = c.getComponent<RectLayout>();
          // An element without a RectLayout counts as a fault, and so does one without extent:
          // anchors from 0.25 to 0.75 pass, from 0.5 to 0.5 they do not.
          bool inside = r && r->anchorMin.x >= 0 && r->anchorMin.y >= 0 && r->anchorMax.x <= 1 &&
                        r->anchorMax.y <= 1 && r->anchorMin.x < r->anchorMax.x &&
                        r->anchorMin.y < r->anchorMax.y;
          if (!inside || r->offsetMin != Vec2{} || r->offsetMax != Vec2{}) faults.push_back(at);
          // Goes down even below a faulty element, since its children are measured against it and
          // not against the screen.
          walk(c, at);
        }
      };
  // The walk starts at the children, so the two canvases are not judged themselves. Hidden screens
  // are walked like visible ones.
  for (const char* canvas : {"Canvas", "FirstRun"}) walk(*engine.world().find(canvas), canvas);
  EXPECT_EQ(faults, Strings{});
}

}  // namespace
}  // namespace menus
