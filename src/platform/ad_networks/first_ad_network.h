#pragma once
// The first ad network, as far as the game needs it: initialisation with a completion
// notification; interstitial and rewarded ads made for an ad-unit identifier (load, loaded or
// not, show, destroy) with their failed-to-load, closed and earned-reward notifications; banner
// views made for an identifier, a size and a position, which show themselves once loaded; and a
// native-ad loader whose ad hands over its icon and takes the object that shows it as its
// clickable icon.
//
// Notifications never run inside the call that caused them: they come later, on the frame
// thread, at the start of a frame. An ad that has been destroyed or let go notifies nothing
// more. Any call may throw std::runtime_error when the network fails.

#include <functional>
#include <memory>
#include <string>

#include "platform/ad_display.h"

namespace citybus {

class Engine;
class SceneObject;
class Texture;

// An interstitial, or a rewarded ad with its earned-reward notification.
class FirstNetworkFullScreenAd {
 public:
  virtual ~FirstNetworkFullScreenAd() = default;
  // Starts loading with a default request.
  virtual void load() = 0;
  virtual bool isLoaded() const = 0;
  // Shows the loaded ad; one that is not loaded shows nothing.
  virtual void show() = 0;
  // Ends the ad: it notifies nothing more and its handlers are dropped.
  virtual void destroy() = 0;

  std::function<void(const std::string& error)> onFailedToLoad;
  std::function<void()> onClosed;
  // Rewarded ads only: the player watched to the end.
  std::function<void(const std::string& type, double amount)> onEarnedReward;
};

class FirstNetworkBanner {
 public:
  virtual ~FirstNetworkBanner() = default;
  virtual void load() = 0;
  virtual void destroy() = 0;
};

class FirstNetworkNativeAd {
 public:
  virtual ~FirstNetworkNativeAd() = default;
  virtual std::shared_ptr<const Texture> icon() const = 0;
  // The object that shows the icon, which the network watches for the player's click.
  virtual void registerIconView(SceneObject& view) = 0;
};

class FirstNetworkNativeLoader {
 public:
  virtual ~FirstNetworkNativeLoader() = default;
  virtual void load() = 0;
  std::function<void(std::shared_ptr<FirstNetworkNativeAd>)> onLoaded;
};

class FirstAdNetwork {
 public:
  virtual ~FirstAdNetwork() = default;

  virtual void initialize(std::function<void()> onComplete) = 0;
  virtual std::shared_ptr<FirstNetworkFullScreenAd> createInterstitial(const std::string& unit) = 0;
  virtual std::shared_ptr<FirstNetworkFullScreenAd> createRewardedAd(const std::string& unit) = 0;
  virtual std::shared_ptr<FirstNetworkBanner> createBanner(const std::string& unit, BannerSize size,
                                                           BannerPosition position) = 0;
  virtual std::shared_ptr<FirstNetworkNativeLoader> createNativeLoader(const std::string& unit) = 0;

  // The engine's first network (the simulated one: this platform has no other).
  static FirstAdNetwork& of(Engine& engine);
};

}  // namespace citybus
