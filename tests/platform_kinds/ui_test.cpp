/*
 * Checks the interface elements from single clicks up to pointer presses on a laid-out canvas.
 * Buttons and toggles hold lists of bindings, each naming an operation of a component, and small
 * recording components defined here show which operations ran and with what values. The overlay
 * tests work by frames: pointer input is set first and the drawing callback sees it in the next
 * frame. The interface tests need ui.layout() before a press, because hits depend on the screen
 * size.
 */
#include <gtest/gtest.h>

#include <tuple>

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/click_sound.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"

using namespace citybus;

namespace {

// Records the calls that bindings make. There is one operation for each kind of argument and one
// without, so a test can tell from the fields which binding ran and what it was handed.
struct Counter : Component {
  int total = 0;
  int pings = 0;
  float scaled = 0;
  std::vector<std::string> said;
  std::vector<bool> flags;
  // Must be set before rewireButton runs, which follows it without a check.
  Button* rewire = nullptr;

  void add(int n) { total += n; }
  void ping() { ++pings; }
  void scale(float f) { scaled = f; }
  void say(const std::string& s) { said.push_back(s); }
  void flag(bool on) { flags.push_back(on); }
  // Replaces the click list of `rewire` while that button is being clicked.
  void rewireButton() {
    rewire->onClick.clear();
    rewire->addBinding(*this, "ping");
  }

