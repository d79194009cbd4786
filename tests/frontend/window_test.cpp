// The window under a virtual display: what it draws where, and presses that reach the
// interface as a player's would.

#include <SDL.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "catalogue/game_configs.h"
#include "frontend/front_end.h"
#include "frontend/game_window.h"
#include "frontend/input_feed.h"
#include "frontend/virtual_display.h"
#include "menus/choice_mark.h"
#include "mission/route_status.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"
#include "playing/playthrough.h"
#include "profile/database.h"
#include "support/content_dir.h"
#include "support/game_engine.h"
#include "car_kit/ai_car_script.h"
#include "car_kit/car_controle_script.h"
#include "car_kit/skidding_script.h"
#include "vehicle_extras/rotate.h"

using namespace citybus;
using nlohmann::json;

namespace {

enum class Looks { Sky, Grey, Light, Other };

Looks classOf(const Texture& t, int x, int y) {
  const uint8_t* p = &t.pixels()[(static_cast<size_t>(y) * t.width() + x) * 4];
  int r = p[0], g = p[1], b = p[2];
  if (r > 200 && g > 200 && b > 200) return Looks::Light;
  if (b > r + 40 && b > 150) return Looks::Sky;
  if (r < 130 && g < 130 && b < 130 && std::abs(r - b) < 25) return Looks::Grey;
  return Looks::Other;
}

// The share of a region's pixels that look a certain way.
double share(const Texture& t, int x0, int y0, int x1, int y1, Looks looks) {
  int hits = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all) hits += classOf(t, x, y) == looks;
  return all ? double(hits) / all : 0;
}

const PlacedElement* placedAt(Engine& engine, std::string_view path);

class WindowTest : public GameWindow {};

TEST_F(WindowTest, TheMenuShowsSkyTurntableAndBusWhereTheCameraPutsThem) {
  REQUIRE_VIRTUAL_DISPLAY();
  engine = gameEngineOn(content.path());
  front = open(*engine, kToTheMainScreen);
  ASSERT_TRUE(front);
  ASSERT_TRUE(engine->scenes().loadNow("0-Menu"));
  for (int i = 0; i < 60; ++i) front->frame();
  EXPECT_FALSE(front->failed());
  // The turntable spins the bus round; stopped where it started, the bus shows its back.
  SceneObject* turntable = engine->world().find("Turntable");
  ASSERT_TRUE(turntable);
  engine->world().destroy(*turntable->getComponent<Rotate>());
  front->frame();
  turntable->transform().setRotation(Quat::identity());
  front->captureNextFrame();
  front->frame();
  auto shot = front->captured();
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width(), kWidth);
  // The camera looks at the garage's bus from behind, a little down: sky above the horizon,
  // the turntable's grey top on both sides below the bus, and the bus's pale roof in the
  // middle, above the main screen's buttons, where neither sky nor turntable shows.
  EXPECT_GT(share(*shot, 80, 80, 200, 120, Looks::Sky), 0.9);
  EXPECT_GT(share(*shot, 80, 280, 220, 310, Looks::Grey), 0.9);
  EXPECT_GT(share(*shot, 430, 280, 560, 310, Looks::Grey), 0.9);
  EXPECT_LT(share(*shot, 250, 102, 390, 118, Looks::Sky) +
                share(*shot, 250, 102, 390, 118, Looks::Grey), 0.1);
}

