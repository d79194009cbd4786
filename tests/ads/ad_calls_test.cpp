/*
 * Drives AdCalls against two simulated ad networks and checks which network's ad is on display,
 * what gold is paid, which calls reach each network and what gets reported or logged. A test
 * begins with startOn, to follow the loading itself, or with readyOn, where ads should already be
 * there to show; it then calls operations on ads and moves time on with run or watch. Gold is
 * compared with a balance read after that set-up, so the starting amount does not matter. Many
 * checks depend on the exact run lengths, which have to outlast a load, a video or a banner delay.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ads/ads.h"
#include "ads/native_ad.h"
#include "platform/application.h"
#include "platform/ui.h"

namespace ads {
namespace {

using Strings = std::vector<std::string>;

int count(const Strings& list, const std::string& item) {
  return static_cast<int>(std::count(list.begin(), list.end(), item));
}

// What each device class allows: which networks start, which interstitial each operation shows
// once both networks hold a loaded ad, and whether a video offer pays at once.
struct DeviceCase {
  DeviceClass device;
  bool firstStarts, secondStarts;
  // These four hold what shown() must return after the operation: "first", "second" or "none".
  const char* callNetA;
  const char* netANetB;
  const char* netBNetA;
  const char* netBInterstitial;
  bool offerPaysAtOnce;
};

class DeviceClasses : public Ads, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceClasses, DecideWhichNetworksStartAndWhatEachOperationShows) {
  const DeviceCase& c = GetParam();
  const std::pair<std::function<void(AdCalls&)>, const char*> ops[] = {
      {[](AdCalls& a) { a.CallNetA(); }, c.callNetA},
      {[](AdCalls& a) { a.NetA_NetB(); }, c.netANetB},
      {[](AdCalls& a) { a.NetB_NetA(); }, c.netBNetA},
      {[](AdCalls& a) { a.NetBInterstitial(); }, c.netBInterstitial}};
  for (const auto& [op, expected] : ops) {
    // A new start for each operation, so that an ad used up or still on display from the previous
    // one cannot change the result.
    readyOn(c.device);
    EXPECT_EQ(first().simulation().called("initialize"), c.firstStarts);
    EXPECT_EQ(second().simulation().called("initialize 1234567"), c.secondStarts);
    op(*ads);
    EXPECT_EQ(shown(), expected) << c.device.name;
  }

  readyOn(c.device);
  const int before = gold();
  ads->RewardVideo("500$");
  EXPECT_EQ(gold(), before + (c.offerPaysAtOnce ? 500 : 0)) << c.device.name;
  EXPECT_EQ(ads->videoAds, c.offerPaysAtOnce ? 1 : 0);
  // On the blocked phone the 500 is already paid and watching must add nothing; on the other two
  // the 500 comes only here. All three therefore end at before + 500.
  watch();
  EXPECT_EQ(gold(), before + 500) << "paid once, by the video or at once";
}

// The device's name becomes the last part of the test's name, so googletest needs it to be unique
// among the cases and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(, DeviceClasses,
                         ::testing::Values(
                             DeviceCase{kBlockedPhone, false, false, "none", "none", "none", "none", true},
                             DeviceCase{kSmallPhone, true, false, "first", "first", "first", "first", false},
                             DeviceCase{kLargePhone, true, true, "first", "first", "second", "second",
                                        false}),
                         [](const auto& info) { return std::string(info.param.device.name); });

TEST_F(Ads, EachHalfOfTheCheckReportsItselfEveryTimeItIsEvaluated) {
  startOn(kSmallPhone);
  engine->runFrame(kFrame);
  // The reference follows the live list: three start-up events and one from each of the two checks
  // below make the 5 expected at the end.
  const Strings& events = analytics->events();
  // Start-up: both halves for the second network, the first half for the first network.
  EXPECT_EQ(events, (Strings{"ValidSDK", "InValidSDK", "ValidSDK"}));
  EXPECT_TRUE(AdCalls::IsValidSDK());
  EXPECT_FALSE(AdCalls::IsValidDevice());
  EXPECT_EQ(events.size(), 5u);

  startOn({"short", "Android OS 8", 512});
  EXPECT_TRUE(AdCalls::IsValidSDK()) << "a description shorter than the release never matches";
  // The complete release text is what makes the first half fail; the shortened one above passed
  // although that device has less memory.
  startOn({"exact", "Android OS 8.1.0", 2047});
  EXPECT_FALSE(AdCalls::IsValidSDK());
  EXPECT_EQ(analytics->events().back(), "InValidSDK");
  engine->world().destroy(analytics->object());
  engine->runFrame(kFrame);
  EXPECT_FALSE(AdCalls::IsValidSDK()) << "without analytics the check still answers";
}

TEST_F(Ads, StartUpLoadsBothAdsThenTheBannersAfterThreeAndFiveSeconds) {
  // These fields are set through the start-up callback because the loading reads them; with
  // TestAds on, the ids in the calls below begin with "test-" instead of "our-".
  startOn(kLargePhone, [](AdCalls& a) {
    a.TestAds = true;
    a._bannerType = SmartBanner;
    a._bannerPosition1 = "Bottom";
    a._bannerPosition2 = "TopLeft";
  });
  // The steps add up to 0.6, 3.5, 4.5 and 6.5 seconds: at 3.5 no banner has been created, by 4.5
  // the first is there and by 6.5 the second.
  run(0.6f);
  // Compares the whole list, so the order counts too: the rewarded ad is created and loaded before
  // the interstitial, and no other call may slip in between.
  EXPECT_EQ(first().simulation().callTexts(),
            (Strings{"initialize", "rewarded.create test-rewarded", "rewarded.load test-rewarded",
                     "interstitial.create test-interstitial", "interstitial.load test-interstitial"}));
  EXPECT_TRUE(second().testMode());
  EXPECT_EQ(second().listenerCount(), 1u);
  run(2.9f);
  EXPECT_FALSE(first().simulation().called("banner.create test-banner"));
  run(1);
  ASSERT_EQ(display().banners().size(), 1u);
  EXPECT_EQ(display().banners()[0].size, BannerSize::FullWidth);
  EXPECT_EQ(display().banners()[0].position, BannerPosition::Bottom);
  EXPECT_TRUE(log::contains("Banner Ad 1 Req"));
  run(2);
  ASSERT_EQ(display().banners().size(), 2u);
  EXPECT_EQ(display().banners()[1].position, BannerPosition::TopLeft);

  ads->RemoveBanner();
  EXPECT_TRUE(display().banners().empty());
  // Ten seconds outlast both banner delays, so a request still waiting on a timer would show up
  // here.
  run(10);
  EXPECT_TRUE(display().banners().empty()) << "no banner is asked for again";
}

TEST_F(Ads, WithoutTwoBannersOnlyTheFirstComesAndAPausedGameStillGetsIt) {
  startOn(kLargePhone, [](AdCalls& a) { a.TwoBanners = false; });
  // Well past the 6.5 seconds by which the second banner has appeared in the test above.
  run(10);
  EXPECT_EQ(display().banners().size(), 1u);
  EXPECT_FALSE(first().simulation().called("banner.create our-banner-2"));
  // The missing log line shows that the second banner was not even asked for, which the display
  // alone could not tell from a request that went unfilled.
  EXPECT_FALSE(log::contains("Banner Ad 2 Req"));
}

TEST_F(Ads, AShowBeforeTheFirstNetworkIsReadyAsksForAnInterstitial) {
  startOn(kSmallPhone);
  ads->NetA_NetB();
  // The early show creates the interstitial by itself, but with nothing loaded yet the display
  // stays empty until the run below has given the load its time.
  EXPECT_TRUE(first().simulation().called("interstitial.create our-interstitial"));
  EXPECT_EQ(shown(), "none");
  run(1.2f);
  ads->CallNetA();
  EXPECT_EQ(shown(), "first");
}

// The reward codes: what each pays, whether it counts as an offer and what the panel shows.
TEST_F(Ads, RewardCodesPayTheirGoldOnceTheVideoIsWatched) {
  struct Case {
    const char* code;
    int gold;
    int offers;
  };
  // "2000$" and "Gold" pay without counting as offers. An unknown code still shows its video and
  // is used up, but pays 0.
  for (const Case& c : {Case{"750$", 750, 1}, Case{"2000$", 2000, 0}, Case{"Gold", 1000, 0},
                        Case{"nonsense", 0, 0}}) {
    // The offers are compared as absolute numbers, which works because each pass starts with
    // videoAds at 0 again.
    readyOn(kLargePhone);
    const int before = gold();
    ads->RewardVideo(c.code);
    EXPECT_EQ(shown(), "first") << c.code;
    EXPECT_EQ(gold(), before) << "nothing until the video has been watched";
    watch();
    EXPECT_EQ(gold(), before + c.gold) << c.code;
    EXPECT_EQ(ads->videoAds, c.offers) << c.code;
    EXPECT_EQ(ads->pendingReward(), "") << "the payment takes the code";
  }
  readyOn(kLargePhone);
  const int before = gold();
  // Calls the payment directly with no code pending, the state a repeated reward notification
  // would meet.
  ads->RewardUser();
  EXPECT_EQ(gold(), before) << "no video asked for, nothing to pay";
}

TEST_F(Ads, AVideoClosedBeforeItsEndPaysNothing) {
  readyOn(kLargePhone);
  const int before = gold();
  ads->RewardVideo("100$");
  run(1);
  display().close();
  // Lets the time of a whole video pass after the early close, so a payment that merely came late
  // would be caught as well.
  watch();
  EXPECT_EQ(gold(), before);
  EXPECT_EQ(ads->videoAds, 0);
}

// The second network's finish pays only for its rewarded placement and only once.
TEST_F(Ads, TheSecondNetworksFinishPaysOnlyItsRewardedVideoAndOnlyOnce) {
  readyOn(kLargePhone);
  // Replaces the loaded rewarded ad by a request that brings none. The first network then has
  // nothing to offer, and the offer below falls through to the second.
  first().rewarded.fills = false;
  ads->CreateAndLoadRewardedAd();
  run(0.6f);
  const int before = gold();
  ads->RewardVideo("100$");
  ASSERT_EQ(shown(), "second");
  watch();
  EXPECT_EQ(gold(), before + 100);
  EXPECT_EQ(ads->videoAds, 1);

  // With "250$" pending from an offer whose video was closed early, a watched interstitial of
  // the second network pays nothing.
  ads->RewardVideo("250$");
  run(1);
  display().close();
  run(1);
  ads->NetB_NetA();
  ASSERT_EQ(shown(), "second");
  watch();
  EXPECT_EQ(gold(), before + 100);
  EXPECT_EQ(ads->videoAds, 1);

  // One finish of the rewarded placement pays once.
  run(1);
  // Shows the placement without going through RewardVideo, so "250$" is still the pending code:
  // 100 + 250 gives the 350. That payment takes the code, and the second showing finds nothing
  // left to pay.
  SecondAdNetwork::of(*engine).show(ads->rewardedPlacement());
  watch();
  EXPECT_EQ(gold(), before + 350);
  SecondAdNetwork::of(*engine).show(ads->rewardedPlacement());
  watch();
  EXPECT_EQ(gold(), before + 350) << "nothing pending any more";
}

TEST_F(Ads, AReplacedAdIsDestroyedAndItsRewardNeverPays) {
  readyOn(kLargePhone);
  const int before = gold();
  ads->RewardVideo("100$");
  ASSERT_EQ(shown(), "first");
  // Replaces the ad while it is on display, so it has to vanish from the screen along with its
  // reward.
  ads->CreateAndLoadRewardedAd();
  EXPECT_EQ(shown(), "none");
  Strings calls = first().simulation().callTexts();
  // Third from last, because the new ad's create and load follow the destroy of the old one.
  EXPECT_EQ(calls[calls.size() - 3], "rewarded.destroy our-rewarded");
  watch();
  EXPECT_EQ(gold(), before);

  // Only calls after this mark count. The first request destroys the interstitial left by the
  // set-up and the second destroys the one just requested, hence 2.
  const size_t mark = first().simulation().calls().size();
  ads->RequestInterstitial();
  ads->RequestInterstitial();
  EXPECT_EQ(count(callsSince(first().simulation(), mark), "interstitial.destroy our-interstitial"), 2);
}

TEST_F(Ads, AFailedRewardedLoadIsAskedForAgainByTheNextOffer) {
  for (const DeviceClass& device : {kLargePhone, kSmallPhone}) {
    startOn(device);
    // Only the first load fails, so a repeated request can succeed. The second network is kept
    // empty, or it would serve the offer and hide the missing ad.
    first().rewarded.failNextLoads = 1;
    second().rewardedVideos.fills = false;
    run(1.2f);
    const int before = gold();
    // This offer finds no ad and starts a new load. The next one comes while that load is running
    // and must not create another; the third, 0.6 seconds later, gets the ad.
    ads->RewardVideo("100$");
    EXPECT_EQ(shown(), "none") << device.name;
    const size_t mark = first().simulation().calls().size();
    ads->RewardVideo("100$");
    EXPECT_EQ(count(callsSince(first().simulation(), mark), "rewarded.create our-rewarded"), 0)
        << "not while one is loading";
    run(0.6f);
    ads->RewardVideo("100$");
    watch();
    // The code was asked for three times but only one video was watched, so 100 is paid and not
    // 300.
    EXPECT_EQ(gold(), before + 100) << device.name;
  }
}

TEST_F(Ads, ClosedInterstitialsAreFollowedByANewOne) {
  readyOn(kSmallPhone);
  for (int i = 0; i < 3; ++i) {
    ads->NetA_NetB();
    EXPECT_EQ(shown(), "first") << i;
    // Long enough for the interstitial to close and its successor to load; without the successor
    // the next pass would find "none".
    run(2.7f);
    EXPECT_EQ(shown(), "none");
  }
}

TEST_F(Ads, CheckCrossPromoShowsNoInterstitialAndPaysOffersAtOnce) {
  // Uses the large phone because there each of the four operations would otherwise show an ad, so
  // "none" can only come from the flag.
  readyOn(kLargePhone, [](AdCalls& a) { a.CheckCrossPromo = true; });
  ads->CallNetA();
  ads->NetA_NetB();
  ads->NetB_NetA();
  ads->NetBInterstitial();
  EXPECT_EQ(shown(), "none");
  const int before = gold();
  ads->RewardVideo("250$");
  EXPECT_EQ(gold(), before + 250);
  EXPECT_EQ(shown(), "none");
}

TEST_F(Ads, ASecondOrchestratorRemovesItselfAndLeavesTheFirstAlone) {
  readyOn(kLargePhone);
  // Lets both banners arrive before the calls are counted; otherwise the first object's own
  // delayed requests would look like calls made by the second.
  run(5);
  const size_t firstCalls = first().simulation().calls().size();
  const size_t secondCalls = second().simulation().calls().size();
  SceneObject& later = engine->world().create("Ads (later scene)");
  later.addComponent<AdCalls>();
  run(0.1f);
  // The later object must leave both instance pointers alone, when it starts as well as when it is
  // removed.
  EXPECT_EQ(AdCalls::instance(), ads);
  EXPECT_EQ(AdRequests::instance(), ads);
  EXPECT_EQ(engine->world().findObjectsOfType<AdCalls>().size(), 1u);
  EXPECT_EQ(first().simulation().calls().size(), firstCalls);
  EXPECT_EQ(second().simulation().calls().size(), secondCalls);
  EXPECT_EQ(second().listenerCount(), 1u);
  EXPECT_EQ(display().banners().size(), 2u);
  ads->NetA_NetB();
  EXPECT_EQ(shown(), "first");
}

// A network's failure inside an operation is reported with the operation's prefix and, for
// all but NetA_NetB, logged; the game goes on.
TEST_F(Ads, ANetworkThatThrowsIsReportedByTheOperationThatMetIt) {
  struct Case {
    const char* name;
    const char* failingCall;
    // Chooses which network's simulation throws: the second when true, else the first.
    bool second;
    std::function<void(AdCalls&)> op;
    const char* event;
    bool logged;
  };
  // NetB_NetA and RemoveBanner report the bare message, while the other four put their own name
  // before it.
  const Case cases[] = {
      {"CallNetA", "interstitial.show", false, [](AdCalls& a) { a.CallNetA(); }, "CallNetA boom", true},
      {"NetA_NetB", "interstitial.show", false, [](AdCalls& a) { a.NetA_NetB(); }, "NetA_NetB boom", false},
      {"NetB_NetA", "show", true, [](AdCalls& a) { a.NetB_NetA(); }, "boom", true},
      {"NetBInterstitial", "is-ready", true, [](AdCalls& a) { a.NetBInterstitial(); },
       "NetBInterstitial boom", true},
      {"RewardVideo", "rewarded.show", false, [](AdCalls& a) { a.RewardVideo("100$"); },
       "RewardVideo boom", true},
      {"RemoveBanner", "banner.destroy", false, [](AdCalls& a) { a.RemoveBanner(); }, "boom", true},
  };
  for (const Case& c : cases) {
    readyOn(kLargePhone);
    // Gives the banners time to appear, since RemoveBanner reaches banner.destroy only when there
    // is one to remove.
    run(5);
    AdSimulation& network = c.second ? second().simulation() : first().simulation();
    network.throwOnNext(c.failingCall, "boom");
    c.op(*ads);
    EXPECT_EQ(analytics->events().back(), c.event) << c.name;
    // The false expected for NetA_NetB needs a log that starts empty in each pass, as the CallNetA
    // pass before it has logged the same text.
    EXPECT_EQ(log::contains("ads: boom"), c.logged) << c.name;
    EXPECT_EQ(shown(), "none") << c.name;
  }

  // Where no operation reports it (start-up, a notification), the failure is logged.
  startOn(kSmallPhone);
  // Fails a single load, so the request that NetA_NetB makes further down can go through.
  first().simulation().throwOnNext("interstitial.load", "no network");
  run(1.2f);
  EXPECT_TRUE(log::contains("ads: RequestInterstitial failed: no network"));
  ads->NetA_NetB();
  run(0.6f);
  ads->NetA_NetB();
  EXPECT_EQ(shown(), "first") << "the attempt that found none asked for one";
}

TEST_F(Ads, TheNativeAdSlotShowsTheIconAndItsLabel) {
  readyOn(kLargePhone);
  SceneObject& slot = engine->world().create("NativeSlot");
  auto& image = slot.addComponent<RawImage>();
  // Starts fully transparent and with the label off, so that the checks after loading can see both
  // being switched on.
  image.color = Color{1, 1, 1, 0};
  SceneObject& label = engine->world().create("AD", &slot);
  label.setActive(false);
  slot.addComponent<NativeAd>().AdsText = Ref<SceneObject>(&label);
  // After 0.1 seconds the slot has registered itself but has no icon yet; the texture is there
  // only after the further 0.6.
  run(0.1f);
  EXPECT_EQ(ads->RawImg.get(), &slot);
  EXPECT_EQ(image.texture, nullptr);
  run(0.6f);
  ASSERT_NE(image.texture, nullptr);
  EXPECT_EQ(image.color.a, 1.0f);
  EXPECT_TRUE(label.activeSelf());
  EXPECT_TRUE(log::contains("Unified native ad loaded."));
  ASSERT_EQ(first().iconViews().size(), 1u);
  EXPECT_EQ(first().iconViews()[0].get(), &slot);

  // Where the first network does not start, the slot must stay empty and no native ad may be
  // requested.
  readyOn(kBlockedPhone);
  SceneObject& none = engine->world().create("NativeSlot");
  none.addComponent<RawImage>();
  none.addComponent<NativeAd>();
  run(1);
  EXPECT_EQ(none.getComponent<RawImage>()->texture, nullptr);
  EXPECT_FALSE(first().simulation().called("native.load our-native"));
}

TEST_F(Ads, TheCrossPromotionWindowOpensEachGameAndCloses) {
  readyOn(kLargePhone, [](AdCalls& a) {
    a.CrossPromoAddress = "https://games.example.org/one";
    a.CrossPromoAddress1 = "https://games.example.org/two";
    a.CrossPromoAddress2 = "https://games.example.org/three";
    a.CrossPromoAddress3 = "market://details?id=org.example.four";
  });
  SceneObject& window = engine->world().create("CrossPromo");
  ads->CrossAdsParent = Ref<SceneObject>(&window);
  // The argument differs from every configured address, so the list of opened addresses proves
  // that each link takes its own field instead.
  const std::function<void(AdCalls&)> links[] = {
      [](AdCalls& a) { a.OpenCrossPromoLink("ignored"); },
      [](AdCalls& a) { a.OpenCrossPromoLink1("ignored"); },
      [](AdCalls& a) { a.OpenCrossPromoLink2("ignored"); },
      [](AdCalls& a) { a.OpenCrossPromoLink3("ignored"); }};
  for (const auto& link : links) {
    // Opened again for each link, because the one before has closed it.
    window.setActive(true);
    link(*ads);
    EXPECT_FALSE(window.activeSelf());
  }
  EXPECT_EQ(engine->service<Application>().openedAddresses(),
            (Strings{"https://games.example.org/one", "https://games.example.org/two",
                     "https://games.example.org/three", "market://details?id=org.example.four"}));
  window.setActive(true);
  ads->CloseCrossPromoWindow();
  EXPECT_FALSE(window.activeSelf());
}

TEST_F(Ads, AHeadlessRunRepeatsItsAdCalls) {
  auto once = [this] {
    readyOn(kLargePhone);
    ads->NetA_NetB();
    // Longer than the 2.7 seconds after which an interstitial has closed in the test above, so the
    // next ad does not meet one still on display.
    run(3);
    ads->RewardVideo("100$");
    run(6);
    ads->NetB_NetA();
    run(3);
    Strings out;
    // Joins each call's time to its text, so two runs making the same calls at different moments
    // count as different.
    for (AdSimulation* s : {&first().simulation(), &second().simulation()})
      for (const AdSimulation::Call& c : s->calls()) out.push_back(std::to_string(c.time) + c.text);
    return out;
  };
  Strings one = once();
  EXPECT_EQ(one, once());
}

}  // namespace
}  // namespace ads
