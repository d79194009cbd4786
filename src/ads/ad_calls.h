#pragma once
// The ad orchestrator: the only component that drives the two ad networks. It initialises both
// once, keeps one interstitial and one rewarded ad of the first network loaded, places up to two
// banners, shows an interstitial at every break in play, plays a rewarded video on request and
// pays its reward code in gold, fills the native-ad slot, and carries the buttons of a small
// cross-promotion window.
//
// Every operation is gated by the device check: a device whose system is "Android OS 8.1.0"
// with under 2048 MB (`IsValidSDK` fails) never initialises a network, shows no interstitial
// and pays every rewarded offer at once; a device under 1024 MB (`IsValidDevice` fails) uses the
// first network only. Both halves report "ValidSDK" or "InValidSDK" to the analytics service
// each time they are evaluated.
//
// The first `AdCalls` to be created registers itself as the engine's ad layer and survives
// scene loads; a later one destroys its own object and does nothing.

#include <memory>
#include <string>

#include "ads/ad_requests.h"
#include "platform/first_ad_network.h"
#include "platform/scene.h"
#include "platform/second_ad_network.h"

namespace citybus {

// Banner sizes: any value other than `Banner` selects the full-width banner.
enum AdSizes : int { Banner = 0, SmartBanner = 1 };

class AdCalls : public Component, public AdRequests, private SecondNetworkListener {
 public:
  // The reward codes the offers of the gold ladder pay, in ladder order.
  static constexpr const char* kOfferCodes[] = {"100$", "250$", "500$", "750$", "1000$"};

  // The running engine's orchestrator, or null.
  static AdCalls* instance();

  // Settings, from the scene.
  std::string NetBIdAndroid;
  std::string NetA_Interstitial_Android;
  std::string NetA_Banner_Android1;
  std::string NetA_Banner_Android2;
  std::string NetA_Rewarded_Android;
  std::string NetA_Native_Android;
  int _bannerType = Banner;
  // "Top", "Bottom", "TopLeft", "TopRight", "BottomLeft", "BottomRight" or "Center".
  std::string _bannerPosition1 = "Bottom";
  std::string _bannerPosition2 = "Top";
  bool TestAds = false;
  bool TwoBanners = false;
  bool CheckCrossPromo = false;
  Ref<SceneObject> CrossAdsParent;
  // The store pages of the four promoted games of the cross-promotion window.
  std::string CrossPromoAddress, CrossPromoAddress1, CrossPromoAddress2, CrossPromoAddress3;
  Ref<SceneObject> RawImg;  // the native-ad slot, written by `NativeAd`

  // Run-time state: offers of the gold ladder paid in this run; not saved.
  int videoAds = 0;

  // The first network's identifiers of test ads, which `TestAds` switches to.
  static constexpr const char* kTestInterstitial = "test-interstitial";
  static constexpr const char* kTestBanner = "test-banner";
  static constexpr const char* kTestRewarded = "test-rewarded";
  static constexpr const char* kTestNative = "test-native";

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  void onDestroy() override;

  static bool IsValidSDK();
  static bool IsValidDevice();

  void CallNetA();
  void NetA_NetB() override;
  void NetB_NetA() override;
  void NetBInterstitial();
  void RewardVideo(const std::string& reward) override;
  void RewardUser();
  void RequestInterstitial();
  void CreateAndLoadRewardedAd();
  void RequestBanner1();
  void RequestBanner2();
  void RemoveBanner();
  void RequestNativeAd();
  void CloseCrossPromoWindow();
  void OpenCrossPromoLink(const std::string& link);
  void OpenCrossPromoLink1(const std::string& link);
  void OpenCrossPromoLink2(const std::string& link);
  void OpenCrossPromoLink3(const std::string& link);

  // The first network's notifications.
  void HandleOnAdFailedToLoad(const std::string& error);
  void HandleOnAdClosed();
  void HandleRewardedAdFailedToLoad(const std::string& error);
  void HandleUserEarnedReward();
  void HandleRewardedAdClosed();
  void HandleUnifiedNativeAdLoaded(std::shared_ptr<FirstNetworkNativeAd> ad);

  // The second network's notifications.
  void OnNetBReady(const std::string& placement);
  void OnNetBDidError(const std::string& message);
  void OnNetBDidStart(const std::string& placement);
  void OnNetBDidFinish(const std::string& placement, SecondNetworkResult result);

  // The reward code a video's reward will pay, empty when none is pending.
  const std::string& pendingReward() const { return _reward; }
  const std::string& rewardedPlacement() const { return myPlacementId; }
  const std::shared_ptr<FirstNetworkNativeAd>& nativeAd() const { return nativeAd_; }

