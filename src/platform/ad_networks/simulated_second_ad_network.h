#pragma once
// The second ad network as this platform simulates it (`SimulatedSecondAdNetwork::of(engine)`,
// which is also `SecondAdNetwork::of`), with controls for tests: how long initialisation and
// loads take, whether each kind of placement fills, scripted faults, how and after how long a
// shown video ends, and a record of every call.
//
// It serves the placements of `placements`: the default one is a video the player may skip,
// every other one a rewarded video. Defaults: initialisation and loads take 0.5 s and fill; the
// default placement's video finishes after 2 s, a rewarded one after 5 s. After initialisation
// every placement loads and reports ready (or an error when it does not fill); a shown one
// loads again once it ends. A player's close ends a video as skipped; a show while another
// full-screen ad covers the screen finishes at once as failed.

#include <optional>
#include <string>
#include <vector>

#include "platform/ad_display.h"
#include "platform/ad_simulation.h"
#include "platform/second_ad_network.h"

namespace citybus {

class SimulatedSecondAdNetwork : public SecondAdNetwork {
 public:
  explicit SimulatedSecondAdNetwork(Engine& engine);

  static SimulatedSecondAdNetwork& of(Engine& engine) {
    return engine.service<SimulatedSecondAdNetwork>();
  }

  // The controls; `placements` is read when the network initialises.
  float initializeSeconds = 0.5f;
  std::vector<std::string> placements{kDefaultPlacement, "rewardedVideo"};
  SimulatedAdKind videos;
  SimulatedAdKind rewardedVideos{0.5f, true, 0, AdShowEnd::Finished, 5};

  AdSimulation& simulation() { return simulation_; }
  bool initialized() const { return initialized_; }
  const std::string& gameId() const { return gameId_; }
  bool testMode() const { return testMode_; }
  size_t listenerCount() const { return listeners_.size(); }
  // The value recorded under a category and key, if any.
  std::optional<std::string> metaData(const std::string& category, const std::string& key) const;

  void addListener(SecondNetworkListener& listener) override;
  void removeListener(SecondNetworkListener& listener) override;
  void initialize(const std::string& gameId, bool testMode) override;
  bool isReady() override { return isReady(kDefaultPlacement); }
  bool isReady(const std::string& placement) override;
  void show() override { show(kDefaultPlacement); }
  void show(const std::string& placement) override;
  void setMetaData(const SecondNetworkMetaData& record) override;

 private:
  enum class State { Idle, Loading, Ready, Showing };
  struct Placement {
    std::string name;
    State state = State::Idle;
    uint64_t generation = 0;
    uint64_t shownId = 0;
  };

  Placement* find(const std::string& name);
  SimulatedAdKind& kindOf(const Placement& p) {
    return p.name == kDefaultPlacement ? videos : rewardedVideos;
  }
  void load(Placement& p);
  void finish(const std::string& name, uint64_t generation, SecondNetworkResult result);
  template <class F>
  void tell(F&& call);

  AdSimulation simulation_;
  AdDisplay& display_;
  std::vector<SecondNetworkListener*> listeners_;
  std::vector<Placement> placements_;
  std::vector<SecondNetworkMetaData> metaData_;
  bool initialized_ = false;
  bool initializing_ = false;
  std::string gameId_;
  bool testMode_ = false;
};

}  // namespace citybus
