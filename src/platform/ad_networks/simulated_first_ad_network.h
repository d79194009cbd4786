#pragma once
// The first ad network as this platform simulates it (`SimulatedFirstAdNetwork::of(engine)`,
// which is also `FirstAdNetwork::of`), with controls for tests: how long initialisation and
// each kind's loads take, whether loads fill, scripted faults, how and after how long a shown
// ad ends, and a record of every call.
//
// Defaults: initialisation and loads take 0.5 s and succeed; an interstitial closes itself
// after 2 s, a rewarded video finishes after 5 s (earned reward, then closed). Shown ads cover
// the screen through `AdDisplay`; a player's close ends an interstitial as closed and a rewarded
// video as skipped. A show while another full-screen ad covers the screen ends at once, closed.

#include <memory>
#include <vector>

#include "platform/ad_simulation.h"
#include "platform/first_ad_network.h"
#include "platform/scene.h"

namespace citybus {

class SimulatedFirstAdNetwork : public FirstAdNetwork {
 public:
  explicit SimulatedFirstAdNetwork(Engine& engine);
  ~SimulatedFirstAdNetwork() override;

  static SimulatedFirstAdNetwork& of(Engine& engine) {
    return engine.service<SimulatedFirstAdNetwork>();
  }

  // The controls.
  float initializeSeconds = 0.5f;
  SimulatedAdKind interstitials;
  SimulatedAdKind rewarded{0.5f, true, 0, AdShowEnd::Finished, 5};
  SimulatedAdKind banners;
  SimulatedAdKind natives;

  AdSimulation& simulation() { return simulation_; }
  bool initialized() const { return initialized_; }
  // The views registered by native ads, empty once gone.
  const std::vector<Ref<SceneObject>>& iconViews() const { return iconViews_; }
  // A press of the player on an interface element: on a native ad's icon view it is the ad's
  // click, which is recorded ("native.click VIEW"; the simulation opens nothing). Whether it was.
  bool pressed(const SceneObject& element);

  void initialize(std::function<void()> onComplete) override;
  std::shared_ptr<FirstNetworkFullScreenAd> createInterstitial(const std::string& unit) override;
  std::shared_ptr<FirstNetworkFullScreenAd> createRewardedAd(const std::string& unit) override;
  std::shared_ptr<FirstNetworkBanner> createBanner(const std::string& unit, BannerSize size,
                                                   BannerPosition position) override;
  std::shared_ptr<FirstNetworkNativeLoader> createNativeLoader(const std::string& unit) override;

 private:
  class FullScreenAd;
  class Banner;
  class NativeAd;
  class NativeLoader;

  AdSimulation simulation_;
  AdDisplay& display_;
  bool initialized_ = false;
  std::vector<std::function<void()>> completions_;  // while initialising
  std::vector<Ref<SceneObject>> iconViews_;
  std::shared_ptr<const Texture> icon_;
};

}  // namespace citybus