// Through the menu's own buttons, as a player goes.
TEST_F(WindowTest, ClicksOpenTheMissionThroughTheLoadingBarAndTheBusDrivesOnVertical) {
  REQUIRE_VIRTUAL_DISPLAY();
  engine = gameEngineOn(content.path());
  front = open(*engine,
               kToTheMainScreen +
               "4 click Canvas/MainScreen/Missions\n5 click Canvas/LevelMenu/Missions/1\n");
  ASSERT_TRUE(front);
  ASSERT_TRUE(engine->scenes().loadNow("0-Menu"));
  CurrentRoute& routes = CurrentRoute::of(*engine);

  float barSeen = -1;
  std::string caption;  // what the loading screen said it was doing
  for (int i = 0; i < 400 && !routes.status(); ++i) {
    front->frame();
    if (SceneObject* bar = engine->world().find("Canvas/LoadingPanel/Bar"))
      barSeen = std::max(barSeen, bar->getComponent<Image>()->fillAmount());
    if (placedAt(*engine, "Canvas/LoadingPanel/Bar"))
      if (const PlacedElement* c = placedAt(*engine, "Canvas/LoadingPanel/Caption"))
        caption = c->object->getComponent<Text>()->text;
  }
  ASSERT_TRUE(routes.status()) << "the mission did not start";
  EXPECT_FALSE(front->failed());
  EXPECT_EQ(engine->scenes().activeName(), "SEHIR GUNDUZ");
  EXPECT_GT(barSeen, 0.0f);
  EXPECT_EQ(caption, "LOADING");

  // The route's countdown is drawn: light strokes inside the counter's place.
  for (int i = 0; i < 30; ++i) front->frame();
  front->captureNextFrame();
  front->frame();
  const PlacedElement* counter = nullptr;
  for (const PlacedElement& e : engine->service<Interface>().placed())
    if (e.object && e.object->name() == "Counter") counter = &e;
  ASSERT_TRUE(counter);
  const ScreenRect& r = counter->rect;
  EXPECT_GT(share(*front->captured(), int(r.x), int(r.y), int(r.x + r.width),
                  int(r.y + r.height), Looks::Light), 0.02);

  SceneObject* bus = routes.status()->bus;
  ASSERT_TRUE(bus);
  Vec3 start = bus->transform().position();
  Vec3 heading = bus->transform().forward();
  front->input().setScripted("Vertical", 1);
  for (int i = 0; i < 80; ++i) front->frame();
  EXPECT_GT(dot(bus->transform().position() - start, heading), 5.0f);
}

// A key as the window reports it, down and up.
void pressKey(SDL_Keycode key) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
}

const PlacedElement* placedAt(Engine& engine, std::string_view path) {
  SceneObject* o = engine.world().find(path);
  for (const PlacedElement& e : engine.service<Interface>().placed())
    if (o && e.object.get() == o) return &e;
  return nullptr;
}

// Pause, then Esc: once the menu came up without its buttons and stayed so. Esc now closes
// the pause panel again, and opens it, and the mission's buttons stay on the screen.
TEST_F(WindowTest, EscAfterPauseResumesTheMissionAndEscPausesIt) {
  REQUIRE_VIRTUAL_DISPLAY();
  engine = gameEngineOn(content.path());
  front = open(*engine,
               kToTheMainScreen +
               "4 click Canvas/MainScreen/Missions\n5 click Canvas/LevelMenu/Missions/1\n");
  ASSERT_TRUE(front);
  ASSERT_TRUE(engine->scenes().loadNow("0-Menu"));
  CurrentRoute& routes = CurrentRoute::of(*engine);
  for (int i = 0; i < 400 && !routes.status(); ++i) front->frame();
  ASSERT_TRUE(routes.status()) << "the mission did not start";
  for (int i = 0; i < 5; ++i) front->frame();

  const PlacedElement* pause = placedAt(*engine, "Canvas/Pause");
  ASSERT_TRUE(pause);
  ScreenRect at = pause->rect;
  front->input().press(at.x + at.width / 2, at.y + at.height / 2);
  front->input().release(at.x + at.width / 2, at.y + at.height / 2);
  for (int i = 0; i < 3; ++i) front->frame();
  ASSERT_TRUE(placedAt(*engine, "Canvas/PausePanel/Resume"));
  EXPECT_EQ(engine->clock().timeScale(), 0);

  pressKey(SDLK_ESCAPE);
  for (int i = 0; i < 20; ++i) front->frame();
  EXPECT_EQ(engine->scenes().activeName(), "SEHIR GUNDUZ");
  EXPECT_FALSE(placedAt(*engine, "Canvas/PausePanel"));
  EXPECT_TRUE(placedAt(*engine, "Canvas/Pause"));
  EXPECT_EQ(engine->clock().timeScale(), 1);

  pressKey(SDLK_ESCAPE);
  for (int i = 0; i < 3; ++i) front->frame();
  front->captureNextFrame();
  front->frame();
  EXPECT_EQ(engine->clock().timeScale(), 0);
  // The panel is drawn solid: beside its quality buttons it is the panel's own dark blue
  // exactly, whatever of the city lies under it.
  const PlacedElement* panel = placedAt(*engine, "Canvas/PausePanel/Window");
  ASSERT_TRUE(panel);
  const Texture& shot = *front->captured();
  for (float fy : {0.3f, 0.5f, 0.7f}) {
    int x = int(panel->rect.x + panel->rect.width * 0.15f), y = int(panel->rect.y + panel->rect.height * fy);
    const uint8_t* p = &shot.pixels()[(static_cast<size_t>(y) * shot.width() + x) * 4];
    EXPECT_NEAR(p[0], 24, 3);
    EXPECT_NEAR(p[1], 30, 3);
    EXPECT_NEAR(p[2], 44, 3);
  }
}

