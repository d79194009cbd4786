#pragma once
// The ladder of five rewarded-video offers that pay gold (100, 250, 500, 750 and 1000): only
// the open rung's button can be pressed, and watching its video to the end pays its gold and
// opens the next. The rung is the orchestrator's count of offers paid in this run (`videoAds`),
// so it survives scene loads but starts again at 100 when the game does. `VideoAd` also owns
// the reward panel that every paid reward shows, whichever screen asked for it.

#include <string>
#include <vector>

#include "platform/scene.h"

namespace citybus {

class Text;
class Button;

class VideoAd : public Component {
 public:
  // The offers component that started last in the running engine, or null once it is gone.
  static VideoAd* instance();

  std::vector<Ref<Button>> VideoAdsBtn;  // the offer buttons, in ladder order
  Ref<SceneObject> Reward_Panel;
  Ref<Text> Reward_text;

  // Run-time state: the offers paid so far, which opens the rungs.
  int watchedvideos = 0;

  // Registers the instance and opens the current rung.
  void onStart() override;

  void RewardVideo1();
  void RewardVideo2();
  void RewardVideo3();
  void RewardVideo4();
  void RewardVideo5();
  // After the orchestrator has raised its count to n: opens rung n and closes rung n - 1.
  void videoWatched();
  // Shows the reward panel with `code` as its text.
  void showReward(const std::string& code);

  static void describe(TypeBuilder<VideoAd>& t) {
    t.name("VideoAd");
    t.field("VideoAdsBtn", &VideoAd::VideoAdsBtn);
    t.field("Reward_Panel", &VideoAd::Reward_Panel);
    t.field("Reward_text", &VideoAd::Reward_text);
    t.op("RewardVideo1", &VideoAd::RewardVideo1);
    t.op("RewardVideo2", &VideoAd::RewardVideo2);
    t.op("RewardVideo3", &VideoAd::RewardVideo3);
    t.op("RewardVideo4", &VideoAd::RewardVideo4);
    t.op("RewardVideo5", &VideoAd::RewardVideo5);
    t.op("videoWatched", &VideoAd::videoWatched);
  }

 private:
  void offer(int rung);
  void setInteractable(int index, bool on);
};

}  // namespace citybus
