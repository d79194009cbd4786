#pragma once
// What the ad layer's rewards reach beyond the ads, which the ads cannot name: the running
// mission's gain, the end-of-mission menu that shows the doubled gain, and the gold labels.
// The components that own them set their hook as they start (`RewardHooks::of(engine)`), each
// capturing a `Ref` to itself, so a hook answers "gone" once its component has ended.

#include <functional>
#include <optional>

namespace citybus {

class Engine;

struct RewardHooks {
  static RewardHooks& of(Engine& engine);

  // The running mission's gain, or none when no route controller is alive.
  std::function<std::optional<int>()> missionGain;
  // Tells the end-of-mission menu that the "2x" reward was paid; false when there is none.
  std::function<bool()> rewardAdded;
  // Shows the profile's gold on the gold labels; false when there are none.
  std::function<bool()> goldChanged;

  std::optional<int> gain() const { return missionGain ? missionGain() : std::nullopt; }
  bool tellRewardAdded() const { return rewardAdded && rewardAdded(); }
  bool tellGoldChanged() const { return goldChanged && goldChanged(); }
};

}  // namespace citybus
