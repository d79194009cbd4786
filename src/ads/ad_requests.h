#pragma once
// What the game asks of the ad layer: interstitials (first network first, or the reverse) and
// rewarded videos with a reward code. The ad orchestrator implements it and registers itself
// with its engine; until one exists, callers find no instance and go on without ads.

#include <string>
#include <vector>

namespace citybus {

class Engine;

class AdRequests {
 public:
  virtual ~AdRequests() = default;
  virtual void NetA_NetB() = 0;
  virtual void NetB_NetA() = 0;
  virtual void RewardVideo(const std::string& rewardCode) = 0;

  // The ad layer of the running engine, or null.
  static AdRequests* instance();
  static void setInstance(Engine& engine, AdRequests* ads);
};

// Stands in for the ad layer: records each request in order ("NetA_NetB", "NetB_NetA",
// "RewardVideo:2x") and shows nothing. It is its engine's instance while it lives, so it must
// end before the engine does.
class RecordingAds : public AdRequests {
 public:
  explicit RecordingAds(Engine& engine);
  ~RecordingAds() override;
  RecordingAds(const RecordingAds&) = delete;
  RecordingAds& operator=(const RecordingAds&) = delete;
  void NetA_NetB() override { requests.push_back("NetA_NetB"); }
  void NetB_NetA() override { requests.push_back("NetB_NetA"); }
  void RewardVideo(const std::string& rewardCode) override {
    requests.push_back("RewardVideo:" + rewardCode);
  }

  std::vector<std::string> requests;

 private:
  Engine& engine_;
  AdRequests* previous_;
};

}  // namespace citybus
