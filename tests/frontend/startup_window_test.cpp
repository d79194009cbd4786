// The start as a player meets it in the window: the consent screen, the splash, the menu with
// the ads; and the promotion window with the pictures a server on this machine sends.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ads/ad_calls.h"
#include "ads/cp_manager.h"
#include "frontend/front_end.h"
#include "frontend/game_window.h"
#include "frontend/virtual_display.h"
#include "platform/application.h"
#include "platform/engine.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "profile/database.h"
#include "profile/local_clock.h"
#include "support/content_dir.h"
#include "support/game_engine.h"
#include "support/loopback_server.h"

using namespace citybus;
using nlohmann::json;

namespace {

struct Rgb {
  int r, g, b;
};
Rgb at(const Texture& t, int x, int y) {
  const uint8_t* p = &t.pixels()[(static_cast<size_t>(y) * t.width() + x) * 4];
  return {p[0], p[1], p[2]};
}
bool near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) < 30 && std::abs(a.g - b.g) < 30 && std::abs(a.b - b.b) < 30;
}

class StartWindow : public GameWindow {
 protected:
  // The game from its start-up scene in a window, with `script` as the player's input.
  bool start(const std::string& script, bool agreed = false) {
    return GameWindow::start(script, [&](Engine& e) {
      if (agreed) e.service<KeyValueStore>().setInt("PolicyAgreed", 1);
    });
  }
  // Where an element was last drawn.
  ScreenRect rectOf(const std::string& path) {
    SceneObject* o = engine->world().find(path);
    for (const PlacedElement& e : engine->service<Interface>().placed())
      if (o && e.object.get() == o) return e.rect;
    ADD_FAILURE() << "\"" << path << "\" is not on the screen";
    return {};
  }
  std::string scene() { return engine->scenes().activeName(); }
  bool shows(const std::string& path) { return engine->world().find(path) != nullptr; }
  // Whether the element was drawn in the last picture.
  bool drawn(const std::string& path) {
    SceneObject* o = engine->world().find(path);
    for (const PlacedElement& e : engine->service<Interface>().placed())
      if (o && e.object.get() == o) return true;
    return false;
  }
};

TEST_F(StartWindow, TheConsentScreenAtFirstStartThenAcceptTheSplashAndTheMenu) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  ASSERT_TRUE(start(""));
  for (int i = 0; i < 40; ++i) front->frame();
  auto consent = shot();
  ASSERT_TRUE(consent);
  ScreenRect accept = rectOf("Consent/Panel/Accept");
  ScreenRect panel = rectOf("Consent/Panel");
  // The light button on the dark panel, and nothing of the game behind it yet.
  EXPECT_GT(at(*consent, accept.x + accept.width / 2, accept.y + 3).r, 180);
  EXPECT_LT(at(*consent, panel.x + panel.width / 2, panel.y + panel.height * 0.6f).r, 60);
  EXPECT_EQ(engine->world().find("Game"), nullptr);
  EXPECT_EQ(scene(), "Startup");

  click(accept);
  ASSERT_TRUE(runUntil([&] { return engine->world().find("Consent") == nullptr; }, 2))
      << "the click did not accept";
  const double accepted = engine->clock().time();
  EXPECT_EQ(engine->service<KeyValueStore>().getInt("PolicyAgreed"), 1);
  // The splash: its title where the panel was, and no panel.
  ASSERT_NE(engine->world().find("Game/Title"), nullptr);
  auto splash = shot();
  EXPECT_LT(at(*splash, accept.x + accept.width / 2, accept.y + 3).r, 100);
  ScreenRect title = rectOf("Game/Title");
  int lit = 0;
  for (int x = static_cast<int>(title.x); x < title.x + title.width; ++x)
    lit += at(*splash, x, static_cast<int>(title.y + title.height / 2)).r > 200;
  EXPECT_GT(lit, 10) << "the splash's title is drawn";
  EXPECT_EQ(scene(), "Startup");
  EXPECT_EQ(AdCalls::instance(), nullptr);
  ASSERT_TRUE(runUntil([&] { return scene() == "0-Menu"; }, 6));
  // The splash's 3 s of game time, counted from the frame that took the click.
  EXPECT_NEAR(engine->clock().time() - accepted, 3.0, 2 * kFrame);
  ASSERT_TRUE(runUntil([&] { return engine->world().find("FirstRun/FirstScreen/Start"); }, 3));
  // The ads came along: the orchestrator and its window of the maker's games, which waits
  // until the first-run screen and the daily reward are put away.
  ASSERT_NE(AdCalls::instance(), nullptr);
  EXPECT_NE(AdCalls::instance()->CrossAdsParent.get(), nullptr);
  EXPECT_EQ(engine->world().find("Ads/CrossPromo/Window/Close"), nullptr);
  EXPECT_FALSE(front->failed());
}

