#pragma once
// An engine that stands in for one device, with the analytics service and an ad orchestrator
// made in code (as the start-up scene holds it), the simulated networks' controls at hand, and
// a fresh profile in memory.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/ad_calls.h"
#include "game_types/game_types.h"
#include "platform/ad_display.h"
#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/simulated_first_ad_network.h"
#include "platform/simulated_second_ad_network.h"
#include "profile/database.h"

namespace ads {

using namespace citybus;

// The device classes the orchestrator tells apart.
struct DeviceClass {
  const char* name;
  const char* os;
  int memoryMB;
};
// Fails the first half of the check: no network at all.
inline constexpr DeviceClass kBlockedPhone{"blocked", "Android OS 8.1.0 / API-27", 1536};
// Passes the first half only: the first network alone.
inline constexpr DeviceClass kSmallPhone{"small", "Android OS 9 / API-28", 900};
// Passes both: both networks, even on the release the first half looks for.
inline constexpr DeviceClass kLargePhone{"large", "Android OS 8.1.0 / API-27", 4096};

constexpr float kFrame = 0.02f;

class Ads : public ::testing::Test {
 protected:
  // A new run on `device`; `settings` adjusts the orchestrator before it is created.
  void startOn(const DeviceClass& device,
               const std::function<void(AdCalls&)>& settings = nullptr) {
    ads = nullptr;
    engine.reset();
    EngineOptions o;
    o.deviceOS = device.os;
    o.deviceMemoryMB = device.memoryMB;
    engine = std::make_unique<Engine>(o);
    registerGameTypes(engine->types());
    analytics = &engine->world().create("Analytics").addComponent<Analytics>();
    SceneObject& holder = engine->world().create("Ads");
    holder.setActive(false);
    AdCalls& made = holder.addComponent<AdCalls>();
    made.NetBIdAndroid = "1234567";
    made.NetA_Interstitial_Android = "our-interstitial";
    made.NetA_Rewarded_Android = "our-rewarded";
    made.NetA_Banner_Android1 = "our-banner-1";
    made.NetA_Banner_Android2 = "our-banner-2";
    made.NetA_Native_Android = "our-native";
    made.TwoBanners = true;
    if (settings) settings(made);
    holder.setActive(true);
    ads = &made;
    log::clear();
  }
  // Starts on `device` and runs until the first network's ads have loaded.
  void readyOn(const DeviceClass& device,
               const std::function<void(AdCalls&)>& settings = nullptr) {
    startOn(device, settings);
    run(1.2f);
  }

  void run(float seconds) { engine->runFor(seconds, kFrame); }
  SimulatedFirstAdNetwork& first() { return SimulatedFirstAdNetwork::of(*engine); }
  SimulatedSecondAdNetwork& second() { return SimulatedSecondAdNetwork::of(*engine); }
  AdDisplay& display() { return engine->service<AdDisplay>(); }
  int gold() { return Database::Instance().Gold(); }
  // Which network's ad covers the screen: "first", "second" or "none".
  std::string shown() {
    const AdDisplay::FullScreen* ad = display().fullScreen();
    if (!ad) return "none";
    return ad->network == first().simulation().network() ? "first" : "second";
  }
  // Watches whatever covers the screen to its end.
  void watch() { run(5.2f); }
  // Calls of a network since its `n`-th.
  static std::vector<std::string> callsSince(const AdSimulation& s, size_t n) {
    std::vector<std::string> out;
    for (size_t i = n; i < s.calls().size(); ++i) out.push_back(s.calls()[i].text);
    return out;
  }

  std::unique_ptr<Engine> engine;
  Analytics* analytics = nullptr;
  AdCalls* ads = nullptr;
};

}  // namespace ads
