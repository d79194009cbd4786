// The consent screen, the splash, the connectivity probe, the self-hiding ad label and the
// event-system check.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ad_calls.h"
#include "ads/disable_ad_ui.h"
#include "ads/event_system_checker.h"
#include "ads/internet_checker.h"
#include "ads/privacy_policy.h"
#include "platform/application.h"
#include "platform/event_system.h"
#include "platform/log.h"
#include "platform/ping.h"
#include "platform/reachability.h"
#include "platform/scene_manager.h"
#include "platform/simulated_first_ad_network.h"
#include "platform/simulated_second_ad_network.h"
#include "platform/store.h"
#include "support/game_engine.h"

using namespace citybus;

namespace {

// Each test runs on its own small content directory and an engine over it, so the stored consent
// and the simulated ad networks start empty. A test loads a scene by name and then reads the root
// objects, the store and the networks. Whatever the store should hold at start-up has to be
// written before the scene is loaded.
class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    content.write("build.json", R"({"scenes": ["Start", "Next"]})");
    // The game object starts switched off and the consent screen on, so either one changing over
    // is the work of PrivacyPolicy.
    content.scene("Start", R"({"objects": [
      {"name": "Game", "active": false},
      {"name": "Consent", "components": [{"type": "PrivacyPolicy", "Game": "Game",
                                          "PrivacyPolicyLink": "https://policy.example/p"}]}
    ]})");
    // The ads object is inactive, so AdCalls has no instance until the splash switches it on.
    content.scene("Splash", R"({"objects": [
      {"name": "Splash", "components": [{"type": "SplashPanel", "Ads": "Ads"}]},
      {"name": "Ads", "active": false, "components": [{"type": "AdCalls"}]}]})");
    content.scene("Next", R"({"objects": [{"name": "Menu"}]})");
    engine = gameEngineOn(content.path());
  }

  // A root object by name, shown or hidden.
  SceneObject& find(const std::string& name) {
    World& world = engine->world();
    for (size_t i = 0; i < world.rootCount(); ++i)
      if (world.root(i).name() == name) return world.root(i);
    // The result is a reference, so a missing object cannot be returned as null; the exception
    // fails the test with the name in its message.
    throw std::runtime_error("no root object " + name);
  }
  PrivacyPolicy& consent() { return *find("Consent").getComponent<PrivacyPolicy>(); }
  // Empty means that the network was never given a record, which is different from a record
  // holding some other text.
  std::optional<std::string> consentRecord() {
    return SimulatedSecondAdNetwork::of(*engine).metaData("gdpr", "consent");
  }
  KeyValueStore& store() { return engine->service<KeyValueStore>(); }

  // Declared before the engine so that it is destroyed after it: the directory has to outlast the
  // engine that reads from it.
  ContentDir content;
  std::unique_ptr<Engine> engine;
};

TEST_F(StartUp, AtFirstStartTheGameWaitsForAcceptAndTheConsentReachesTheSecondNetwork) {
  ASSERT_TRUE(engine->scenes().loadNow("Start"));
  PrivacyPolicy& policy = consent();
  // Five seconds without input show that the screen does not accept by itself after a while.
  engine->runFor(5);
  EXPECT_FALSE(find("Game").activeSelf());
  EXPECT_TRUE(find("Consent").activeSelf());
  EXPECT_FALSE(store().has(PrivacyPolicy::kAgreedKey));
  EXPECT_FALSE(consentRecord());

  // No frame runs between the click and the checks, so the store, the two objects and the network
  // must all be up to date when the call returns.
  policy.OnClickContinueButton();
  EXPECT_TRUE(find("Game").activeSelf());
  EXPECT_FALSE(find("Consent").activeSelf());
  EXPECT_EQ(store().getInt(PrivacyPolicy::kAgreedKey), 1);
  EXPECT_EQ(consentRecord(), "true");
}

TEST_F(StartUp, AtALaterStartTheScreenStepsAsideAndTheConsentIsHandedOnAgain) {
  // The stored answer alone moves the game on without a click. The network is a new one that knows
  // nothing of the earlier start, so the record must be handed over again.
  store().setInt(PrivacyPolicy::kAgreedKey, 1);
  ASSERT_TRUE(engine->scenes().loadNow("Start"));
  engine->runFrame();
  EXPECT_TRUE(find("Game").activeSelf());
  EXPECT_FALSE(find("Consent").activeSelf());
  EXPECT_EQ(consentRecord(), "true");
  EXPECT_EQ(store().getInt(PrivacyPolicy::kAgreedKey), 1);
}

