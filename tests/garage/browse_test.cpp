/*
 * Drives the garage menu through its buttons and checks what a player sees against what the
 * profile stores: browsing, buying, start-up from odd profiles, and the ad and store links. Each
 * test writes the profile first where the start-up must read it, then calls open(), since the
 * garage starts in that first frame. press() clicks and runs one frame, so labels can be read
 * straight after it, while direct calls on garage() run none. The bus order the tests rely on is
 * bus_modern 0, bus_london 1, bus_school 2 and bus_direksiyonlu 4.
 */
#include <string>
#include <vector>

#include "ads/ad_requests.h"
#include "catalogue/game_configs.h"
#include "garage.h"
#include "platform/application.h"
#include "platform/physics.h"

using namespace citybus;

namespace {

const char* const kGoldLabels[] = {"Canvas/Main/Gold", "Canvas/Garage/Gold",
                                   "Canvas/Store/Gold", "Canvas/Levels/Gold"};

TEST_F(GarageTest, AFreshProfileShowsTheFirstBusOwnedWithoutPriceOrBuyButton) {
  open();
  EXPECT_TRUE(profile().CheckBus("bus_modern"));
  EXPECT_EQ(profile().CurrentBus(), 0);
  EXPECT_EQ(store().getInt("OneTime"), 1);
  ASSERT_TRUE(onShow("bus_modern"));
  EXPECT_FALSE(shown("Canvas/Garage/Price"));
  EXPECT_FALSE(shown("Canvas/Garage/Buy"));
  EXPECT_FALSE(shown("Canvas/Garage/Select")) << "it is the current bus already";
  EXPECT_TRUE(shown("Canvas/Garage/Selected"));
  // text() gives "<hidden>" for a label out of sight, so this also proves that all four are
  // visible at once.
  for (const char* label : kGoldLabels) EXPECT_EQ(text(label), "2000$") << label;
  for (const char* group : {"Speed", "Acceleration", "Handling"})
    for (std::string_view id : GameConfigs::Busses)
      EXPECT_EQ(shown("Canvas/Garage/" + std::string(group) + "/" + std::string(id)),
                id == "bus_modern")
          << group << " " << id;

  // Gold paid elsewhere shows within ten seconds.
  profile().Gold(2500);
  // Writing the profile directly does not go through the garage, so the label has to catch up by
  // itself; the extra 0.1 s clears the ten-second mark.
  engine->runFor(10.1f);
  EXPECT_EQ(text("Canvas/Garage/Gold"), "2500$");
}

TEST_F(GarageTest, ABusIsBoughtWithExactlyItsPriceAndNotWithOneGoldLess) {
  open();
  press("Canvas/Garage/Next");
  EXPECT_EQ(text("Canvas/Garage/Price/Text"), "20000$");
  EXPECT_TRUE(shown("Canvas/Garage/Buy"));
  EXPECT_FALSE(shown("Canvas/Garage/Select"));
  EXPECT_FALSE(shown("Canvas/Garage/Selected"));
  EXPECT_EQ(profile().CurrentBus(), 0) << "browsing onto a bus not owned keeps the current one";

  profile().Gold(19999);
  press("Canvas/Garage/Buy");
  EXPECT_TRUE(shown("Canvas/NotEnoughGold"));
  EXPECT_EQ(profile().Gold(), 19999);
  EXPECT_FALSE(profile().CheckBus("bus_london"));
  // Closed here so that the check after the second purchase cannot be confused by a message left
  // over from the first.
  press("Canvas/NotEnoughGold/Close");
  EXPECT_FALSE(shown("Canvas/NotEnoughGold"));

  profile().Gold(20000);
  press("Canvas/Garage/Buy");
  EXPECT_FALSE(shown("Canvas/NotEnoughGold"));
  EXPECT_EQ(profile().Gold(), 0);
  for (const char* label : kGoldLabels) EXPECT_EQ(text(label), "0$") << label;
  // find() passes over hidden objects, so the label is reached from the visible canvas with
  // findChild().
  EXPECT_EQ(find("Canvas")->findChild("NotEnoughGold/Gold")->getComponent<Text>()->text, "0$")
      << "a hidden label is kept up to date too";
  EXPECT_TRUE(profile().CheckBus("bus_london"));
  // Buying also makes the bus current: the index goes from 0 to 1 without a select press.
  EXPECT_EQ(profile().CurrentBus(), 1);
  EXPECT_FALSE(shown("Canvas/Garage/Buy"));
  EXPECT_FALSE(shown("Canvas/Garage/Price"));
}

TEST_F(GarageTest, BrowsingStopsAtBothEndsAndMakesAnOwnedBusCurrentAtOnce) {
  profile().addBus("bus_school");
  open();
  press("Canvas/Garage/Back");
  EXPECT_EQ(garage().selectedBusIndex, 0);
  EXPECT_TRUE(onShow("bus_modern"));

  // The first press lands on bus_london, which is not owned, and the second on bus_school, which
  // is.
  press("Canvas/Garage/Next");
  press("Canvas/Garage/Next");
  EXPECT_EQ(profile().CurrentBus(), 2) << "no select press needed";
  // From index 2, two presses reach 4, the last bus; the third must change nothing.
  for (int i = 0; i < 3; ++i) press("Canvas/Garage/Next");
  EXPECT_EQ(garage().selectedBusIndex, 4);
  EXPECT_TRUE(onShow("bus_direksiyonlu"));
  EXPECT_FALSE(onShow("bus_modern")) << "the old copy is removed";
  EXPECT_EQ(profile().CurrentBus(), 2);
}

TEST_F(GarageTest, TheBusOnShowFollowsTheTurntableWithoutFalling) {
  open();
  SceneObject& turntable = *find("Turntable");
  SceneObject& copy = *onShow("bus_modern");
  auto* body = copy.getComponent<RigidBody>();
  EXPECT_FALSE(body->useGravity());
  // Comparing with the whole mask demands each of its bits; a plain non-zero test would pass with
  // one axis frozen.
  EXPECT_EQ(body->constraints() & RigidBody::FreezePosition, RigidBody::FreezePosition);

  turntable.transform().setEulerAngles({0, 90, 0});
  engine->runFor(1);
  // A second is long enough to expose a fall: free fall at 9.8 m/s² would cover about 4.9 units.
  EXPECT_LT(distance(copy.transform().position(), Vec3{0, 3, 8}), 1e-3f);
  EXPECT_NEAR(copy.transform().eulerAngles().y, 90, 1e-2f);
}

TEST_F(GarageTest, AStoredCurrentBusOutsideTheCatalogueShowsTheFirstOwnedBus) {
  // With five buses the valid indexes are 0 to 4, so 7 lies past the end and -1 before the start.
  for (int stored : {7, -1}) {
    SCOPED_TRACE(stored);
    // Destroys the old engine before the next is built; assignment alone would build the new one
    // while the old still lived.
    engine.reset();
    engine = gameEngineOn(CITYBUS_FIXTURE_DIR "/garage");
    // Marks the first-run set-up as done, so bus_modern is not granted and bus_school, index 2, is
    // the first owned bus.
    store().setInt("OneTime", 1);
    profile().addBus("bus_school");
    profile().CurrentBus(stored);
    log::clear();
    open();
    EXPECT_EQ(garage().selectedBusIndex, 2);
    EXPECT_TRUE(onShow("bus_school"));
    EXPECT_TRUE(log::contains("is not in the catalogue"));
  }
}

TEST_F(GarageTest, AnOlderProfileStartsOverKeepingItsGoldPlusTheStartingGold) {
  profile().addBus("bus_london");
  profile().addLevel("7");
  store().setString("Version", "1.0");
  store().setInt("Gold", 5000);
  store().setInt("OneTime", 1);
  open();
  // 5000 stored plus the 2000 a new profile starts with.
  EXPECT_EQ(profile().Gold(), 7000);
  // The whole list is compared, in order, so this also proves that bus_london was dropped.
  EXPECT_EQ(profile().Busses(), (std::vector<std::string>{"bus_direksiyonlu1", "bus_modern"}));
  EXPECT_EQ(profile().Levels(), std::vector<std::string>{"1"});
  EXPECT_EQ(profile().Version(), GameConfigs::Version);
  EXPECT_EQ(text("Canvas/Garage/Gold"), "7000$");
}

TEST_F(GarageTest, ASpecialBusIsShownButCannotBeBoughtByAnyPath) {
  // Far more than a bus costs, so a refusal cannot come from lack of gold.
  profile().Gold(1000000);
  open();
  for (int i = 0; i < 4; ++i) press("Canvas/Garage/Next");
  ASSERT_TRUE(onShow("bus_direksiyonlu"));
  EXPECT_TRUE(shown("Canvas/Garage/Special"));
  EXPECT_EQ(text("Canvas/Garage/Price/Text"), "");
  EXPECT_FALSE(shown("Canvas/Garage/Buy"));

  garage().Buy();  // what a stray binding would do
  press("Canvas/Garage/Colors");
  // With a finish picked, the next Buy() tries the finish route instead of the bus route.
  garage().SelectColor(1);
  garage().Buy();
  // Entering the garage with the special bus stored as the current one.
  profile().CurrentBus(4);
  garage().LoadCurrentBus();
  engine->runFrame();
  EXPECT_TRUE(shown("Canvas/Garage/Special"));
  EXPECT_FALSE(shown("Canvas/Garage/Buy"));
  EXPECT_FALSE(shown("Canvas/MaterialPanel/Buy"));
  garage().Buy();

  EXPECT_FALSE(profile().CheckBus("bus_direksiyonlu"));
  // Unchanged gold covers all three Buy() calls above, since a sale by any of them would have
  // lowered it.
  EXPECT_EQ(profile().Gold(), 1000000);
}

TEST_F(GarageTest, OffersAVideoAnAdAndTheStorePages) {
  RecordingAds ads(*engine);
  open();
  garage().RewardVideo();
  garage().playad();
  // Both requests are compared in call order; the reward offer carries the amount as text.
  EXPECT_EQ(ads.requests, (std::vector<std::string>{"RewardVideo:2000$", "NetA_NetB"}));
  press("Canvas/Garage/RateUs");
  press("Canvas/Garage/MoreGames");
  EXPECT_EQ(engine->service<Application>().openedAddresses(),
            (std::vector<std::string>{"market://details?id=" +
                                          std::string(Application::identifier()),
                                      "https://example.org/maker"}));
}

}  // namespace