// The quality levels differ on the screen: the lowest draws the city at half the resolution
// (its pixels come in two-by-two blocks), a shorter way into thicker fog, without windows.
TEST_F(WindowTest, TheLowestQualityDrawsTheCityCoarserAndNearerThanTheHighest) {
  REQUIRE_VIRTUAL_DISPLAY();
  engine = gameEngineOn(content.path());
  front = open(*engine);
  ASSERT_TRUE(front);
  ASSERT_TRUE(engine->scenes().loadNow("SEHIR GUNDUZ"));
  auto shoot = [&](int level) {
    engine->service<QualitySettings>().setLevel(level);
    front->captureNextFrame();
    front->frame();
    return front->captured();
  };
  for (int i = 0; i < 5; ++i) front->frame();
  auto high = shoot(5), low = shoot(1);
  auto at = [](const Texture& t, int x, int y) {
    const uint8_t* p = &t.pixels()[(static_cast<size_t>(y) * t.width() + x) * 4];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  int differ = 0, blocks = 0, uniform = 0;
  for (int y = 0; y + 1 < kHeight; y += 2)
    for (int x = 0; x + 1 < kWidth; x += 2) {
      differ += at(*high, x, y) != at(*low, x, y);
      int c = at(*low, x, y);
      ++blocks;
      uniform += at(*low, x + 1, y) == c && at(*low, x, y + 1) == c && at(*low, x + 1, y + 1) == c;
    }
  EXPECT_GT(differ, blocks / 10);
  EXPECT_GT(uniform, blocks * 9 / 10) << "half resolution, stretched";
}

// A free map's card answers a press anywhere on it, its padlock too.
TEST_F(WindowTest, APressOnAFreeMapsPadlockOpensItsBuyingScreen) {
  REQUIRE_VIRTUAL_DISPLAY();
  engine = gameEngineOn(content.path());
  Database::Instance().addLevel("5");
  Database::Instance().Gold(500);
  front = open(*engine,
               kToTheMainScreen +
               "4 click Canvas/MainScreen/Missions\n5 click Canvas/LevelMenu/Tabs/PageFree\n");
  ASSERT_TRUE(front);
  ASSERT_TRUE(engine->scenes().loadNow("0-Menu"));
  const PlacedElement* lock = nullptr;
  for (int i = 0; i < 200 && !lock; ++i) {
    front->frame();
    lock = placedAt(*engine, "Canvas/LevelMenu/FreeMaps/FREE 1/kilit");
  }
  ASSERT_TRUE(lock);
  ScreenRect at = lock->rect;
  front->input().press(at.x + at.width / 2, at.y + at.height / 2);
  front->input().release(at.x + at.width / 2, at.y + at.height / 2);
  front->frame();
  EXPECT_TRUE(engine->world().find("Canvas/LevelMenu/BuyingScreen"));
}

// Presses reach only what is shown, and of what overlaps only the topmost.
TEST_F(WindowTest, APressReachesTheTopmostShownButtonOnly) {
  REQUIRE_VIRTUAL_DISPLAY();
  auto button = [](const char* name, const char* flag, const char* amin, const char* amax) {
    return json::parse(std::string(R"({"name": ")") + name + R"(", "components": [
      {"type": "RectLayout", "anchorMin": )" + amin + R"(, "anchorMax": )" + amax + R"(},
      {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "Flags/)" + flag + R"(", "type": "Toggle",
                                       "op": "setIsOn", "arg": true}]}]})");
  };
  json flags = json::parse(R"({"name": "Flags", "children": []})");
  for (const char* f : {"Left", "Lower", "Upper", "Hidden", "Off"})
    flags["children"].push_back({{"name", f}, {"components", json::array({{{"type", "Toggle"}}})}});
  json shown = {{"name", "Shown"}, {"components", json::array({{{"type", "Canvas"}}})},
                {"children", json::array({button("Left", "Left", "[0, 0]", "[0.5, 1]"),
                                          button("Lower", "Lower", "[0.5, 0]", "[1, 1]"),
                                          button("Upper", "Upper", "[0.6, 0.2]", "[0.9, 0.8]")})}};
  json hidden = {{"name", "Hidden"}, {"active", false},
                 {"components", json::array({{{"type", "Canvas"}, {"sortOrder", 5}}})},
                 {"children", json::array({button("B", "Hidden", "[0, 0]", "[0.5, 1]")})}};
  json off = {{"name", "Off"},
              {"components", json::array({{{"type", "Canvas"}, {"sortOrder", 6}, {"enabled", false}}})},
              {"children", json::array({button("B", "Off", "[0, 0]", "[0.5, 1]")})}};
  json camera = json::parse(R"({"name": "Camera", "components": [{"type": "Camera"}]})");
  content.scene("Presses", json{{"objects", {camera, flags, shown, hidden, off}}}.dump());

  engine = gameEngineOn(content.path());
  front = open(*engine, "2 tap 160 180\n3 tap 480 180\n");
  ASSERT_TRUE(front);
  ASSERT_TRUE(engine->scenes().loadNow("Presses"));
  for (int i = 0; i < 5; ++i) front->frame();
  auto on = [&](const char* flag) {
    return engine->world().find(std::string("Flags/") + flag)->getComponent<Toggle>()->isOn();
  };
  EXPECT_TRUE(on("Left"));
  EXPECT_FALSE(on("Hidden"));
  EXPECT_FALSE(on("Off"));
  EXPECT_TRUE(on("Upper"));
  EXPECT_FALSE(on("Lower"));
}