  // These names are what scene files and addBinding() look up. An operation left out here could
  // not be bound, even though the method exists.
  static void describe(TypeBuilder<Counter>& t) {
    t.name("Counter");
    t.op("add", &Counter::add);
    t.op("ping", &Counter::ping);
    t.op("scale", &Counter::scale);
    t.op("say", &Counter::say);
    t.op("flag", &Counter::flag);
    t.op("rewireButton", &Counter::rewireButton);
  }
};

TEST(Button, ASceneFileBindsClicksToOperationsByName) {
  EngineOptions options;
  options.contentDir = CITYBUS_FIXTURE_DIR "/platform_kinds";
  Engine engine(options);
  // The scene names this type, so it has to be known before the load.
  engine.types().add<Counter>();
  ASSERT_TRUE(engine.scenes().loadNow("Panel"));
  World& w = engine.world();
  auto* counter = w.find("Counter")->getComponent<Counter>();
  auto* play = w.find("Canvas/Play")->getComponent<Button>();
  auto* sound = w.find("Canvas/Sound")->getComponent<Toggle>();
  ASSERT_TRUE(counter && play && sound);

  play->click();
  EXPECT_EQ(counter->total, 2);
  EXPECT_EQ(counter->said, (std::vector<std::string>{"hello"}));
  EXPECT_EQ(counter->scaled, 3.0f);  // a whole number serves where a number is asked
  EXPECT_TRUE(sound->isOn());
  // The toggle hands its value over in place of the argument written in the file.
  EXPECT_EQ(counter->flags, (std::vector<bool>{true}));

  // This button's click must leave the counter alone, so no ping is counted.
  w.find("Canvas/Locked")->getComponent<Button>()->click();
  EXPECT_EQ(counter->pings, 0);

  SceneObject* gold = w.find("Canvas/Gold");
  EXPECT_EQ(gold->getComponent<Text>()->text, "0");
  EXPECT_EQ(gold->getComponent<Text>()->fontSize, 20);
  EXPECT_EQ(gold->getComponent<Image>()->fillAmount(), 1.0f);
  EXPECT_NEAR(gold->getComponent<Image>()->color.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(gold->getComponent<RectLayout>()->offsetMin, (Vec2{4, 6}));
}

TEST(Button, DoesNothingUnlessInteractableLiveAndOnAShownCanvas) {
  Engine engine;
  SceneObject& root = engine.world().create("Canvas");
  auto& canvas = root.addComponent<Canvas>();
  SceneObject& panel = engine.world().create("Panel", &root);
  SceneObject& o = engine.world().create("Button", &panel);
  auto& counter = o.addComponent<Counter>();
  auto& button = o.addComponent<Button>();
  auto& toggle = o.addComponent<Toggle>();
  // The amounts 1 and 10 keep the two elements apart in the sum: 11 means that both ran once, 1 or
  // 10 that just one of them did.
  ASSERT_TRUE(button.addBinding(counter, "add", 1));
  ASSERT_TRUE(toggle.addBinding(counter, "add", 10));

  // The first four cases switch off one condition at a time, so each is shown to be enough to
  // block a click. The last case turns everything on again, which also shows that the blocks do
  // not linger.
  struct Case { const char* what; bool interactable, enabled, panelShown, canvasOn; int adds; };
  const Case cases[] = {
      {"not interactable", false, true, true, true, 0},
      {"switched off", true, false, true, true, 0},
      {"on a hidden panel", true, true, false, true, 0},
      {"under a canvas switched off", true, true, true, false, 0},
      {"ready", true, true, true, true, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    counter.total = 0;
    button.interactable = toggle.interactable = c.interactable;
    button.setEnabled(c.enabled);
    toggle.setEnabled(c.enabled);
    panel.setActive(c.panelShown);
    canvas.setEnabled(c.canvasOn);
    button.click();
    toggle.click();
    EXPECT_EQ(counter.total, c.adds);
  }
}

// The first click skips the destroyed target, then rewires the list, and still runs the old list's
// add, so the total is 1 with no ping. The second click finds just the new ping binding: the total
// stays 1 and one ping is counted. Running the live list instead would lose the add or run the
// ping too early.
TEST(Button, AClickRunsTheListAsItWasAndSkipsDestroyedTargets) {
  Engine engine;
  SceneObject& o = engine.world().create("Button");
  auto& button = o.addComponent<Button>();
  auto& counter = o.addComponent<Counter>();
  counter.rewire = &button;
  SceneObject& gone = engine.world().create("Gone");
  auto& goneCounter = gone.addComponent<Counter>();
  ASSERT_TRUE(button.addBinding(goneCounter, "add", 5));
  ASSERT_TRUE(button.addBinding(counter, "rewireButton"));
  ASSERT_TRUE(button.addBinding(counter, "add", 1));
  engine.world().destroy(gone);
  engine.runFrame();

  button.click();
  EXPECT_EQ(counter.total, 1);
  EXPECT_EQ(counter.pings, 0);
  button.click();
  EXPECT_EQ(counter.total, 1);
  EXPECT_EQ(counter.pings, 1);
}

TEST(Button, RefusesBindingsThatDoNotFit) {
  Engine engine;
  SceneObject& o = engine.world().create("Button");
  auto& button = o.addComponent<Button>();
  auto& counter = o.addComponent<Counter>();
  log::clear();
  EXPECT_FALSE(button.addBinding(counter, "jump"));
  EXPECT_TRUE(log::contains("has no such operation"));
  EXPECT_FALSE(button.addBinding(counter, "add", std::string("two")));
  EXPECT_TRUE(log::contains("takes an integer"));
  // An operation that takes an argument cannot be bound without one. After three refusals the list
  // must still be empty, so a failed binding leaves nothing behind.
  EXPECT_FALSE(button.addBinding(counter, "add"));
  EXPECT_TRUE(button.onClick.empty());
}

// Three calls change the value and notify: the first click to on, setIsOn(false), and the last
// setIsOn(true). Setting the value it already has, the WithoutNotify calls and the click while not
// interactable add nothing. The flag binding receives the new value, while the integer binding
// keeps its own argument 1, which makes the total 3.
TEST(Toggle, ReportsOnlyChangesAndOnlyPressesWhenInteractable) {
  Engine engine;
  SceneObject& o = engine.world().create("Toggle");
  auto& toggle = o.addComponent<Toggle>();
  auto& counter = o.addComponent<Counter>();
  ASSERT_TRUE(toggle.addBinding(counter, "flag"));
  ASSERT_TRUE(toggle.addBinding(counter, "add", 1));

  toggle.setIsOn(false);
  EXPECT_TRUE(counter.flags.empty());
  toggle.click();
  toggle.setIsOn(true);
  toggle.setIsOn(false);
  toggle.setIsOnWithoutNotify(true);
  toggle.setIsOnWithoutNotify(false);
  toggle.interactable = false;
  toggle.click();
  EXPECT_FALSE(toggle.isOn());
  toggle.setIsOn(true);  // the program may still set it
  EXPECT_EQ(counter.flags, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(counter.total, 3);
}

TEST(Image, FillStaysAFraction) {
  Image image;
  // NAN needs its own case because it compares false with both limits, so a plain clamp could let
  // it through. It must come out as 0.
  const float in[] = {0.25f, -1, 2, NAN};
  const float out[] = {0.25f, 0, 1, 0};
  for (int i = 0; i < 4; ++i) {
    image.setFillAmount(in[i]);
    EXPECT_EQ(image.fillAmount(), out[i]) << "fill " << in[i];
  }
}

// Draws the same five items in each overlay pass and keeps the buttons' answers from the latest
// one. The overlay pointer has to be set before the first frame runs.
struct Hud : Component {
  Overlay* overlay = nullptr;
  bool first = false, second = false, brake = false;
  void onOverlay() override {
    overlay->label({10, 10, 200, 20}, "Time : 3");
    first = overlay->button({0, 100, 100, 50}, "Go");
    // Covers exactly the same rectangle as the button before it, to show which of two overlapping
    // buttons gets a click.
    second = overlay->button({0, 100, 100, 50}, "Go too");
    brake = overlay->repeatButton({0, 200, 100, 50}, "Brake");
    overlay->drawTexture({980, 420, 300, 300}, "pointer", 45, 1130, 570);
  }
};

TEST(Overlay, ButtonsAnswerTheFrontEndsPointer) {
  Engine engine;
  auto& overlay = engine.service<Overlay>();
  auto& hud = engine.world().create("Hud").addComponent<Hud>();
  hud.overlay = &overlay;

  engine.runFrame();
  auto items = overlay.items();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].text, "Time : 3");
  EXPECT_EQ(items[3].kind, Overlay::Item::Kind::Button);
  EXPECT_EQ(items[4].kind, Overlay::Item::Kind::Texture);
  EXPECT_EQ(items[4].rotation, 45);
  EXPECT_EQ(items[4].pivotX, 1130);
  EXPECT_FALSE(hud.first);

  // The point lies in the rectangle that starts at y 100 and is 50 high. The click is spent in the
  // next frame, so the frame after that reads false again.
  overlay.click(50, 120);
  engine.runFrame();
  EXPECT_TRUE(hud.first);
  EXPECT_FALSE(hud.second);  // the first button drawn there took the click
  engine.runFrame();
  EXPECT_FALSE(hud.first);

  overlay.click(500, 500);  // beside every button: lost, not kept for later
  engine.runFrame();
  engine.runFrame();
  EXPECT_FALSE(hud.first || hud.second);

  // A repeat button answers for as long as the pointer is down on it, not once per click, hence
  // the two frames before the check.
  overlay.setPointer(true, 50, 220);
  engine.runFrames(2);
  EXPECT_TRUE(hud.brake);
  overlay.setPointer(false, 50, 220);
  engine.runFrame();
  EXPECT_FALSE(hud.brake);
  EXPECT_EQ(overlay.items().size(), 5u);  // drawn anew each frame, not piled up

  // Destroys the component but not its object. With nobody left to draw, the list must become
  // empty and not keep the last frame's items.
  engine.world().destroy(hud);
  engine.runFrames(2);
  EXPECT_TRUE(overlay.items().empty());
}

// Keeps presses and releases in one list, so that their order can be checked as well as their
// number.
struct Holder : Component {
  std::vector<std::string> heard;
  void onPress() override { heard.push_back("press"); }
  void onRelease() override { heard.push_back("release"); }
  static void describe(TypeBuilder<Holder>& t) { t.name("Holder"); }
};

TEST(Interface, TheElementPressedHearsThePressAndItsReleaseWhereverThePointerEnds) {
  Engine engine;
  SceneObject& root = engine.world().create("Canvas");
  root.addComponent<Canvas>();
  SceneObject& horn = engine.world().create("Horn", &root);
  auto& rect = horn.addComponent<RectLayout>();
  // Anchors are fractions of the parent: on the 1280 wide screen the element covers x from 0 to
  // 640, so 100 and 200 hit it and 1000 misses.
  rect.anchorMin = {0, 0};
  rect.anchorMax = {0.5f, 1};
  horn.addComponent<Image>();
  auto& holder = horn.addComponent<Holder>();
  auto& ui = engine.service<Interface>();
  ui.layout(1280, 720);

  EXPECT_EQ(ui.press(100, 100), &horn);
  EXPECT_EQ(ui.held(), &horn);
  ui.release();  // the pointer may have left the element by now
  EXPECT_EQ(holder.heard, (std::vector<std::string>{"press", "release"}));
  EXPECT_EQ(ui.held(), nullptr);

  holder.heard.clear();
  ui.release();  // nothing held: nothing heard
  ui.press(1000, 100);  // beside the element
  ui.release();
  EXPECT_TRUE(holder.heard.empty());

  ui.press(100, 100);
  ui.press(200, 100);  // a second pointer ends the first press before its own begins
  EXPECT_EQ(holder.heard, (std::vector<std::string>{"press", "release", "press"}));

  engine.world().destroy(horn);
  engine.runFrame();
  ui.release();  // the held element is gone: nothing to tell, nothing breaks
  EXPECT_EQ(ui.held(), nullptr);
}

// A portrait screen keeps its texts as large as the landscape one of the same sides.
TEST(Interface, ScalesByTheShorterSideAgainstTheReferencesShorterSide) {
  Engine engine;
  auto& ui = engine.service<Interface>();
  // The expected values fit the smaller of two ratios, the longer side to 1280 and the shorter
  // side to 720. For 1024 x 768 these are 0.8 and about 1.07, so the scale is 0.8. For 2560 x 720
  // they are 2 and 1, so the extra width does not enlarge anything.
  const std::tuple<float, float, float> cases[] = {
      {1280, 720, 1}, {720, 1280, 1}, {640, 360, 0.5f}, {360, 640, 0.5f}, {1024, 768, 0.8f},
      {2560, 720, 1}};
  for (auto [w, h, scale] : cases) {
    ui.layout(w, h);
    EXPECT_FLOAT_EQ(ui.scale(), scale) << w << " x " << h;
  }
}

// A lock or an icon inside a button is part of the button: a press on it presses the button.
TEST(Interface, APictureInsideAButtonPassesThePressToTheButton) {
  Engine engine;
  SceneObject& root = engine.world().create("Canvas");
  root.addComponent<Canvas>();
  SceneObject& card = engine.world().create("Card", &root);
  card.addComponent<Image>();
  auto& button = card.addComponent<Button>();
  auto& pressed = engine.world().create("Flag").addComponent<Toggle>();
  ASSERT_TRUE(button.addBinding(pressed, "setIsOn", true));
  SceneObject& lock = engine.world().create("Lock", &card);
  auto& rect = lock.addComponent<RectLayout>();
  // On a 1280 x 720 screen the lock covers x 512 to 768 and y 288 to 432, so the press at the
  // centre lands on it and must still be answered by the card.
  rect.anchorMin = {0.4f, 0.4f};
  rect.anchorMax = {0.6f, 0.6f};
  lock.addComponent<Image>();
  auto& ui = engine.service<Interface>();
  ui.layout(1280, 720);
  EXPECT_EQ(ui.hit(640, 360)->object.get(), &card);
  EXPECT_EQ(ui.press(640, 360), &card);
  EXPECT_TRUE(pressed.isOn());
}

TEST(Interface, EveryPressOnAButtonOrToggleSoundsTheScenesClickAndOthersDoNot) {
  Engine engine;
  SceneObject& root = engine.world().create("Canvas");
  root.addComponent<Canvas>();
  // Makes a strip of full height between two fractions of the width. The four strips below are 320
  // wide, so the presses at x 100, 400, 700 and 1100 fall on one each.
  auto element = [&](const char* name, float left, float right) -> SceneObject& {
    SceneObject& o = engine.world().create(name, &root);
    auto& rect = o.addComponent<RectLayout>();
    rect.anchorMin = {left, 0};
    rect.anchorMax = {right, 1};
    o.addComponent<Image>();
    return o;
  };
  element("Play", 0, 0.25f).addComponent<Button>();
  // A button that is not interactable still sounds the click, as the case at x 400 expects.
  element("Locked", 0.25f, 0.5f).addComponent<Button>().interactable = false;
  element("Sound", 0.5f, 0.75f).addComponent<Toggle>();
  element("Picture", 0.75f, 1);
  auto& ui = engine.service<Interface>();
  ui.layout(1280, 720);
  ui.press(100, 100);  // no click sound in the scene: nothing plays, nothing breaks
  ui.release();

  SceneObject& clicks = engine.world().create("ClickSound");
  auto& source = clicks.addComponent<AudioSource>();
  source.clip = "click";
  source.clipLength = 0.03f;
  clicks.addComponent<ClickSound>();
  struct Case {
    float x;
    bool clicks;
  };
  for (const Case& c : std::vector<Case>{{100, true}, {400, true}, {700, true}, {1100, false}}) {
    SCOPED_TRACE(c.x);
    // Silences the clip of the case before, which would otherwise pass for a new click.
    source.stop();
    ui.press(c.x, 100);
    ui.release();
    EXPECT_EQ(source.isPlaying(), c.clicks);
  }

  // A click that has played ends with its clip.
  engine.runFor(0.1f);
  EXPECT_FALSE(source.isPlaying());
}

}  // namespace
