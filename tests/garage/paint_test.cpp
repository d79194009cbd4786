/*
 * Covers the paint panel: picking, pricing, buying and wearing finishes, and how saved finishes
 * outside a bus's lists are handled. A finish is named by bus index, a texture flag and an index
 * into that bus's colours or textures, and the profile keeps both the owned finishes and the
 * current one. Tests pick through the panel or call garage() directly, then compare the profile
 * with the material on the turntable copy. The last test stands apart and checks CarColor on a
 * bare engine.
 */
#include <string>

#include "garage.h"
#include "garage/car_color.h"
#include "mission/bus_spawn.h"
#include "mission/material_loader.h"
#include "platform/input.h"

using namespace citybus;

namespace {

TEST_F(GarageTest, ThePaintPanelShowsTheGroupAskedForOfTheBusOnShow) {
  open();
  press("Canvas/Garage/Colors");
  EXPECT_TRUE(shown("Canvas/MaterialPanel/bus_modern/Colors"));
  EXPECT_FALSE(shown("Canvas/MaterialPanel/bus_modern/Textures"));
  // Only the groups of the bus on show appear, so the panel must follow browsing.
  EXPECT_FALSE(shown("Canvas/MaterialPanel/bus_london"));
  EXPECT_FALSE(shown("Canvas/Garage/Speed"));
  EXPECT_TRUE(shown("Canvas/MaterialPanel/Close")) << "the panel's own controls stay";
  press("Canvas/Garage/Textures");
  EXPECT_TRUE(shown("Canvas/MaterialPanel/bus_modern/Textures"));
  EXPECT_FALSE(shown("Canvas/MaterialPanel/bus_modern/Colors"));
}

TEST_F(GarageTest, FinishesCostAShareOfTheBusPriceAndPaintZeroIsOwnedFromTheStart) {
  open();
  press("Canvas/Garage/Colors");
  press("Canvas/MaterialPanel/bus_modern/Colors/3");
  EXPECT_EQ(text("Canvas/MaterialPanel/Price/Text"), "750$");
  EXPECT_EQ(text("Canvas/Garage/Price/Text"), "750$");
  EXPECT_TRUE(shown("Canvas/MaterialPanel/Buy"));
  EXPECT_FALSE(shown("Canvas/MaterialPanel/Select"));
  EXPECT_EQ(wornOnShow("bus_modern"), "Green") << "a picked finish is shown on the turntable";

  press("Canvas/Garage/Textures");
  press("Canvas/MaterialPanel/bus_modern/Textures/2");
  // A texture costs twice a colour of the same bus: 2 x 750 = 1500, and likewise 3900 against 1950
  // below.
  EXPECT_EQ(text("Canvas/MaterialPanel/Price/Text"), "1500$");

  // The colour buttons are hidden while the textures are up, and press() ignores hidden buttons,
  // so the group has to be reopened first.
  press("Canvas/Garage/Colors");
  press("Canvas/MaterialPanel/bus_modern/Colors/0");
  EXPECT_FALSE(shown("Canvas/MaterialPanel/Price"));
  EXPECT_FALSE(shown("Canvas/MaterialPanel/Buy"));
  // An owned finish swaps the price and Buy for Select.
  EXPECT_TRUE(shown("Canvas/MaterialPanel/Select"));

  garage().SelectColor(9);  // a button naming a colour the bus does not have
  garage().Buy();
  EXPECT_TRUE(log::contains("has no colour 9"));
  EXPECT_FALSE(shown("Canvas/MaterialPanel/Buy"));
  // Still the starting 2000: buying after a refused pick must charge nothing.
  EXPECT_EQ(profile().Gold(), 2000);

  EXPECT_EQ(Marketing::finishPrice(4, false), 1950);
  EXPECT_EQ(Marketing::finishPrice(4, true), 3900);
}

TEST_F(GarageTest, ABoughtFinishIsOwnedSavedAndWornByTheNextBusSpawned) {
  open();
  press("Canvas/Garage/Colors");
  press("Canvas/MaterialPanel/bus_modern/Colors/3");
  // One gold short of the 750 price, to pin the limit from below; the exact amount follows.
  profile().Gold(749);
  press("Canvas/MaterialPanel/Buy");
  EXPECT_TRUE(shown("Canvas/NotEnoughGold"));
  EXPECT_EQ(profile().Gold(), 749);
  // The arguments are bus index, texture flag and finish index: colour 3 of bus_modern.
  EXPECT_FALSE(profile().IsBusMaterialInInventory(0, false, 3));
  press("Canvas/NotEnoughGold/Close");

  profile().Gold(750);
  press("Canvas/MaterialPanel/Buy");
  EXPECT_FALSE(shown("Canvas/NotEnoughGold"));
  EXPECT_EQ(profile().Gold(), 0);
  EXPECT_EQ(text("Canvas/MaterialPanel/Gold"), "0$");
  EXPECT_TRUE(profile().IsBusMaterialInInventory(0, false, 3));
  EXPECT_EQ(profile().CurrentBusMaterialIndex(), 3);
  EXPECT_FALSE(profile().CurrentBusMaterialIsTexture());
  EXPECT_FALSE(shown("Canvas/MaterialPanel/Buy"));
  EXPECT_FALSE(shown("Canvas/MaterialPanel/Price"));
  EXPECT_EQ(wornOnShow("bus_modern"), "Green");

  press("Canvas/MaterialPanel/Close");  // back to the current bus as saved
  EXPECT_EQ(wornOnShow("bus_modern"), "Green");
  EXPECT_FALSE(shown("Canvas/MaterialPanel"));

  // A different scene, so the colour on the spawned bus has to come from the saved profile and not
  // from the garage's selection.
  ASSERT_TRUE(engine->scenes().loadNow("Bare"));
  // wornBy() turns a null bus into "<no bus>", so a failed spawn shows up as a mismatch instead of
  // a crash.
  EXPECT_EQ(wornBy(SpawnBus(*engine)), "Green");
}

// A damaged or hand-edited profile may name a finish past the bus's lists.
TEST_F(GarageTest, ASavedFinishPastTheBussListsIsNeitherShownNorSoldNorRecorded) {
  // One index past the colours, one past the textures and one below zero, each run on its own
  // engine.
  for (auto [texture, index] : {std::pair{false, 9}, std::pair{true, 7}, std::pair{false, -1}}) {
    SCOPED_TRACE(std::to_string(texture) + " " + std::to_string(index));
    engine.reset();
    engine = gameEngineOn(CITYBUS_FIXTURE_DIR "/garage");
    // The saved finish is written before open(), because the garage reads it when it starts.
    profile().CurrentBusMaterialIsTexture(texture);
    profile().CurrentBusMaterialIndex(index);
    // Cleared in each pass, so that a message from the pass before cannot satisfy the check below.
    log::clear();
    open();
    EXPECT_TRUE(log::contains("is not one of \"bus_modern\"'s"));
    // The selection falls back to colour 0, which is owned from the start and so offers no Buy.
    EXPECT_EQ(garage().selectedMaterialIndex, 0);
    EXPECT_FALSE(garage().selectedIsTexture);
    EXPECT_FALSE(shown("Canvas/Garage/Buy"));
    const int gold = profile().Gold();
    garage().Buy();
    EXPECT_EQ(profile().Gold(), gold);
    EXPECT_FALSE(profile().IsBusMaterialInInventory(0, texture, index));
  }
  // Without a material loader the bus has its authored look alone: nothing else is for sale.
  engine->world().destroy(*onShow("bus_modern")->getComponent<MaterialLoader>());
  engine->runFrame();
  // Colour 1 is a real finish of this bus while its loader is present, so the refusal must come
  // from the loader being gone.
  garage().SelectColor(1);
  EXPECT_TRUE(log::contains("has no colour 1"));
  EXPECT_FALSE(shown("Canvas/MaterialPanel/Buy"));
  garage().Buy();
  EXPECT_FALSE(profile().IsBusMaterialInInventory(0, false, 1));
}

TEST_F(GarageTest, AFinishOfABusNotOwnedIsNotForSale) {
  profile().Gold(100000);
  open();
  press("Canvas/Garage/Next");
  press("Canvas/Garage/Colors");
  press("Canvas/MaterialPanel/bus_london/Colors/1");
  EXPECT_EQ(text("Canvas/Garage/Price/Text"), "20000$") << "the bus's price stays";
  garage().Buy();
  // 100000 - 20000 = 80000: the picked colour is neither charged nor granted along with the bus.
  EXPECT_EQ(profile().Gold(), 80000) << "the bus was bought, at its own price";
  EXPECT_TRUE(profile().CheckBus("bus_london"));
  EXPECT_FALSE(profile().IsBusMaterialInInventory(1, false, 1));
}

TEST_F(GarageTest, ChangingBusPutsPaintZeroOnTheNewOne) {
  open();
  profile().addBus("bus_london");
  // Puts texture 2 of bus 0 in the inventory, so the panel offers Select; on a finish not owned
  // that button would be hidden and the press below would do nothing.
  profile().BuyBusMaterial(0, true, 2);
  press("Canvas/Garage/Textures");
  press("Canvas/MaterialPanel/bus_modern/Textures/2");
  press("Canvas/MaterialPanel/Select");
  EXPECT_TRUE(profile().CurrentBusMaterialIsTexture());
  EXPECT_EQ(profile().CurrentBusMaterialIndex(), 2);

  // Bus 1 is owned, so it becomes current at once, and texture 2 must not carry over from bus 0 to
  // a bus with lists of its own.
  press("Canvas/Garage/Next");
  EXPECT_EQ(profile().CurrentBus(), 1);
  EXPECT_FALSE(profile().CurrentBusMaterialIsTexture());
  EXPECT_EQ(profile().CurrentBusMaterialIndex(), 0);
  EXPECT_EQ(wornOnShow("bus_london"), "Red");
  EXPECT_FALSE(log::contains("is not in its list"));
}

TEST_F(GarageTest, DevelopmentKeysStepThroughTheFinishesWithinTheLists) {
  open();
  Input& input = engine->service<Input>();
  // One frame down and one frame up, so that each call counts as a fresh key press rather than one
  // long hold.
  auto tap = [&](const char* key) {
    input.setKey(key, true);
    engine->runFrame();
    input.setKey(key, false);
    engine->runFrame();
  };
  tap("q");
  EXPECT_EQ(wornOnShow("bus_modern"), "Blue");
  // Six steps in all from colour 0, but the list ends at index 3, so the surplus taps must stay
  // there.
  for (int i = 0; i < 5; ++i) tap("q");
  EXPECT_EQ(wornOnShow("bus_modern"), "Green") << "the last colour";
  tap("e");
  EXPECT_EQ(wornOnShow("bus_modern"), "Stars") << "the last texture";
  // More taps than there are textures, so stepping back has to stop at the end of the list.
  for (int i = 0; i < 5; ++i) tap("w");
  EXPECT_EQ(wornOnShow("bus_modern"), "Stripes");
  EXPECT_FALSE(log::contains("is not in its list"));
}

TEST(CarColor, HoldsTheFirstMaterialAtItsColour) {
  Engine engine;
  SceneObject& o = engine.world().create("Taxi");
  auto& paint = o.addComponent<Material>();
  auto& renderer = o.addComponent<MeshRenderer>();
  renderer.setMaterial(&paint);
  auto& color = o.addComponent<CarColor>();
  color.carColor = {1, 0.5f, 0, 1};
  engine.runFrame();
  EXPECT_EQ(paint.color, (Color{1, 0.5f, 0, 1}));
  // Painting it black between frames shows that the colour is written again each frame, not just
  // at the start.
  paint.color = {0, 0, 0, 1};
  engine.runFrame();
  EXPECT_EQ(paint.color, (Color{1, 0.5f, 0, 1}));
}

}  // namespace
