/*
 * Drives interstitials, rewarded videos, banners and a native ad over two networks, and pays
 * rewards in gold. Once the first network has started, its callback requests the rewarded ad, the
 * interstitial and, after delays, the banners. The show operations check the device, then show a
 * loaded ad or ask for one unless one is on its way; closing an ad requests the next. A reward
 * code waits in `_reward` from `RewardVideo` until a reward notification leads to `RewardUser`,
 * which takes it and pays. The operations' network work runs inside `guarded` or `logged`, which
 * turn a `std::exception` into a report.
 */
#include "ads/ad_calls.h"

#include <array>
#include <exception>
#include <utility>

#include "ads/native_ad.h"
#include "ads/reward_hooks.h"
#include "ads/video_ad.h"
#include "platform/analytics.h"
#include "platform/application.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "profile/database.h"

namespace citybus {

namespace {

constexpr std::string_view kBlockedSystem = "Android OS 8.1.0";
// A strict bound: on the blocked system 2047 MB fails and 2048 MB passes.
constexpr int kBlockedBelowMB = 2048;
constexpr int kSecondNetworkFromMB = 1024;
constexpr float kBanner1Delay = 3, kBanner2Delay = 5;

// Matched exactly, case included. `checkSettings` reports any other name, and `requestBanner`
// places such a banner at the bottom.
constexpr std::array<std::pair<std::string_view, BannerPosition>, 7> kPositions{{
    {"Top", BannerPosition::Top},
    {"Bottom", BannerPosition::Bottom},
    {"TopLeft", BannerPosition::TopLeft},
    {"TopRight", BannerPosition::TopRight},
    {"BottomLeft", BannerPosition::BottomLeft},
    {"BottomRight", BannerPosition::BottomRight},
    {"Center", BannerPosition::Center},
}};

const BannerPosition* positionNamed(std::string_view name) {
  // Bound by reference, so the returned pointer leads into the static table and stays valid; a
  // copy would be gone on return.
  for (const auto& [n, p] : kPositions)
    if (n == name) return &p;
  return nullptr;
}

// The gold a reward code pays, and whether it is an offer of the ladder.
struct RewardCode {
  std::string_view code;
  int gold;
  // True makes the payment count in `videoAds` and reach `VideoAd::videoWatched`. "1000$" and
  // "Gold" both pay 1000, but only the first does this.
  bool offer;
};
constexpr std::array<RewardCode, 7> kRewardCodes{{
    {"100$", 100, true},
    {"250$", 250, true},
    {"500$", 500, true},
    {"750$", 750, true},
    {"1000$", 1000, true},
    {"2000$", 2000, false},
    {"Gold", 1000, false},
}};

// Runs at every check, so one operation can send several events: `NetA_NetB` with no interstitial
// held sends three, two from its own checks and one from `requestInterstitial`.
void reportValidity(bool valid) {
  if (Analytics* analytics = Analytics::instance())
    analytics->logEvent(valid ? "ValidSDK" : "InValidSDK");
}

// Null when no engine is running; both device checks then count the device as valid.
const Device* device() {
  Engine* engine = Engine::current();
  return engine ? &engine->service<Device>() : nullptr;
}

}  // namespace

AdCalls* AdCalls::instance() {
  Engine* engine = Engine::current();
  return engine ? engine->service<InstanceOf<AdCalls>>().ref.get() : nullptr;
}

// Tells the registered component from a duplicate, which must neither start the networks nor clear
// the registration of the first.
bool AdCalls::isInstance() const { return instance() == this; }

void AdCalls::onCreate() {
  // Registered and kept as soon as it is created: the splash switches it on in the same frame
  // in which it leaves for the menu, before any start.
  Ref<AdCalls>& current = engine().service<InstanceOf<AdCalls>>().ref;
  if (current) {
    world().destroy(object());
    return;
  }
  current = Ref<AdCalls>(this);
  world().keepAcrossLoads(object());
  // Registered a second time under the interface, for callers that know only `AdRequests`.
  AdRequests::setInstance(engine(), this);
}

void AdCalls::onStart() {
  if (!isInstance()) return;
  // The test identifiers replace the scene's before the start-up below, whose callback makes
  // requests with them.
  if (TestAds) {
    NetA_Interstitial_Android = kTestInterstitial;
    NetA_Banner_Android1 = kTestBanner;
    NetA_Banner_Android2 = kTestBanner;
    NetA_Rewarded_Android = kTestRewarded;
    NetA_Native_Android = kTestNative;
  }
  if (IsValidSDK() && IsValidDevice()) {
    logged("the second network's start-up", [&] {
      SecondAdNetwork& second = SecondAdNetwork::of(engine());
      // Added before `initialize`, so that no early notification is missed; `listening_` is set at
      // once, so `onDestroy` removes the listener even if `initialize` throws.
      second.addListener(*this);
      listening_ = true;
      second.initialize(NetBIdAndroid, TestAds);
    });
  }
  if (!IsValidSDK()) return;
  logged("the first network's start-up", [&] {
    // The callback may run after this component is gone, so it holds a `Ref` and stops when that
    // gives null.
    FirstAdNetwork::of(engine()).initialize([self = Ref<AdCalls>(this)] {
      AdCalls* ads = self.get();
      if (!ads) return;
      ads->CreateAndLoadRewardedAd();
      ads->RequestInterstitial();
      // The string is the operation's name in `describe`; the two must change together.
      ads->engine().invoke(*ads, "RequestBanner1", kBanner1Delay);
      if (ads->TwoBanners) ads->engine().invoke(*ads, "RequestBanner2", kBanner2Delay);
    });
  });
}

void AdCalls::onFrame() {
  if (!unifiedNativeAdLoaded) return;
  // Cleared before the slot is looked at, so each loaded ad is placed at most once, and one that
  // arrives without a slot is not tried again.
  unifiedNativeAdLoaded = false;
  SceneObject* slot = RawImg.get();
  if (!slot || !nativeAd_) return;
  if (RawImage* image = slot->getComponent<RawImage>()) {
    image->texture = nativeAd_->icon();
    image->color = Color{1, 1, 1, 1};
  }
  if (NativeAd* native = slot->getComponent<NativeAd>(); native && native->AdsText)
    native->AdsText->setActive(true);
  logged("the native ad's icon", [&] { nativeAd_->registerIconView(*slot); });
}

void AdCalls::onDestroy() {
  if (!isInstance()) return;
  if (listening_) SecondAdNetwork::of(engine()).removeListener(*this);
  listening_ = false;
  // Another layer, such as a `RecordingAds`, may have taken the place since; it is left alone.
  if (AdRequests::instance() == this) AdRequests::setInstance(engine(), nullptr);
}

// Blocks only when system and memory both match: "Android OS 8.1.0 / x" with 1900 MB fails, while
// the same system with 2048 MB, or another system with 1900 MB, passes.
bool AdCalls::IsValidSDK() {
  const Device* d = device();
  // The first 16 characters: a shorter description never matches.
  const bool blocked = d && d->operatingSystem().substr(0, kBlockedSystem.size()) == kBlockedSystem &&
                       d->systemMemoryMB() < kBlockedBelowMB;
  reportValidity(!blocked);
  return !blocked;
}

bool AdCalls::IsValidDevice() {
  const Device* d = device();
  // Inclusive: 1024 MB passes and 1023 MB fails.
  const bool valid = !d || d->systemMemoryMB() >= kSecondNetworkFromMB;
  reportValidity(valid);
  return valid;
}

// An error "no fill" under the prefix "CallNetA " becomes the event "CallNetA no fill". Only
// exceptions derived from `std::exception` are caught, and steps done before the throw stay done.
template <class F>
void AdCalls::guarded(const char* prefix, bool logLine, F&& work) {
  try {
    work();
  } catch (const std::exception& e) {
    if (Analytics* analytics = Analytics::instance())
      analytics->logEvent(std::string(prefix) + e.what());
    if (logLine) log::warning(std::string("ads: ") + e.what());
  }
}

template <class F>
void AdCalls::logged(const char* what, F&& work) {
  try {
    work();
  } catch (const std::exception& e) {
    log::warning(std::string("ads: ") + what + " failed: " + e.what());
  }
}

bool AdCalls::interstitialLoaded() const { return interstitial && interstitial->isLoaded(); }
bool AdCalls::rewardedLoaded() const { return rewardedAd && rewardedAd->isLoaded(); }

// Asked for, neither failed nor loaded: on its way, or showing.
bool AdCalls::interstitialLoading() const {
  // The flag separates a load in progress from a failed one, since neither is loaded; without it a
  // failed ad would block every later request.
  return interstitial && interstitialLoadStarted_ && !interstitial->isLoaded();
}
bool AdCalls::rewardedLoading() const {
  return rewardedAd && rewardedLoadStarted_ && !rewardedAd->isLoaded();
}

// A call that finds no loaded ad shows nothing; its request serves a later call. An ad on its way
// is left alone, because a new request would destroy it.
void AdCalls::showInterstitialOfA() {
  if (interstitialLoaded())
    interstitial->show();
  else if (!interstitialLoading())
    requestInterstitial();
}

void AdCalls::CallNetA() {
  if (!IsValidSDK() || CheckCrossPromo) return;
  guarded("CallNetA ", true, [&] { showInterstitialOfA(); });
}

void AdCalls::NetA_NetB() {
  if (!IsValidSDK() || CheckCrossPromo) return;
  guarded("NetA_NetB ", false, [&] {
    if (!IsValidDevice()) return showInterstitialOfA();
    if (interstitialLoaded()) return interstitial->show();
    // The first network's ad is requested for a later break even if the second network fills this
    // one.
    if (!interstitialLoading()) requestInterstitial();
    SecondAdNetwork& second = SecondAdNetwork::of(engine());
    if (second.isReady()) second.show();
  });
}

void AdCalls::NetB_NetA() {
  if (!IsValidSDK() || CheckCrossPromo) return;
  guarded("", true, [&] {
    if (!IsValidDevice()) return showInterstitialOfA();
    SecondAdNetwork& second = SecondAdNetwork::of(engine());
    // The first network is used, or asked for an ad, only when the second has none ready.
    if (second.isReady())
      second.show();
    else
      showInterstitialOfA();
  });
}

void AdCalls::NetBInterstitial() {
  if (!IsValidSDK() || CheckCrossPromo) return;
  guarded("NetBInterstitial ", true, [&] {
    if (!IsValidDevice()) return showInterstitialOfA();
    SecondAdNetwork& second = SecondAdNetwork::of(engine());
    // With no ad ready nothing is shown, and the first network is not asked on this path.
    if (second.isReady()) second.show();
  });
}

void AdCalls::RewardVideo(const std::string& reward) {
  // Stored before the checks because `RewardUser` reads it from here. It replaces a code still
  // pending, so only the latest one can be paid.
  _reward = reward;
  if (!IsValidSDK() || CheckCrossPromo) {
    RewardUser();
    return;
  }
  guarded("RewardVideo ", true, [&] {
    const bool bothNetworks = IsValidDevice();
    if (rewardedLoaded()) return rewardedAd->show();
    // Not loaded: a new one is asked for (unless one is on its way), so that a failed load
    // does not leave every later offer without a video.
    if (!rewardedLoading()) createAndLoadRewardedAd();
    if (!bothNetworks) return;
    SecondAdNetwork& second = SecondAdNetwork::of(engine());
    // Stands in while the first network loads. `OnNetBDidFinish` pays for this placement; if no
    // video is ready, the code stays pending.
    if (second.isReady(myPlacementId)) second.show(myPlacementId);
  });
}

void AdCalls::RewardUser() {
  // A payment takes the pending code, so one video never pays twice.
  const std::string code = std::exchange(_reward, std::string());
  if (code.empty()) return;
  RewardHooks& hooks = RewardHooks::of(engine());
  // Not in the table because its amount is the mission's gain. Without a gain no gold is added,
  // but the hooks and the panel still follow.
  if (code == "2x") {
    if (std::optional<int> gain = hooks.gain())
      Database::Instance().AddGold(*gain);
    else
      log::warning("ads: the \"2x\" reward found no mission to double");
    hooks.tellGoldChanged();
    hooks.tellRewardAdded();
    showRewardPanel(code);
    return;
  }
  for (const RewardCode& r : kRewardCodes) {
    if (r.code != code) continue;
    // For "500$" the count rises by one, 500 gold is added, the hooks and then the offers are
    // told, and the panel opens. Gold is added first, so that those told find the new balance.
    if (r.offer) ++videoAds;
    Database::Instance().AddGold(r.gold);
    hooks.tellGoldChanged();
    if (r.offer)
      if (VideoAd* offers = VideoAd::instance()) offers->videoWatched();
    showRewardPanel(code);
    return;
  }
  log::warning("ads: \"" + code + "\" is no reward code; nothing is paid");
}

void AdCalls::showRewardPanel(const std::string& code) {
  if (VideoAd* offers = VideoAd::instance()) offers->showReward(code);
}

void AdCalls::RequestInterstitial() {
  logged("RequestInterstitial", [&] { requestInterstitial(); });
}

void AdCalls::requestInterstitial() {
  if (!IsValidSDK()) return;
  // The old ad goes first, so that none of its notifications is heard again.
  if (interstitial) interstitial->destroy();
  interstitial = FirstAdNetwork::of(engine()).createInterstitial(NetA_Interstitial_Android);
  interstitialLoadStarted_ = false;
  // The handlers are set before `load`, so that a notification it raises at once is heard.
  interstitial->onFailedToLoad = [this](const std::string& error) { HandleOnAdFailedToLoad(error); };
  interstitial->onClosed = [this] { HandleOnAdClosed(); };
  interstitial->load();
  // Set only after `load` returns: if it throws, the ad does not count as loading and the next
  // show operation asks again.
  interstitialLoadStarted_ = true;
}

void AdCalls::CreateAndLoadRewardedAd() {
  logged("CreateAndLoadRewardedAd", [&] { createAndLoadRewardedAd(); });
}

void AdCalls::createAndLoadRewardedAd() {
  if (!IsValidSDK()) return;
  if (rewardedAd) rewardedAd->destroy();
  rewardedAd = FirstAdNetwork::of(engine()).createRewardedAd(NetA_Rewarded_Android);
  rewardedLoadStarted_ = false;
  rewardedAd->onFailedToLoad = [this](const std::string& error) {
    HandleRewardedAdFailedToLoad(error);
  };
  // The network's own reward type and amount are ignored; the pending code decides the payment.
  rewardedAd->onEarnedReward = [this](const std::string&, double) { HandleUserEarnedReward(); };
  rewardedAd->onClosed = [this] { HandleRewardedAdClosed(); };
  rewardedAd->load();
  rewardedLoadStarted_ = true;
}

void AdCalls::RequestBanner1() {
  logged("RequestBanner1", [&] { requestBanner(1); });
}

void AdCalls::RequestBanner2() {
  logged("RequestBanner2", [&] { requestBanner(2); });
}

// 1 selects the first banner's view, unit and position; any other value selects the second's.
void AdCalls::requestBanner(int which) {
  if (!IsValidSDK()) return;
  log::info(which == 1 ? "Banner Ad 1 Req" : "Banner Ad 2 Req");
  // A reference, so the assignment below replaces the member itself.
  std::shared_ptr<FirstNetworkBanner>& view = which == 1 ? bannerView1 : bannerView2;
  const std::string& unit = which == 1 ? NetA_Banner_Android1 : NetA_Banner_Android2;
  const BannerPosition* position = positionNamed(which == 1 ? _bannerPosition1 : _bannerPosition2);
  if (view) view->destroy();
  view = FirstAdNetwork::of(engine()).createBanner(
      unit, _bannerType == Banner ? BannerSize::Standard : BannerSize::FullWidth,
      position ? *position : BannerPosition::Bottom);
  view->load();
}

void AdCalls::RemoveBanner() {
  if (!IsValidSDK()) return;
  guarded("", true, [&] {
    if (bannerView1) bannerView1->destroy();
    if (bannerView2) bannerView2->destroy();
  });
}

void AdCalls::RequestNativeAd() {
  if (!IsValidSDK()) return;
  logged("RequestNativeAd", [&] {
    // Kept in a member so that the loader outlives this call while the ad is on its way.
    nativeLoader_ = FirstAdNetwork::of(engine()).createNativeLoader(NetA_Native_Android);
    nativeLoader_->onLoaded = [this](std::shared_ptr<FirstNetworkNativeAd> ad) {
      HandleUnifiedNativeAdLoaded(std::move(ad));
    };
    nativeLoader_->load();
  });
}

// Does not retry by itself; clearing the flag lets the next show operation request a new ad.
void AdCalls::HandleOnAdFailedToLoad(const std::string&) { interstitialLoadStarted_ = false; }

void AdCalls::HandleOnAdClosed() { RequestInterstitial(); }

void AdCalls::HandleRewardedAdFailedToLoad(const std::string&) { rewardedLoadStarted_ = false; }

void AdCalls::HandleUserEarnedReward() { RewardUser(); }

void AdCalls::HandleRewardedAdClosed() { CreateAndLoadRewardedAd(); }

void AdCalls::HandleUnifiedNativeAdLoaded(std::shared_ptr<FirstNetworkNativeAd> ad) {
  log::info("Unified native ad loaded.");
  nativeAd_ = std::move(ad);
  // Only marks the ad as waiting; the next `onFrame` puts it in the slot.
  unifiedNativeAdLoaded = true;
}

void AdCalls::OnNetBReady(const std::string&) {}
void AdCalls::OnNetBDidError(const std::string&) {}
void AdCalls::OnNetBDidStart(const std::string&) {}

void AdCalls::OnNetBDidFinish(const std::string& placement, SecondNetworkResult result) {
  if (result == SecondNetworkResult::Failed) {
    log::warning("The ad did not finish due to an error.");
    return;
  }
  // Only the rewarded placement pays, and only a reward still pending: a finished
  // interstitial of this network pays nothing.
  if (result == SecondNetworkResult::Finished && placement == myPlacementId && !_reward.empty())
    RewardUser();
}

void AdCalls::CloseCrossPromoWindow() {
  if (CrossAdsParent) CrossAdsParent->setActive(false);
}

void AdCalls::openCrossPromo(const std::string& address) {
  engine().service<Application>().openAddress(address);
  CloseCrossPromoWindow();
}

// The argument of these four is ignored; the address comes from the matching setting.
void AdCalls::OpenCrossPromoLink(const std::string&) { openCrossPromo(CrossPromoAddress); }
void AdCalls::OpenCrossPromoLink1(const std::string&) { openCrossPromo(CrossPromoAddress1); }
void AdCalls::OpenCrossPromoLink2(const std::string&) { openCrossPromo(CrossPromoAddress2); }
void AdCalls::OpenCrossPromoLink3(const std::string&) { openCrossPromo(CrossPromoAddress3); }

// Both names are checked even when `TwoBanners` is off. A value such as "top" is reported, as case
// counts.
void AdCalls::checkSettings(const ContentCheckReport& report) const {
  for (auto [field, value] : {std::pair{"_bannerPosition1", &_bannerPosition1},
                              std::pair{"_bannerPosition2", &_bannerPosition2}})
    if (!positionNamed(*value))
      report(*this, field,
             "\"" + *value + "\" is no banner position (Top, Bottom, TopLeft, TopRight, "
             "BottomLeft, BottomRight or Center)");
}

}  // namespace citybus