// The mission menu's tabs, pressed with real clicks: one page shows at a time (the free maps
// once stayed over pages 2 and 3) and the tab of the page shown is marked.
TEST_F(WindowTest, TheMissionMenuShowsOnePageAtATimeUnderItsMarkedTab) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  engine = gameEngineOn(content.path());
  front = open(*engine, kToTheMainScreen + "4 click Canvas/MainScreen/Missions\n");
  ASSERT_TRUE(front);
  ASSERT_TRUE(engine->scenes().loadNow("0-Menu"));
  const std::string menu = "Canvas/LevelMenu/";
  const char* tabs[] = {"Page1", "Page2", "Page3", "PageFree"};
  const char* pages[] = {"Missions", "Missions2", "Missions3", "FreeMaps"};
  ASSERT_TRUE(runUntil([&] { return placedAt(*engine, menu + "Tabs/PageFree"); }, 10));
  for (int pressed : {3, 1, 3, 2, 0}) {
    SCOPED_TRACE(tabs[pressed]);
    click(placedAt(*engine, menu + "Tabs/" + tabs[pressed])->rect);
    runFor(0.5f);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(engine->world().find(menu + pages[i]) != nullptr, i == pressed) << pages[i];
      const Image* tab = engine->world().find(menu + "Tabs/" + tabs[i])->getComponent<Image>();
      EXPECT_EQ(tab->color == kChosenTint, i == pressed) << tabs[i];
    }
  }
  EXPECT_FALSE(front->failed());
}

