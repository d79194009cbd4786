#pragma once
// What the two simulated ad networks share: their controls for each kind of ad, the record of
// every call, scripted faults, and the timeline on which their notifications fall due.
//
// The simulation runs on the real, unscaled clock (a paused game still shows its ad): a
// notification falls due after its seconds and is then handed to the frame thread as other
// threads' notifications are (`Engine::post`), so it runs at the start of the next frame and
// never inside the call that caused it. Headless frames are of a fixed length, so a headless
// run gives the same record every time.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace citybus {

// How a shown ad ends by itself.
enum class AdShowEnd { Finished, Skipped, Failed };
const char* adShowEndName(AdShowEnd end);

// The controls of one kind of ad (interstitial, rewarded, banner, native).
struct SimulatedAdKind {
  float loadSeconds = 0.5f;
  bool fills = true;    // whether a load succeeds
  int failNextLoads = 0;  // this many of the next loads fail, whatever `fills` says
  AdShowEnd showEnd = AdShowEnd::Finished;
  float showSeconds = 2;

  // Whether the next load succeeds, counting a scripted failure off.
  bool takeFill();
};

// Thrown by a scripted fault; the game catches it as any failure of a network.
struct AdNetworkFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class AdSimulation : public EngineSystem {
 public:
  struct Call {
    double time;  // unscaled seconds
    std::string text;
  };

  AdSimulation(Engine& engine, std::string network);
  ~AdSimulation() override;
  AdSimulation(const AdSimulation&) = delete;
  AdSimulation& operator=(const AdSimulation&) = delete;

  const std::string& network() const { return network_; }
  // Every call so far, oldest first.
  const std::vector<Call>& calls() const { return calls_; }
  // The calls' texts only ("interstitial.show test-interstitial").
  std::vector<std::string> callTexts() const;
  bool called(std::string_view text) const;

  // The next call named `call` ("interstitial.show", "initialize") throws `message`.
  void throwOnNext(std::string call, std::string message);

  // Records a call (and logs it as an informational line); throws when a fault is scripted
  // for it.
  void record(std::string_view call, std::string_view detail = {});
  // Hands `notification` to the frame thread `seconds` from now.
  void after(float seconds, std::function<void()> notification);
  double now() const { return engine_.clock().unscaledTime(); }
  Engine& engine() const { return engine_; }

  void endOfFrame() override;

 private:
  struct Due {
    double at;
    uint64_t order;
    std::function<void()> notification;
  };
  Engine& engine_;
  std::string network_;
  std::vector<Call> calls_;
  std::vector<std::pair<std::string, std::string>> faults_;
  std::vector<Due> due_;
  uint64_t order_ = 0;
};

}  // namespace citybus