// The promoted games' addresses pointed at a server on this machine.
TEST_F(StartWindow, ThePromotionWindowShowsThePicturesThatCameAndOpensATrimmedAddress) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  LoopbackServer server;
  server.serve("/1.txt", "https://store.example/tram\n");
  server.serve("/1.png", pngFile(64, 48, 230, 30, 30), "image/png");
  server.serve("/2.txt", "https://store.example/coach\n");
  server.serve("/2.jpg", jpegFile(64, 48, 30, 30, 230), "image/jpeg");
  server.serve("/3.txt", "https://store.example/taxi\n");
  const std::string png = pngFile(64, 48, 30, 230, 30);
  server.serve("/3.png", png.substr(0, png.size() / 2), "image/png");
  server.start();
  json startup;
  std::ifstream(content.path("scenes/Startup.json")) >> startup;
  for (json& object : startup["objects"])
    for (json& c : object.value("components", json::array()))
      if (c["type"] == "cpManager") {
        object["components"] = json::array({{{"type", "cpManager"},
            {"linkNames", {"tram", "coach", "taxi"}},
            {"linkTextUrls", {server.url("/1.txt"), server.url("/2.txt"), server.url("/3.txt")}},
            {"linkImageUrls", {server.url("/1.png"), server.url("/2.jpg"), server.url("/3.png")}},
            {"IntersitialAdLink", server.url("/1.txt")}, {"bannerAdLink", server.url("/1.txt")}}});
        break;
      }
  content.write("scenes/Startup.json", startup.dump(1));

  ASSERT_TRUE(start("1 click FirstRun/FirstScreen/Start\n2 click Canvas/DailyReward/Close\n"
                    "3 click Ads/CrossPromo/Window/Close\n4 click Canvas/MainScreen/MoreGames\n",
                    true));
  const std::string window = "Canvas/MoreGamesWindow/Window/";
  ASSERT_TRUE(runUntil([&] { return engine->world().find(window + "Close"); }, 20))
      << "the promotion window did not open";
  ASSERT_TRUE(runUntil([&] {
    cpManager* m = cpManager::instance();
    return m && m->_links[0].CpTexture && m->_links[1].CpTexture && !m->_links[2].Link.empty();
  }, 10)) << "the downloads did not come";
  for (int i = 0; i < 4; ++i) front->frame();
  auto picture = shot();
  ASSERT_TRUE(picture);
  ScreenRect first = rectOf(window + "Game1"), second = rectOf(window + "Game2"),
             third = rectOf(window + "Game3");
  auto middle = [&](const ScreenRect& r) {
    return at(*picture, static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 3));
  };
  EXPECT_TRUE(near(middle(first), {230, 30, 30})) << "the PNG shows on the first button";
  EXPECT_TRUE(near(middle(second), {30, 30, 230})) << "the JPEG shows on the second button";
  EXPECT_FALSE(near(middle(third), {30, 230, 30})) << "the cut picture shows nothing";
  EXPECT_FALSE(engine->world().find(window + "Game3/Play"));
  EXPECT_TRUE(engine->world().find(window + "Game1/Play"));

  click(first);
  ASSERT_TRUE(runUntil([&] {
    return !engine->service<Application>().openedAddresses().empty();
  }, 2)) << "the click opened nothing";
  EXPECT_EQ(engine->service<Application>().openedAddresses(),
            std::vector<std::string>{"https://store.example/tram"});
  EXPECT_FALSE(engine->service<Application>().systemOpener()) << "no browser offline";
  EXPECT_FALSE(front->failed());
}