// The relative luminance of a drawn pixel.
double luminance(const Texture& t, int x, int y) {
  const uint8_t* p = &t.pixels()[(static_cast<size_t>(y) * t.width() + x) * 4];
  auto lin = [](uint8_t v) {
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(p[0]) + 0.7152 * lin(p[1]) + 0.0722 * lin(p[2]);
}

// Each paint's name reads on its swatch, dark or light: drawn, its letters stand out from the
// swatch at a contrast of at least 3 to 1 (dark names on the red and blue paints did not).
TEST_F(WindowTest, EachPaintsNameReadsOnItsSwatch) {
  REQUIRE_VIRTUAL_DISPLAY();
  engine = gameEngineOn(content.path());
  front = open(*engine, kToTheMainScreen + "4 click Canvas/MainScreen/Garage\n"
                                           "5 click Canvas/Garage/Colors\n");
  ASSERT_TRUE(front);
  ASSERT_TRUE(engine->scenes().loadNow("0-Menu"));
  const std::string swatches = "Canvas/Garage/MaterialPanel/bus_modern/Colors/";
  ASSERT_TRUE(runUntil([&] { return placedAt(*engine, swatches + "0"); }, 10));
  runFor(0.5f);
  auto picture = shot();
  ASSERT_TRUE(picture);
  int seen = 0;
  for (int i = 0;; ++i) {
    const PlacedElement* swatch = placedAt(*engine, swatches + std::to_string(i));
    if (!swatch) break;
    ++seen;
    // The swatch's middle row band, where its name is: the swatch's own tone is the band's
    // most common luminance, the letters its farthest from that.
    const ScreenRect& r = swatch->rect;
    std::vector<double> band;
    for (int y = int(r.y + r.height * 0.35f); y < int(r.y + r.height * 0.65f); ++y)
      for (int x = int(r.x + r.width * 0.15f); x < int(r.x + r.width * 0.85f); ++x)
        band.push_back(luminance(*picture, x, y));
    ASSERT_FALSE(band.empty());
    std::sort(band.begin(), band.end());
    const double tone = band[band.size() / 2];
    const double letters = tone - band.front() > band.back() - tone ? band.front() : band.back();
    const double contrast = (std::max(tone, letters) + 0.05) / (std::min(tone, letters) + 0.05);
    EXPECT_GE(contrast, 3.0) << "swatch " << i << " ("
                             << swatch->object->findChild("Label")->getComponent<Text>()->text
                             << ")";
  }
  EXPECT_GE(seen, 5);
}

// Short of gold for a bus or a free map, the panel that says so lies over the price asked, so
// it says the price again, beside the gold there is.
TEST_F(WindowTest, TheNotEnoughGoldPanelSaysThePriceBesideTheGold) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  struct Case {
    const char* steps;  // the input from the main screen to the thing for sale
    const char* card;   // a card pressed (with a real click) before BUY, if any
    const char* buy;
    int price;
  };
  const Case cases[] = {
      {"4 click Canvas/MainScreen/Garage\n5 click Canvas/Garage/Next\n", nullptr,
       "Canvas/Garage/Buy", GameConfigs::BusPrices[1]},
      {"4 click Canvas/MainScreen/Missions\n5 click Canvas/LevelMenu/Tabs/PageFree\n",
       "Canvas/LevelMenu/FreeMaps/FREE 1", "Canvas/LevelMenu/BuyingScreen/Buy",
       GameConfigs::FreeMapPrices[0]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buy);
    engine = gameEngineOn(content.path());
    Database::Instance().addLevel("5");  // the first free map for sale
    Database::Instance().Gold(500);
    front = open(*engine, kToTheMainScreen + c.steps);
    ASSERT_TRUE(front);
    ASSERT_TRUE(engine->scenes().loadNow("0-Menu"));
    if (c.card) {
      ASSERT_TRUE(runUntil([&] { return placedAt(*engine, c.card); }, 10));
      runFor(0.5f);
      click(placedAt(*engine, c.card)->rect);
    }
    ASSERT_TRUE(runUntil([&] { return placedAt(*engine, c.buy); }, 10));
    runFor(0.5f);
    click(placedAt(*engine, c.buy)->rect);
    ASSERT_TRUE(runUntil([&] { return placedAt(*engine, "Canvas/NotEnoughGold/Price"); }, 2));
    auto said = [&](const char* path) {
      return placedAt(*engine, path)->object->getComponent<Text>()->text;
    };
    EXPECT_EQ(said("Canvas/NotEnoughGold/Price"), std::to_string(c.price) + "$");
    EXPECT_EQ(said("Canvas/NotEnoughGold/Gold"), std::to_string(Database::Instance().Gold()) + "$");
    front.reset();
    engine.reset();
  }
}