  static void describe(TypeBuilder<AdCalls>& t) {
    t.name("AdCalls");
    t.field("NetBIdAndroid", &AdCalls::NetBIdAndroid);
    t.field("NetA_Interstitial_Android", &AdCalls::NetA_Interstitial_Android);
    t.field("NetA_Banner_Android1", &AdCalls::NetA_Banner_Android1);
    t.field("NetA_Banner_Android2", &AdCalls::NetA_Banner_Android2);
    t.field("NetA_Rewarded_Android", &AdCalls::NetA_Rewarded_Android);
    t.field("NetA_Native_Android", &AdCalls::NetA_Native_Android);
    t.field("_bannerType", &AdCalls::_bannerType);
    t.field("_bannerPosition1", &AdCalls::_bannerPosition1);
    t.field("_bannerPosition2", &AdCalls::_bannerPosition2);
    t.field("TestAds", &AdCalls::TestAds);
    t.field("TwoBanners", &AdCalls::TwoBanners);
    t.field("CheckCrossPromo", &AdCalls::CheckCrossPromo);
    t.field("CrossAdsParent", &AdCalls::CrossAdsParent);
    t.field("CrossPromoAddress", &AdCalls::CrossPromoAddress);
    t.field("CrossPromoAddress1", &AdCalls::CrossPromoAddress1);
    t.field("CrossPromoAddress2", &AdCalls::CrossPromoAddress2);
    t.field("CrossPromoAddress3", &AdCalls::CrossPromoAddress3);
    t.field("RawImg", &AdCalls::RawImg);
    t.check(&AdCalls::checkSettings);
    t.op("CallNetA", &AdCalls::CallNetA);
    t.op("NetA_NetB", &AdCalls::NetA_NetB);
    t.op("NetB_NetA", &AdCalls::NetB_NetA);
    t.op("NetBInterstitial", &AdCalls::NetBInterstitial);
    t.op("RewardVideo", &AdCalls::RewardVideo);
    t.op("RewardUser", &AdCalls::RewardUser);
    t.op("RequestInterstitial", &AdCalls::RequestInterstitial);
    t.op("CreateAndLoadRewardedAd", &AdCalls::CreateAndLoadRewardedAd);
    t.op("RequestBanner1", &AdCalls::RequestBanner1);
    t.op("RequestBanner2", &AdCalls::RequestBanner2);
    t.op("RemoveBanner", &AdCalls::RemoveBanner);
    t.op("RequestNativeAd", &AdCalls::RequestNativeAd);
    t.op("CloseCrossPromoWindow", &AdCalls::CloseCrossPromoWindow);
    t.op("OpenCrossPromoLink", &AdCalls::OpenCrossPromoLink);
    t.op("OpenCrossPromoLink1", &AdCalls::OpenCrossPromoLink1);
    t.op("OpenCrossPromoLink2", &AdCalls::OpenCrossPromoLink2);
    t.op("OpenCrossPromoLink3", &AdCalls::OpenCrossPromoLink3);
  }

 private:
  void onNetworkReady(const std::string& p) override { OnNetBReady(p); }
  void onNetworkError(const std::string& m) override { OnNetBDidError(m); }
  void onNetworkStart(const std::string& p) override { OnNetBDidStart(p); }
  void onNetworkFinish(const std::string& p, SecondNetworkResult r) override {
    OnNetBDidFinish(p, r);
  }

  bool isInstance() const;
  // The network work of the operations, which lets the network's failures through to the
  // operation's own report.
  void requestInterstitial();
  void createAndLoadRewardedAd();
  void requestBanner(int which);
  void showInterstitialOfA();
  bool interstitialLoaded() const;
  bool rewardedLoaded() const;
  bool rewardedLoading() const;
  bool interstitialLoading() const;
  // Runs `work`; a network failure is reported to analytics as `prefix` + message, and logged
  // when `logged`.
  template <class F>
  void guarded(const char* prefix, bool logged, F&& work);
  // Runs network work that no operation reports: a failure is only logged, naming `what`.
  template <class F>
  void logged(const char* what, F&& work);
  void openCrossPromo(const std::string& address);
  void checkSettings(const ContentCheckReport& report) const;
  void showRewardPanel(const std::string& code);

  std::string myPlacementId = "rewardedVideo";
  std::shared_ptr<FirstNetworkFullScreenAd> interstitial;
  std::shared_ptr<FirstNetworkFullScreenAd> rewardedAd;
  std::shared_ptr<FirstNetworkBanner> bannerView1, bannerView2;
  std::shared_ptr<FirstNetworkNativeLoader> nativeLoader_;
  std::shared_ptr<FirstNetworkNativeAd> nativeAd_;
  bool unifiedNativeAdLoaded = false;
  // Whether the held ad's load has started and not failed (so that, not loaded, it is on its
  // way or showing).
  bool interstitialLoadStarted_ = false;
  bool rewardedLoadStarted_ = false;
  std::string _reward;
  bool listening_ = false;
};

}  // namespace citybus