// The windows that come by themselves, one after the other, as a player goes through them
// with real clicks: each takes every press while it is up, and none has a button where the
// one before it had the button that put it away, so a second press there (a double click)
// does nothing; the last leaves the main screen with nothing under its button either.
TEST_F(StartWindow, EachWindowInTurnTakesThePressesAndASecondPressOnItsButtonDoesNothing) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  ASSERT_TRUE(start("", true));
  const std::string start = "FirstRun/FirstScreen/Start", daily = "Canvas/DailyReward",
                    promotion = "Ads/CrossPromo/Window";
  ASSERT_TRUE(runUntil([&] { return drawn(start); }, 10));
  const std::vector<std::string> panels = {"Canvas/FreeGold", "Canvas/OptionsPanel",
                                           "Canvas/AboutPanel", "Canvas/QuizPanel",
                                           "Canvas/QuitGame", "Canvas/MoreGamesWindow"};
  auto nothingOpened = [&] {
    for (const std::string& p : panels) EXPECT_FALSE(shows(p)) << p << " opened";
    EXPECT_TRUE(shows("Canvas/MainScreen"));
    EXPECT_FALSE(shows("Canvas/LevelMenu"));
    EXPECT_FALSE(shows("Canvas/Garage"));
  };

  ScreenRect at = rectOf(start);
  click(at);
  ASSERT_TRUE(runUntil([&] { return drawn(daily + "/Close"); }, 2));
  click(at);
  runFor(0.5f);
  EXPECT_TRUE(shows(daily)) << "the second press on START closed the daily reward";

  // Beside the window, on the part of FREE GOLD it leaves uncovered, and on the window's
  // empty part over PLAY: the daily reward takes both.
  const ScreenRect window = rectOf(daily + "/Window"), freeGold = rectOf("Canvas/MainScreen/FreeGold"),
                   play = rectOf("Canvas/MainScreen/Missions"),
                   days = rectOf(daily + "/Day3");
  ASSERT_GT(freeGold.x + freeGold.width, window.x + window.width + 4);
  const float playTop = std::max(play.y, window.y + 2);
  ASSERT_LT(playTop + 2, days.y);
  click({window.x + window.width + 2, freeGold.y,
         freeGold.x + freeGold.width - window.x - window.width - 2, freeGold.height});
  click({play.x, playTop, play.width, days.y - playTop});
  runFor(2);
  nothingOpened();
  EXPECT_TRUE(shows(daily));

  at = rectOf(daily + "/Close");
  click(at);
  ASSERT_TRUE(runUntil([&] { return drawn(promotion + "/Close"); }, 2));
  click(at);
  runFor(0.5f);
  EXPECT_TRUE(shows(promotion)) << "the second press on CLOSE closed the next window too";

  at = rectOf(promotion + "/Close");
  click(at);
  ASSERT_TRUE(runUntil([&] { return !shows(promotion); }, 2));
  front->frame();
  click(at);
  runFor(2);
  nothingOpened();
  EXPECT_FALSE(front->failed());
}

// The lit day card also puts the daily reward away, and the maker's games' buttons come where
// it lies: the window waits a moment longer than a double click, so the second press of one
// on the card opens no promoted game's page.
TEST_F(StartWindow, ADoubleClickOnTheDayCardOpensNoPromotedGame) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  ASSERT_TRUE(start("1 click FirstRun/FirstScreen/Start\n", true));
  const std::string day = "Canvas/DailyReward/Day1";
  ASSERT_TRUE(runUntil([&] { return drawn(day); }, 15));
  const ScreenRect at = rectOf(day);
  click(at);
  runFor(0.15f);
  click(at);
  ASSERT_TRUE(runUntil([&] { return drawn("Ads/CrossPromo/Window/Close"); }, 2))
      << "the maker's games did not come";
  EXPECT_EQ(engine->service<Application>().openedAddresses(), std::vector<std::string>{});
  EXPECT_TRUE(shows("Canvas/MainScreen"));
  EXPECT_FALSE(front->failed());
}

// On a later day of the cycle the lit day card lies over a main screen button: the second
// press of a double click on the card, once it has put the daily reward away, presses nothing.
TEST_F(StartWindow, ADoubleClickOnALaterDaysCardPressesNoMainScreenButton) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  struct Case {
    int day;
    const char* under;   // the main screen button under the card
    const char* opened;  // what that button opens
  };
  const Case cases[] = {
      {2, "Canvas/MainScreen/Missions", "Canvas/LevelMenu"},
      {5, "Canvas/MainScreen/FreeGold", "Canvas/FreeGold"},
  };
  constexpr int today = 739'000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    ASSERT_TRUE(GameWindow::start("", [&](Engine& e) {
      e.service<LocalClock>().hold(today * LocalClock::kTicksPerDay);
      e.service<KeyValueStore>().setInt("PolicyAgreed", 1);
      e.service<KeyValueStore>().setInt("1Time_Class_FirstScreen", 1);
      Database& profile = Database::Instance();
      profile.first(false);
      profile.DailyRewardDay(today - (c.day - 1));
      profile.DailyRewardGiven(today - 1);
    }));
    const std::string card = "Canvas/DailyReward/Day" + std::to_string(c.day);
    ASSERT_TRUE(runUntil([&] { return drawn(card) && drawn(c.under); }, 15));
    runFor(0.5f);
    const ScreenRect a = rectOf(card), b = rectOf(c.under);
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const ScreenRect both{x0, y0, std::min(a.x + a.width, b.x + b.width) - x0,
                          std::min(a.y + a.height, b.y + b.height) - y0};
    ASSERT_GT(both.width, 4);
    ASSERT_GT(both.height, 4);
    click(both);
    runFor(0.15f);
    click(both);
    runFor(2);
    EXPECT_FALSE(shows("Canvas/DailyReward"));
    EXPECT_FALSE(shows(c.opened)) << "the second press went on to " << c.under;
    EXPECT_TRUE(shows("Ads/CrossPromo/Window")) << "the maker's games did not come";
    front.reset();
    engine.reset();
  }
}