// A step still to come when the frame count ends the run did not happen: the run has failed,
// naming the step, so that a screenshot never quietly shows the screen before it.
TEST_F(WindowTest, AStepTheFrameCountCutsOffFailsTheRun) {
  REQUIRE_VIRTUAL_DISPLAY();
  engine = gameEngineOn(content.path());
  front = open(*engine, "2 click FirstRun/FirstScreen/Start\n500 tap 10 10\n", 20);
  ASSERT_TRUE(front);
  ASSERT_TRUE(engine->scenes().loadNow("0-Menu"));
  log::clear();
  EXPECT_FALSE(front->run());
  EXPECT_EQ(front->frameCount(), 20);
  EXPECT_TRUE(log::contains(content.path("input.txt") +
                            ":2: not played, the run ended after 20 frames"));

  front.reset();
  auto played = open(*engine, "2 click Canvas/DailyReward/Close\n", 20);
  ASSERT_TRUE(played);
  EXPECT_TRUE(played->run());
}

// The about panel's button leads to the car kit's demo, and a player finds the way back:
// a real Esc, and the demo's MENU button, each bring the menu back.
TEST_F(WindowTest, TheCarKitDemoLeadsBackToTheMenuByEscOrItsMenuButton) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  engine = gameEngineOn(content.path());
  front = open(*engine, kToTheMainScreen);
  ASSERT_TRUE(front);
  ASSERT_TRUE(engine->scenes().loadNow("0-Menu"));
  auto intoTheDemo = [&] {
    ASSERT_TRUE(runUntil([&] { return placedAt(*engine, "Canvas/MainScreen/About"); }, 10));
    runFor(0.5f);
    click(placedAt(*engine, "Canvas/MainScreen/About")->rect);
    ASSERT_TRUE(runUntil([&] { return placedAt(*engine, "Canvas/AboutPanel/CarKitDemo"); }, 2));
    click(placedAt(*engine, "Canvas/AboutPanel/CarKitDemo")->rect);
    ASSERT_TRUE(runUntil([&] { return placedAt(*engine, "Canvas/Menu"); }, 10));
    EXPECT_EQ(engine->scenes().activeName(), "CarKit Demo");
  };
  intoTheDemo();
  runFor(0.5f);
  press("key Escape");
  EXPECT_TRUE(runUntil([&] { return engine->scenes().activeName() == "0-Menu"; }, 5))
      << "Esc left the demo up";
  intoTheDemo();
  click(placedAt(*engine, "Canvas/Menu")->rect);
  EXPECT_TRUE(runUntil([&] { return engine->scenes().activeName() == "0-Menu"; }, 5))
      << "MENU left the demo up";
  EXPECT_FALSE(front->failed());
}

