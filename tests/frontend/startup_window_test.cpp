// The start as a player meets it in the window: the consent screen, the splash, the menu with
// the ads; and the promotion window with the pictures a server on this machine sends.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "ads/ad_calls.h"
#include "ads/cp_manager.h"
#include "frontend/front_end.h"
#include "frontend/virtual_display.h"
#include "platform/application.h"
#include "platform/engine.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "support/content_dir.h"
#include "support/game_engine.h"
#include "support/loopback_server.h"

using namespace citybus;
using nlohmann::json;

namespace {

constexpr int kWidth = 640, kHeight = 360;
constexpr float kFrame = 0.05f;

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

class StartWindow : public ::testing::Test {
 protected:
  void SetUp() override { content.copyFrom(CITYBUS_CONTENT_DIR); }

  // The game from its start-up scene in a window, with `script` as the player's input.
  bool start(const std::string& script, bool agreed = false) {
    engine = gameEngineOn(content.path());
    if (agreed) engine->service<KeyValueStore>().setInt("PolicyAgreed", 1);
    FrontEndOptions o;
    o.window.width = kWidth;
    o.window.height = kHeight;
    o.window.vsync = false;
    o.fixedFrameTime = kFrame;
    content.write("input.txt", script);
    std::vector<std::string> errors;
    o.script = readInputScript(content.path("input.txt"), errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    front = std::make_unique<FrontEnd>(*engine, o);
    if (auto why = front->open()) {
      ADD_FAILURE() << *why;
      return false;
    }
    VirtualDisplay::keepGraphicsDriverLoaded();
    return engine->scenes().loadNow(engine->scenes().nameAt(0));
  }
  bool runUntil(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      if (done()) return true;
      front->frame();
    }
    return done();
  }
  std::shared_ptr<Texture> shot() {
    front->captureNextFrame();
    front->frame();
    return front->captured();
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
  // A real click of the mouse at the middle of an element, through the window's own events.
  void click(const ScreenRect& r) {
    char command[200];
    std::snprintf(command, sizeof command,
                  "xdotool search --sync --name '^citybus$' mousemove --window %%1 %d %d click 1",
                  static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
    ASSERT_EQ(std::system(command), 0) << command;
  }

  ContentDir content;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<FrontEnd> front;
};

bool haveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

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

}  // namespace
