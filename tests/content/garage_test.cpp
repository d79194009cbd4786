// The garage of the menu scene as generated: every setting of the garage controller is wired,
// each bus's finish buttons match its template, and a player reaches the garage, buys a finish
// and drives the next mission wearing it.

#include <string>

#include "content/content.h"
#include "garage/marketing.h"
#include "mission/material_loader.h"
#include "platform/rendering.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "profile/database.h"
#include "profile/local_clock.h"
#include "vehicle_extras/car_is_special.h"

namespace content {
namespace {

// Drives the menu by object paths, as a player would by sight: a path that finds nothing counts as
// not shown, and the helpers build on that to wait, press and read.
class ContentGarage : public Content {
 protected:
  void openMenu() {
    open("0-Menu");
    engine.runFrame();
  }
  SceneObject* find(const std::string& path) { return engine.world().find(path); }
  // Screens show once the menu's camera has moved to them.
  void waitFor(const std::string& path) {
    // Keeps running the engine until the path is found, and fails with that path if the limit is
    // reached first.
    ASSERT_TRUE(engine.runUntil([&] { return find(path) != nullptr; }, 3)) << path;
  }
  // Hides the base fixture's press in order to run a frame after the click, so the next step sees
  // the screen as the click left it.
  void press(const std::string& path) {
    SceneObject* o = find(path);
    ASSERT_NE(o, nullptr) << path << " is not shown";
    auto* b = o->getComponent<Button>();
    ASSERT_NE(b, nullptr) << path << " is no button";
    b->click();
    engine.runFrame();
  }
  std::string text(const std::string& path) {
    SceneObject* o = find(path);
    // A missing object gives a marker instead of a null dereference, so a comparison fails with a
    // readable value. An object that is found must have a Text.
    return o ? o->getComponent<Text>()->text : "<hidden>";
  }
  // Call only after the menu is open, because the result is dereferenced unchecked.
  Marketing& garage() { return *engine.world().findObjectOfType<Marketing>(true); }
  // A binding's operation and whole-number argument, as "SelectColor 2".
  static std::string call(const Button& b) {
    // Exactly one binding with a resolved operation is accepted; anything else gives a marker that
    // matches no expected call.
    if (b.onClick.size() != 1 || !b.onClick[0].operation) return "<not one binding>";
    const Binding& only = b.onClick[0];
    // Null when the argument is not a whole number, and then the operation's name stands alone.
    const int* arg = std::get_if<int>(&only.argument);
    return only.operation->name + (arg ? " " + std::to_string(*arg) : "");
  }
};

TEST_F(ContentGarage, EveryReferenceOfTheGarageControllerIsSet) {
  openMenu();
  Marketing& m = garage();
  // Pairs each reference's name with whether it is set, so one run reports every unset one by
  // name.
  const std::pair<const char*, bool> objects[] = {
      {"Platform", bool(m.Platform)}, {"SelectButton", bool(m.SelectButton)},
      {"PaintSelectbtn", bool(m.PaintSelectbtn)}, {"BuyButton", bool(m.BuyButton)},
      {"PaintBuyBtn", bool(m.PaintBuyBtn)}, {"NotEnoghtGoldPannel", bool(m.NotEnoghtGoldPannel)},
      {"SelectBus", bool(m.SelectBus)}, {"SpecialCarText", bool(m.SpecialCarText)},
      {"speedBars", bool(m.speedBars)}, {"accBars", bool(m.accBars)},
      {"controlBars", bool(m.controlBars)}, {"MaterialPanel", bool(m.MaterialPanel)},
      {"GoldText", bool(m.GoldText)}, {"GarageTextGold", bool(m.GarageTextGold)},
      {"GPaintTextGold", bool(m.GPaintTextGold)}, {"StoreGoldText", bool(m.StoreGoldText)},
      {"LvlslctnText", bool(m.LvlslctnText)}, {"FreeGoldText", bool(m.FreeGoldText)},
      {"NotenoughGoldtext", bool(m.NotenoughGoldtext)}, {"PriceText", bool(m.PriceText)},
      {"paintpricetext", bool(m.paintpricetext)}};
  for (const auto& [name, set] : objects) EXPECT_TRUE(set) << name;
  EXPECT_EQ(faults(), std::vector<std::string>{});
}

// Each stat group keeps its caption while only the bar of the bus on show stands beside it.
TEST_F(ContentGarage, TheStatBarsShowTheirCaptionsAndTheBarOfTheBusOnShow) {
  openMenu();
  Marketing& m = garage();
  for (SceneObject* group : {m.speedBars.get(), m.accBars.get(), m.controlBars.get()}) {
    ASSERT_TRUE(group);
    SCOPED_TRACE(group->name());
    SceneObject& g = *group;
    EXPECT_TRUE(g.findChild("Label")->activeSelf());
    // Adds one for each active child other than the caption. The count alone would accept another
    // bus's bar, so the bus_modern check after it settles which one is shown.
    int shown = 0;
    for (size_t i = 0; i < g.childCount(); ++i)
      shown += g.child(i).name() != "Label" && g.child(i).activeSelf();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(g.findChild("bus_modern")->activeSelf());
  }
}

TEST_F(ContentGarage, EachBussFinishButtonsMatchItsTemplate) {
  openMenu();
  SceneObject& panel = *garage().MaterialPanel;
  for (std::string_view id : GameConfigs::Busses) {
    SCOPED_TRACE(std::string(id));
    // A live bus is built just to read the lists its template carries. The loader reference points
    // into it, so it must stay alive until the buttons are compared.
    SceneObject& bus = engine.content().instantiateOrThrow(id);
    const auto& loader = *bus.getComponent<MaterialLoader>();
    SceneObject* forBus = panel.findChild(id);
    ASSERT_NE(forBus, nullptr);
    // Both groups follow one rule: the button at position i passes i to the group's operation, so
    // the third colour button must call "SelectColor 2".
    for (const auto& [group, op, count] :
         {std::tuple{"Colors", "SelectColor", loader.colors.size()},
          std::tuple{"Textures", "SelectTexture", loader.textures.size()}}) {
      SceneObject* buttons = forBus->findChild(group);
      ASSERT_NE(buttons, nullptr) << group;
      // Stops on a mismatch because the loop below indexes the children up to this count.
      ASSERT_EQ(buttons->childCount(), count) << group;
      for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(call(*buttons->child(i).getComponent<Button>()),
                  std::string(op) + " " + std::to_string(i));
    }
    // Removed before the next bus is built, so the copies do not pile up in the menu scene.
    engine.world().destroy(bus);
  }
}

TEST_F(ContentGarage, OnlyTheDailyRewardsBusIsSpecial) {
  for (std::string_view id : GameConfigs::Busses) {
    // Comparing two truth values checks both directions: bus_direksiyonlu must carry the component
    // and every other bus must lack it.
    SceneObject& bus = engine.content().instantiateOrThrow(id);
    EXPECT_EQ(bus.getComponent<CarIsSpecial>() != nullptr, id == "bus_direksiyonlu") << id;
    engine.world().destroy(bus);
  }
}

TEST_F(ContentGarage, APlayerBuysAColourAndTheNextMissionsBusWearsIt) {
  // Today's daily reward is paid already, so the menu's start leaves the gold at its default.
  constexpr int today = 739'000;
  // The clock is held on the same day that the profile marks as paid, and both are set before the
  // menu opens. Otherwise a reward could change the 2000 that the later sums start from.
  engine.service<LocalClock>().hold(today * LocalClock::kTicksPerDay);
  Database::Instance().DailyRewardGiven(today);
  openMenu();
  EXPECT_EQ(find("Canvas/Garage"), nullptr) << "the menu starts on its main screen";
  press("FirstRun/FirstScreen/Start");
  waitFor("Canvas/MainScreen");
  press("Canvas/MainScreen/Garage");
  waitFor("Canvas/Garage");
  EXPECT_EQ(text("Canvas/Garage/Gold"), "2000$");
  // The next bus costs 20000 against 2000 in hand, so Buy must bring up the refusal panel.
  press("Canvas/Garage/Next");
  EXPECT_EQ(text("Canvas/Garage/Price/Text"), "20000$");
  press("Canvas/Garage/Buy");
  ASSERT_NE(find("Canvas/NotEnoughGold"), nullptr);
  press("Canvas/NotEnoughGold/Close");
  EXPECT_EQ(find("Canvas/NotEnoughGold"), nullptr);
  // Returns to bus_modern, whose colour buttons the next presses use.
  press("Canvas/Garage/Back");

  press("Canvas/Garage/Colors");
  press("Canvas/Garage/MaterialPanel/bus_modern/Colors/3");
  EXPECT_EQ(text("Canvas/Garage/MaterialPanel/Price/Text"), "750$");
  press("Canvas/Garage/MaterialPanel/Buy");
  // 2000 - 750 = 1250, which also shows that the refused purchase took nothing.
  EXPECT_EQ(text("Canvas/Garage/MaterialPanel/Gold"), "1250$");
  press("Canvas/Garage/Home");
  waitFor("Canvas/MainScreen");
  // The main screen has its own gold text, which must show the new balance too.
  EXPECT_EQ(text("Canvas/MainScreen/Gold"), "1250$");

  // Hands mission 1 over through the store. The same engine is kept, so the purchase reaches the
  // city through the profile.
  KeyValueStore& store = engine.service<KeyValueStore>();
  store.setInt("Mode", 2);
  store.setString("LoadingLevel", "1");
  open("SEHIR GUNDUZ");
  // Gives the route time to start and provide its bus before both are read.
  engine.runFor(1.1f);
  ASSERT_TRUE(StartPointScript::sp() && StartPointScript::sp()->bus);
  auto* body = StartPointScript::sp()->bus->findChild("Body")->getComponent<Renderer>();
  ASSERT_NE(body->material(), nullptr);
  // Colour button 3 stands for the material named Yellow, so the name shows that the chosen finish
  // is the one worn.
  EXPECT_EQ(body->material()->object().name(), "Yellow");
}

}  // namespace
}  // namespace content