// The car kit's demo: held keys drive its car, and the speedometer and the read-outs show.
TEST_F(WindowTest, TheCarKitDemoDrivesOnHeldKeysUnderItsSpeedometerAndReadOuts) {
  REQUIRE_VIRTUAL_DISPLAY();
  engine = gameEngineOn(content.path());
  front = open(*engine, "10 key w down\n40 key d down\n50 key d up\n");
  ASSERT_TRUE(front);
  ASSERT_TRUE(engine->scenes().loadNow("CarKit Demo"));
  front->frame();
  SceneObject* car = engine->world().find("PlayerCar");
  ASSERT_TRUE(car);
  Vec3 start = car->transform().position();
  for (int i = 0; i < 80; ++i) front->frame();
  EXPECT_FALSE(front->failed());
  Vec3 end = car->transform().position();
  EXPECT_GT(end.z - start.z, 10) << "it did not drive forward";
  EXPECT_GT(end.x - start.x, 0.5f) << "it did not steer right";
  EXPECT_GT(car->getComponent<CarControleScript>()->currentSpeed, 20);

  front->captureNextFrame();
  front->frame();
  auto shot = front->captured();
  ASSERT_TRUE(shot);
  // The dial's dark face fills the bottom-right corner; the labels are light on the sky.
  EXPECT_GT(share(*shot, kWidth - 220, kHeight - 220, kWidth - 80, kHeight - 80, Looks::Other) +
                share(*shot, kWidth - 220, kHeight - 220, kWidth - 80, kHeight - 80, Looks::Grey),
            0.6);
  EXPECT_GT(share(*shot, 100, 50, 300, 130, Looks::Light), 0.03);
  EXPECT_LT(share(*shot, 100, 50, 300, 130, Looks::Light), 0.5);
}

// Pulling away hard on full lock, the car lays skid marks behind it, drawn on the road, and its
// wheels squeal, while the computer-driven cars go round.
TEST_F(WindowTest, TheCarKitDemoShowsTheAICarsAndSkidMarksBehindAHardTurn) {
  REQUIRE_VIRTUAL_DISPLAY();
  engine = gameEngineOn(content.path());
  front = open(*engine, "1 key w down\n1 key d down\n");
  ASSERT_TRUE(front);
  ASSERT_TRUE(engine->scenes().loadNow("CarKit Demo"));
  size_t squeals = 0;
  for (int i = 0; i < 36; ++i) {
    front->frame();
    for (const AudioSource* s : engine->service<AudioListener>().playing()) squeals += s->clip == "skid";
  }
  EXPECT_GT(squeals, 0u) << "the skidding wheels are heard";
  size_t marks = 0;
  for (const char* name : {"PlayerCar/WheelFL", "PlayerCar/WheelFR", "PlayerCar/WheelRL",
                           "PlayerCar/WheelRR"}) {
    SceneObject* wheel = engine->world().find(name);
    ASSERT_TRUE(wheel) << name;
    const SkidMarks* laid = wheel->getComponent<SkiddingScript>()->marks();
    marks += laid ? laid->count() : 0;
  }
  EXPECT_GT(marks, 40u);
  for (const char* name : {"AICar1", "AICar2"}) {
    SceneObject* ai = engine->world().find(name);
    ASSERT_TRUE(ai) << name;
    EXPECT_GT(ai->getComponent<AICarScript>()->currentSpeed, 3) << name;
  }
  front->captureNextFrame();
  front->frame();
  auto shot = front->captured();
  ASSERT_TRUE(shot);
  // Below and behind the car the road shows the marks' near-black strips.
  int dark = 0, all = 0;
  for (int y = kHeight * 8 / 10; y < kHeight; ++y)
    for (int x = kWidth / 4; x < kWidth * 3 / 4; ++x, ++all) {
      const uint8_t* p = &shot->pixels()[(static_cast<size_t>(y) * shot->width() + x) * 4];
      dark += p[0] < 60 && p[1] < 60 && p[2] < 60;
    }
  EXPECT_GT(double(dark) / all, 0.03);
}

}  // namespace