// The quiz, the options and about panels, a free map's buying screen and the not-enough-gold
// panel in its place take every press while they are up: one on the part of a button beside
// them that they leave uncovered presses nothing.
TEST_F(StartWindow, APanelThatIsUpTakesThePressesBesideIt) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  struct Case {
    const char* panel;
    const char* beside;  // a button that reaches out beside the panel
    const char* opened;  // what that button would open
    const char* open;    // the main screen's button that opens the panel, or none for a free
                         // map's card
    bool buy;            // for a free map's card: BUY pressed too
  };
  const Case cases[] = {
      {"Canvas/QuizPanel", "Canvas/MainScreen/Exit", "Canvas/QuitGame", "Quiz", false},
      {"Canvas/OptionsPanel", "Canvas/MainScreen/FreeGold", "Canvas/FreeGold", "Options", false},
      {"Canvas/AboutPanel", "Canvas/MainScreen/FreeGold", "Canvas/FreeGold", "About", false},
      {"Canvas/LevelMenu/BuyingScreen", "Canvas/LevelMenu/Back", "Canvas/MainScreen", nullptr,
       false},
      {"Canvas/NotEnoughGold", "Canvas/LevelMenu/Back", "Canvas/MainScreen", nullptr, true},
  };
  const std::string intoTheMenu = "1 click FirstRun/FirstScreen/Start\n"
                                  "2 click Canvas/DailyReward/Close\n"
                                  "3 click Ads/CrossPromo/Window/Close\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    ASSERT_TRUE(GameWindow::start(
        intoTheMenu + (c.open ? "4 click Canvas/MainScreen/" + std::string(c.open) + "\n"
                              : "4 click Canvas/MainScreen/Missions\n"
                                "5 click Canvas/LevelMenu/Tabs/PageFree\n"),
        [](Engine& e) {
          e.service<KeyValueStore>().setInt("PolicyAgreed", 1);
          Database::Instance().addLevel("5");  // the first free map for sale
          Database::Instance().Gold(500);      // short of its price
        }));
    if (!c.open) {
      const std::string card = "Canvas/LevelMenu/FreeMaps/FREE 1";
      ASSERT_TRUE(runUntil([&] { return drawn(card); }, 20));
      click(rectOf(card));
      if (c.buy) {
        ASSERT_TRUE(runUntil([&] { return drawn("Canvas/LevelMenu/BuyingScreen/Buy"); }, 2));
        click(rectOf("Canvas/LevelMenu/BuyingScreen/Buy"));
      }
    }
    ASSERT_TRUE(runUntil([&] { return drawn(c.panel); }, 20)) << "it did not come";
    runFor(1);
    const ScreenRect panel = rectOf(c.panel + std::string("/Window")), button = rectOf(c.beside);
    // The middle of the button's part beside the panel, left or right of it.
    ScreenRect part = button;
    if (button.x < panel.x) {
      part.width = std::min(button.x + button.width, panel.x) - button.x;
    } else {
      part.x = std::max(button.x, panel.x + panel.width);
      part.width = button.x + button.width - part.x;
    }
    ASSERT_GT(part.width, 4) << "the button lies under the panel";
    click(part);
    runFor(2);
    EXPECT_TRUE(shows(c.panel));
    EXPECT_FALSE(shows(c.opened)) << "the press beside the panel went through";
    front.reset();
    engine.reset();
  }
}

// Esc puts away the window on top, the maker's games' over the menu too, and only that.
TEST_F(StartWindow, EscClosesTheWindowOnTopOnly) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  ASSERT_TRUE(start("1 click FirstRun/FirstScreen/Start\n2 click Canvas/DailyReward/Close\n", true));
  const std::string promotion = "Ads/CrossPromo/Window";
  ASSERT_TRUE(runUntil([&] { return drawn(promotion + "/Close"); }, 15));
  press("key Escape");
  ASSERT_TRUE(runUntil([&] { return !shows(promotion); }, 2)) << "Esc left the window up";
  runFor(0.5f);
  EXPECT_FALSE(shows("Canvas/QuitGame")) << "the same Esc went on to the main screen";

  const std::string moreGames = "Canvas/MoreGamesWindow";
  click(rectOf("Canvas/MainScreen/MoreGames"));
  ASSERT_TRUE(runUntil([&] { return drawn(moreGames + "/Window/Close"); }, 2));
  press("key Escape");
  ASSERT_TRUE(runUntil([&] { return !shows(moreGames); }, 2)) << "Esc left MORE GAMES up";
  runFor(0.5f);
  EXPECT_FALSE(shows("Canvas/QuitGame"));
  press("key Escape");
  EXPECT_TRUE(runUntil([&] { return shows("Canvas/QuitGame"); }, 2));
  EXPECT_FALSE(front->failed());
}

}  // namespace
