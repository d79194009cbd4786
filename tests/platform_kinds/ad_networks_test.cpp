/*
 * Runs two simulated ad networks in fixed time steps and checks which notices arrive, in what
 * order, and when the ad display is covered. Loads finish and notices arrive in later frames, so
 * the tests step the clock to just before and just after an expected moment. The first network
 * calls handlers set on each ad object, while the second reports to registered listeners by
 * placement name. Both share the engine's AdDisplay, and each keeps a timed record of its calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ad_display.h"
#include "platform/engine.h"
#include "platform/rendering.h"
#include "platform/simulated_first_ad_network.h"
#include "platform/simulated_second_ad_network.h"

using namespace citybus;

namespace {

// Fifty frames make a second. The checks bracket a moment by a tenth of a second or more, which is
// several frames, so a frame gained or lost to rounding does not decide a result.
constexpr float kFrame = 0.02f;

// What a network told the game, in order.
struct Heard : SecondNetworkListener {
  std::vector<std::string> lines;
  void onNetworkReady(const std::string& p) override { lines.push_back("ready " + p); }
  void onNetworkError(const std::string& m) override { lines.push_back("error " + m); }
  void onNetworkStart(const std::string& p) override { lines.push_back("start " + p); }
  // Each notice becomes one string, so a test can compare the whole sequence, order included, with
  // a single vector.
  void onNetworkFinish(const std::string& p, SecondNetworkResult r) override {
    lines.push_back("finish " + p + " " +
                    (r == SecondNetworkResult::Finished  ? "finished"
                     : r == SecondNetworkResult::Skipped ? "skipped"
                                                         : "failed"));
  }
};

struct FirstNetwork : ::testing::Test {
  Engine engine;
  // The two references are initialised from engine, so engine has to stay declared above them.
  SimulatedFirstAdNetwork& net = SimulatedFirstAdNetwork::of(engine);
  AdDisplay& display = engine.service<AdDisplay>();
  std::vector<std::string> heard;

  // Returns the ad it was given, so a create call can be wrapped in place. Call it before load, or
  // an early notice could be missed.
  std::shared_ptr<FirstNetworkFullScreenAd> listen(std::shared_ptr<FirstNetworkFullScreenAd> ad,
                                                   const std::string& name) {
    // The handlers hold the fixture by pointer and the name by value. They do not hold the ad, so
    // they never keep it alive.
    ad->onFailedToLoad = [this, name](const std::string& e) { heard.push_back(name + " failed " + e); };
    ad->onClosed = [this, name] { heard.push_back(name + " closed"); };
    ad->onEarnedReward = [this, name](const std::string&, double) { heard.push_back(name + " earned"); };
    return ad;
  }
  void run(float seconds) { engine.runFor(seconds, kFrame); }
};

TEST_F(FirstNetwork, NotifiesLaterOnTheFrameThreadOnTheUnscaledClock) {
  bool ready = false;
  net.initialize([&] { ready = true; });
  EXPECT_FALSE(ready);
  // A paused game (time scale 0) still initialises, loads and shows its ads.
  engine.clock().setTimeScale(0);
  // Initialisation finishes somewhere between 0.4 and 0.6 seconds of unscaled time; with the scale
  // at 0, scaled time would never get there.
  run(0.4f);
  EXPECT_FALSE(ready);
  run(0.2f);
  EXPECT_TRUE(ready);

  auto ad = listen(net.createInterstitial("test-interstitial"), "interstitial");
  ad->load();
  EXPECT_FALSE(ad->isLoaded());
  run(0.6f);
  ASSERT_TRUE(ad->isLoaded());
  ad->show();
  ASSERT_TRUE(display.covered());
  EXPECT_EQ(display.fullScreen()->kind, AdDisplay::FullScreen::Kind::Interstitial);
  EXPECT_TRUE(heard.empty());
  // The interstitial is still up after 1.9 seconds and gone by 2.1, with nobody closing it.
  run(1.9f);
  EXPECT_TRUE(display.covered());
  run(0.2f);
  EXPECT_FALSE(display.covered());
  EXPECT_EQ(heard, (std::vector<std::string>{"interstitial closed"}));

  auto video = listen(net.createRewardedAd("test-rewarded"), "rewarded");
  video->load();
  run(0.6f);
  video->show();
  // After 4.9 seconds the only line is still the interstitial's. By 5.1 the video has ended, and
  // the reward is told before the close.
  run(4.9f);
  EXPECT_EQ(heard.size(), 1u);
  run(0.2f);
  EXPECT_EQ(heard, (std::vector<std::string>{"interstitial closed", "rewarded earned",
                                             "rewarded closed"}));
}

TEST_F(FirstNetwork, FillScriptedFailuresAndHowAShowEnds) {
  // One scripted failure is spent by the first load, so a second load of the same ad succeeds
  // without resetting anything.
  net.interstitials.failNextLoads = 1;
  auto ad = listen(net.createInterstitial("i"), "interstitial");
  ad->load();
  run(0.6f);
  EXPECT_FALSE(ad->isLoaded());
  ad->load();
  run(0.6f);
  EXPECT_TRUE(ad->isLoaded());
  EXPECT_EQ(heard, (std::vector<std::string>{"interstitial failed no fill"}));

  heard.clear();
  net.rewarded.fills = false;
  auto empty = listen(net.createRewardedAd("r"), "rewarded");
  empty->load();
  run(0.6f);
  // Showing an ad that did not load covers nothing and adds no notice: the load failure stays the
  // only line.
  empty->show();
  EXPECT_FALSE(display.covered());
  EXPECT_EQ(heard, (std::vector<std::string>{"rewarded failed no fill"}));

  heard.clear();
  net.rewarded.fills = true;
  // A show that ends as Skipped tells of the close but not of a reward. Shortening it to one
  // second lets run(1.1f) reach its end.
  net.rewarded.showEnd = AdShowEnd::Skipped;
  net.rewarded.showSeconds = 1;
  auto skipped = listen(net.createRewardedAd("r"), "rewarded");
  skipped->load();
  run(0.6f);
  skipped->show();
  run(1.1f);
  EXPECT_EQ(heard, (std::vector<std::string>{"rewarded closed"}));

  // The scripted throw is used up by one show. The ad stays loaded and the display uncovered, so
  // the second show works.
  net.simulation().throwOnNext("rewarded.show", "the network fell over");
  auto throwing = net.createRewardedAd("r");
  throwing->load();
  run(0.6f);
  EXPECT_THROW(throwing->show(), std::runtime_error);
  EXPECT_FALSE(display.covered());
  EXPECT_NO_THROW(throwing->show());
  EXPECT_TRUE(display.covered());
}

TEST_F(FirstNetwork, APlayersCloseEndsAnInterstitialClosedAndARewardedVideoUnpaid) {
  auto ad = listen(net.createInterstitial("i"), "interstitial");
  auto video = listen(net.createRewardedAd("r"), "rewarded");
  ad->load();
  video->load();
  run(0.6f);
  ad->show();
  // The display is uncovered at once, but onClosed waits for a later frame, which is why heard is
  // still empty here.
  display.close();
  EXPECT_FALSE(display.covered());
  EXPECT_TRUE(heard.empty());
  run(0.1f);
  EXPECT_EQ(heard, (std::vector<std::string>{"interstitial closed"}));

  video->show();
  run(3);
  // Closed at three seconds, before the reward is due at about five. Running three more passes
  // that point and shows that no late reward arrives.
  display.close();
  run(3);
  EXPECT_EQ(heard, (std::vector<std::string>{"interstitial closed", "rewarded closed"}));
}

TEST_F(FirstNetwork, ADestroyedOrDroppedAdNotifiesNothingMore) {
  auto ad = listen(net.createInterstitial("i"), "interstitial");
  ad->load();
  run(0.6f);
  ad->show();
  // Destroying an ad on show uncovers the display at once and cancels its close notice.
  ad->destroy();
  EXPECT_FALSE(display.covered());
  auto other = listen(net.createRewardedAd("r"), "rewarded");
  other->load();
  run(0.6f);
  other->show();
  // Drops the test's only reference while the video is showing. The six seconds that follow
  // outlast a full video, so a leftover timer would have been heard.
  other.reset();
  run(6);
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(display.covered());
}

TEST_F(FirstNetwork, BannersShowOnceLoadedUntilDestroyedAndNativeAdsHandOverAnIcon) {
  auto top = net.createBanner("b1", BannerSize::Standard, BannerPosition::TopRight);
  auto bottom = net.createBanner("b2", BannerSize::FullWidth, BannerPosition::Bottom);
  top->load();
  bottom->load();
  // Banners have no show call; they appear by themselves once loaded.
  EXPECT_TRUE(display.banners().empty());
  run(0.6f);
  ASSERT_EQ(display.banners().size(), 2u);
  ScreenRect a = AdDisplay::place(display.banners()[0], 1280, 720, 1);
  ScreenRect b = AdDisplay::place(display.banners()[1], 1280, 720, 1);
  // On a 1280 by 720 screen at scale 1, the standard banner is 320 by 50, so its left edge is 1280
  // - 320 = 960. The full-width one sits at 720 - 50 = 670.
  EXPECT_EQ((std::vector<float>{a.x, a.y, a.width, a.height}), (std::vector<float>{960, 0, 320, 50}));
  EXPECT_EQ((std::vector<float>{b.x, b.y, b.width, b.height}), (std::vector<float>{0, 670, 1280, 50}));
  top->destroy();
  ASSERT_EQ(display.banners().size(), 1u);
  EXPECT_EQ(display.banners()[0].unit, "b2");

  auto loader = net.createNativeLoader("n");
  std::shared_ptr<FirstNetworkNativeAd> got;
  loader->onLoaded = [&](std::shared_ptr<FirstNetworkNativeAd> ad) { got = std::move(ad); };
  loader->load();
  EXPECT_EQ(got, nullptr);
  run(0.6f);
  ASSERT_NE(got, nullptr);
  ASSERT_NE(got->icon(), nullptr);
  EXPECT_GT(got->icon()->width(), 0);
  SceneObject& slot = engine.world().create("Slot");
  got->registerIconView(slot);
  ASSERT_EQ(net.iconViews().size(), 1u);
  EXPECT_EQ(net.iconViews()[0].get(), &slot);
  // Only the object registered as an icon view counts as pressed, and that press goes into the
  // call record under the object's name.
  EXPECT_TRUE(net.pressed(slot));
  EXPECT_FALSE(net.pressed(engine.world().create("Elsewhere")));
  EXPECT_TRUE(net.simulation().called("native.click Slot"));
}

TEST(SecondNetwork, PlacementsLoadAfterInitialisationAndEachShowEndsWithItsResult) {
  Engine engine;
  SimulatedSecondAdNetwork& net = SimulatedSecondAdNetwork::of(engine);
  AdDisplay& display = engine.service<AdDisplay>();
  Heard heard;
  // Added before initialize, so that the first ready notices are heard.
  net.addListener(heard);
  net.initialize("1234567", true);
  EXPECT_TRUE(net.testMode());
  EXPECT_FALSE(net.isReady());
  engine.runFor(1.1f, kFrame);
  EXPECT_TRUE(net.isReady());
  EXPECT_TRUE(net.isReady("rewardedVideo"));
  EXPECT_FALSE(net.isReady("elsewhere"));
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"ready video", "ready rewardedVideo"}));

  heard.lines.clear();
  // Without a name, show and isReady mean the "video" placement here, as the "start video" line
  // below proves. Readiness ends at once, while the start notice waits for a frame.
  net.show();
  EXPECT_TRUE(heard.lines.empty());
  EXPECT_FALSE(net.isReady());
  engine.runFor(2.1f, kFrame);
  net.show("rewardedVideo");
  engine.runFor(1, kFrame);
  // One second into the rewarded video, so it finishes as skipped.
  display.close();
  engine.runFor(0.1f, kFrame);
  net.show("elsewhere");
  engine.runFor(0.1f, kFrame);
  // "ready video" falls between the start and finish of the other placement: the first video ended
  // within its 2.1 seconds and loaded again while the rewarded one was showing.
  EXPECT_EQ(heard.lines,
            (std::vector<std::string>{"start video", "finish video finished", "start rewardedVideo",
                                      "ready video", "finish rewardedVideo skipped",
                                      "error placement elsewhere is not ready"}));

  // Shown placements load again; a removed listener hears nothing.
  engine.runFor(0.6f, kFrame);
  EXPECT_TRUE(net.isReady("rewardedVideo"));
  net.removeListener(heard);
  heard.lines.clear();
  net.show("rewardedVideo");
  engine.runFor(6, kFrame);
  EXPECT_TRUE(heard.lines.empty());

  SecondNetworkMetaData consent{"gdpr", {}};
  consent.set("consent", "true");
  net.setMetaData(consent);
  EXPECT_EQ(net.metaData("gdpr", "consent"), "true");
  // A key that was never set gives no value, which differs from an empty string.
  EXPECT_EQ(net.metaData("gdpr", "other"), std::nullopt);
}

// The same headless run gives the same record, times and all.
TEST(AdSimulation, AHeadlessRunRepeatsItsRecord) {
  auto runOnce = [] {
    Engine engine;
    SimulatedFirstAdNetwork& first = SimulatedFirstAdNetwork::of(engine);
    SimulatedSecondAdNetwork& second = SimulatedSecondAdNetwork::of(engine);
    std::shared_ptr<FirstNetworkFullScreenAd> ad;
    first.initialize([&] {
      ad = first.createInterstitial("i");
      // Captures the variable by reference rather than copying the pointer, so the ad does not own
      // itself through its own handler. Loading again on each close keeps the show cycle going.
      ad->onClosed = [&] { ad->load(); };
      ad->load();
    });
    second.initialize("g", false);
    for (int i = 0; i < 300; ++i) {
      engine.runFrame(kFrame);
      if (ad && ad->isLoaded()) ad->show();
      // 300 frames of 0.02 make six seconds, and this offers the second network a show once a
      // second, at frames 0, 50 and so on up to 250.
      if (i % 50 == 0 && second.isReady()) second.show();
    }
    std::vector<std::string> out;
    for (AdSimulation* s : {&first.simulation(), &second.simulation()})
      for (const AdSimulation::Call& c : s->calls())
        out.push_back(std::to_string(c.time) + " " + c.text);
    return out;
  };
  std::vector<std::string> one = runOnce();
  // Two empty records would also be equal, so this makes sure the run did something.
  EXPECT_GT(one.size(), 10u);
  EXPECT_EQ(one, runOnce());
}

}  // namespace