// The key exists but holds 2. Only the value 1 counts as agreement, so a check for mere presence
// of the key would fail here.
TEST_F(StartUp, AConsentOtherThanOneIsNotGiven) {
  store().setInt(PrivacyPolicy::kAgreedKey, 2);
  ASSERT_TRUE(engine->scenes().loadNow("Start"));
  engine->runFrame();
  EXPECT_FALSE(find("Game").activeSelf());
  EXPECT_FALSE(consentRecord());
}

TEST_F(StartUp, ANetworkFaultDoesNotKeepThePlayerBehindTheScreen) {
  // The fault is armed for the next metadata call, which is the one the click makes; loading the
  // scene without a stored consent makes none. The answer must be stored and the game shown even
  // though that call throws.
  SimulatedSecondAdNetwork::of(*engine).simulation().throwOnNext("set-metadata", "offline");
  ASSERT_TRUE(engine->scenes().loadNow("Start"));
  log::clear();
  consent().OnClickContinueButton();
  EXPECT_TRUE(find("Game").activeSelf());
  EXPECT_FALSE(find("Consent").activeSelf());
  EXPECT_EQ(store().getInt(PrivacyPolicy::kAgreedKey), 1);
  EXPECT_TRUE(log::contains("refused the consent record: offline"));
}

// Neither button counts as an answer: after both of them the key is still absent and the game
// still hidden.
TEST_F(StartUp, QuitStoresNothingAndThePolicyButtonOpensThePolicy) {
  ASSERT_TRUE(engine->scenes().loadNow("Start"));
  engine->runFrame();
  consent().OnClickPrivayButton();
  consent().OnClickQuitButton();
  auto& app = engine->service<Application>();
  EXPECT_TRUE(app.quitRequested());
  EXPECT_EQ(app.openedAddresses(), std::vector<std::string>{"https://policy.example/p"});
  EXPECT_FALSE(store().has(PrivacyPolicy::kAgreedKey));
  EXPECT_FALSE(find("Game").activeSelf());
}

TEST_F(StartUp, TheSplashMovesOnAfterThreeSecondsOfGameTimeAndStartsTheAdsAsItLeaves) {
  ASSERT_TRUE(engine->scenes().loadNow("Splash"));
  // 2.9 seconds stay just short of the three, and the further 0.2 bring the total to 3.1.
  engine->runFor(2.9f);
  EXPECT_EQ(engine->scenes().activeName(), "Splash");
  EXPECT_EQ(AdCalls::instance(), nullptr);
  EXPECT_FALSE(SimulatedFirstAdNetwork::of(*engine).initialized());
  engine->runFor(0.2f);
  EXPECT_EQ(engine->scenes().activeName(), "Next");
  ASSERT_NE(AdCalls::instance(), nullptr) << "the ads are switched on and kept as it leaves";
  // The splash scene has been replaced by now, so finding its ads object among the roots shows
  // that it was carried over into the next scene.
  EXPECT_EQ(&find("Ads"), &AdCalls::instance()->object());
  // The network gets a further second here, as its initialization is not expected to be complete
  // at the moment the scene changes.
  engine->runFor(1);
  EXPECT_TRUE(SimulatedFirstAdNetwork::of(*engine).initialized());

  ASSERT_TRUE(engine->scenes().loadNow("Splash"));
  // With the time scale at 0, ten seconds of frames add no game time, so the splash stays. Once
  // time runs again it still needs its three seconds.
  engine->clock().setTimeScale(0);
  engine->runFor(10);
  EXPECT_EQ(engine->scenes().activeName(), "Splash");
  engine->clock().setTimeScale(1);
  engine->runFor(3.1f);
  EXPECT_EQ(engine->scenes().activeName(), "Next");
}

// ---- the connectivity probe ---------------------------------------------------------------

class Probe : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.service<Pinger>().setStandIn([this](const std::string& address, std::shared_ptr<Ping> p) {
      sent.push_back(address);
      ping = std::move(p);
    });
  }
  // The override and the carrier flag are both set before the frame in which the probe makes its
  // decision. Each call adds another probe to the same engine, and the earlier ones stay.
  InternetChecker& checker(NetworkReachability how, bool carrierCounts = false) {
    engine.service<Reachability>().setOverride(how);
    auto& c = engine.world().create("Probe").addComponent<InternetChecker>();
    c.allowCarrierDataNetwork = carrierCounts;
    engine.runFrame();
    return c;
  }

  Engine engine;
  std::vector<std::string> sent;
  std::shared_ptr<Ping> ping;
};