// A scene's start hooks run a frame after it is made active, and what they create starts a
// frame later: drawn at once, the city showed without its bus and with the horn's hint, which
// its start hides. The first picture of the city is the set-up one.
TEST_F(WindowTest, TheFirstPictureOfTheCityShowsTheBusAndNoHornHint) {
  REQUIRE_VIRTUAL_DISPLAY();
  engine = gameEngineOn(content.path());
  front = open(*engine,
               kToTheMainScreen +
               "4 click Canvas/MainScreen/Missions\n5 click Canvas/LevelMenu/Missions/1\n");
  ASSERT_TRUE(front);
  ASSERT_TRUE(engine->scenes().loadNow("0-Menu"));
  std::shared_ptr<Texture> shot;
  for (int i = 0; i < 400 && !shot; ++i) {
    auto before = front->captured();
    front->captureNextFrame();
    front->frame();
    if (engine->scenes().activeName() == "SEHIR GUNDUZ" && front->captured() != before)
      shot = front->captured();
  }
  ASSERT_TRUE(shot) << "the city was never drawn";
  EXPECT_FALSE(front->failed());
  // The bus's white roof fills the middle, under the far chase camera a drive starts in.
  EXPECT_GT(share(*shot, 300, 145, 340, 170, Looks::Light), 0.8);
  // Beside the horn button, where the hint's white letters stood, hardly a light pixel.
  EXPECT_LT(share(*shot, 100, 312, 230, 328, Looks::Light), 0.02);
}

// Free mode has no route, and once had no read-out: its own shows the bus's speed as the
// held key drives it.
TEST_F(WindowTest, FreeModeShowsTheSpeedOfTheBusTheKeysDrive) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  engine = gameEngineOn(content.path());
  front = open(*engine,
               kToTheMainScreen +
               "4 click Canvas/MainScreen/Missions\n5 click Canvas/LevelMenu/Tabs/PageFree\n"
               "6 click Canvas/LevelMenu/FreeMaps/FreeMode\n");
  ASSERT_TRUE(front);
  ASSERT_TRUE(engine->scenes().loadNow("0-Menu"));
  const std::string speed = "FreeModeHud/Speedometer/Speed";
  for (int i = 0; i < 400 && !placedAt(*engine, speed); ++i) front->frame();
  ASSERT_TRUE(placedAt(*engine, speed)) << "free mode shows no speed";
  EXPECT_EQ(engine->world().find(speed)->getComponent<Text>()->text, "0");

  press("keydown w");
  for (int i = 0; i < 60; ++i) front->frame();
  front->captureNextFrame();
  front->frame();
  press("keyup w");
  const int kmh = std::stoi(engine->world().find(speed)->getComponent<Text>()->text);
  EXPECT_GT(kmh, 5);
  // Its digits are drawn, light on the dark plate.
  const ScreenRect r = placedAt(*engine, speed)->rect;
  EXPECT_GT(share(*front->captured(), int(r.x), int(r.y), int(r.x + r.width), int(r.y + r.height),
                  Looks::Light), 0.005);
  EXPECT_FALSE(front->failed());
}

// Rolling to a standstill just short of the first stop's box, the bus is told to pull forward;
// beside that cue the distance is the straight one to the stop to the metre, not the way along
// the roads rounded to tens, which said 0.
TEST_F(WindowTest, BesidePullForwardTheDistanceIsTheMetresToTheStop) {
  REQUIRE_VIRTUAL_DISPLAY();
  engine = gameEngineOn(content.path());
  front = open(*engine);
  ASSERT_TRUE(front);
  Playthrough play(*engine);
  play.addDriver();
  PlayRequest mission{PlayRequest::Kind::Mission, 1};
  mission.unlock = true;
  ASSERT_FALSE(play.prepare(mission));
  ASSERT_TRUE(play.open(mission));
  const std::string hud = "Selector/1/Hud/";
  CurrentRoute& routes = CurrentRoute::of(*engine);
  int seen = 0;
  for (int i = 0; i < 1200 && seen < 3; ++i) {
    front->frame();
    auto status = routes.status();
    if (!status || !status->zone || !engine->world().find(hud + "PullForward")) continue;
    ++seen;
    Vec3 d = status->zone->object->transform().position() - status->bus->transform().position();
    d.y = 0;
    const std::string shown = engine->world().find(hud + "Route/Distance")->getComponent<Text>()->text;
    EXPECT_NE(shown, "0");
    EXPECT_NEAR(std::stoi(shown), d.length(), 0.5f) << shown << " metres shown";
  }
  EXPECT_EQ(seen, 3) << "the bus was never told to pull forward";
  EXPECT_FALSE(front->failed());
}