TEST_F(Probe, ReachabilityDecidesWhetherAPingIsSent) {
  using R = NetworkReachability;
  struct Case { R how; bool carrierCounts; bool pings; };
  // The carrier network appears twice because it depends on the flag, whereas the local network
  // pings with the flag off.
  const Case cases[] = {
      {R::NotReachable, false, false},
      {R::ReachableViaCarrierDataNetwork, false, false},
      {R::ReachableViaCarrierDataNetwork, true, true},
      {R::ReachableViaLocalAreaNetwork, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how));
    // The record is shared by all probes of this engine, so it is emptied to count only what the
    // new one sends.
    sent.clear();
    InternetChecker& probe = checker(c.how, c.carrierCounts);
    // Even where a ping is sent the status is still false, since only a reply can set it.
    EXPECT_FALSE(probe.status);
    EXPECT_EQ(sent.size(), c.pings ? 1u : 0u);
    EXPECT_EQ(probe.ping != nullptr, c.pings);
    if (c.pings) {
      EXPECT_EQ(sent[0], InternetChecker::kDefaultPingAddress);
    }
  }
}

TEST_F(Probe, AReplyInTimeGivesTheInternetAndAFailureOrALateOneDoesNot) {
  struct Case { float after; int reply; bool status; };
  // A reply of 0 ms is a success and -1 is a failure. The time limit lies between the 1.9 seconds
  // that still count and the 2.5 that no longer do, even with a good reply of 12.
  const Case cases[] = {{0.5f, 12, true}, {1.9f, 0, true}, {0.5f, -1, false}, {2.5f, 12, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    InternetChecker& probe = checker(NetworkReachability::ReachableViaLocalAreaNetwork);
    ASSERT_TRUE(ping);
    engine.runFor(c.after);
    // The fixture shares ownership of the ping, so it can still be finished in the late case,
    // after the probe has given up waiting.
    ping->finish(c.reply);
    engine.runFrame();
    EXPECT_EQ(probe.status, c.status);
    EXPECT_EQ(probe.ping, nullptr);
    // The probe is over: a later reply changes nothing.
    probe.status = false;
    engine.runFrames(3);
    EXPECT_FALSE(probe.status);
  }
}

TEST_F(Probe, AnAddressOutsideLoopbackIsNeverPinged) {
  engine.service<Pinger>().setStandIn({});
  engine.service<Reachability>().setOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
  auto& c = engine.world().create("Probe").addComponent<InternetChecker>();
  c.pingAddress = "8.8.8.8";
  log::clear();
  engine.runFrames(2);
  EXPECT_FALSE(c.status);
  EXPECT_EQ(c.ping, nullptr);
  EXPECT_TRUE(log::contains("not sending a ping to \"8.8.8.8\""));
}

// ---- the ad label and the event-system check ----------------------------------------------

TEST(DisableAdUi, HidesItsObjectAfterEachShowing) {
  Engine engine;
  SceneObject& label = engine.world().create("AdLabel");
  label.addComponent<DisableAdUi>();
  // The second round shows that the one-second delay starts afresh each time the object is
  // switched on, rather than running once.
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing);
    label.setActive(true);
    engine.runFor(0.9f);
    EXPECT_TRUE(label.activeSelf());
    engine.runFor(0.1f);
    EXPECT_FALSE(label.activeSelf());
  }
  label.setActive(true);
  // The delay counts game time, so with time stopped the label stays up beyond its usual second.
  engine.clock().setTimeScale(0);
  engine.runFor(3);
  EXPECT_TRUE(label.activeSelf());
}

TEST(EventSystemChecker, MakesOneDispatcherWhereNoneIsAndLeavesOneThatIs) {
  Engine engine;
  engine.world().create("Checker").addComponent<EventSystemChecker>();
  // No frame runs here: each checker acts as it is added, so the second one already finds the
  // dispatcher made by the first and adds none.
  engine.world().create("Checker2").addComponent<EventSystemChecker>();
  auto dispatchers = engine.world().findObjectsOfType<EventSystem>();
  ASSERT_EQ(dispatchers.size(), 1u);
  EXPECT_EQ(dispatchers[0]->object().name(), "EventSystem");
  auto* module = dispatchers[0]->object().getComponent<StandaloneInputModule>();
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(module->forceModuleActive);
}

}  // namespace
