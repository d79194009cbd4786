#pragma once
// The end-of-mission menu of a city scene: play again, go on to the next mission, back to the
// main menu, or a rewarded video that doubles the mission's gain once.

#include <string>

#include "mission/level_engine.h"
#include "platform/scene.h"

namespace citybus {

class GameOverMenuController : public Component {
 public:
  // The end menu that started last in the running engine, for the ad layer's reward call.
  static GameOverMenuController* instance();

  Ref<LevelEngine> levelEngine;  // required
  Ref<SceneObject> DoublecashBtn;

  void onStart() override;

  void PlayAgain();
  void NextLevel();
  void MainMenu();
  void DoubleCash();
  // The ad layer's call once the "2x" reward has been paid.
  void Reward_Added();
  // For "DOUBLE CASH": shows the doubled gain on the reward panel.
  void RewardCashUpdate(const std::string& rewardtype1);
  void PauseTime();

  static void describe(TypeBuilder<GameOverMenuController>& t) {
    t.name("GameOverMenuController");
    t.field("levelEngine", &GameOverMenuController::levelEngine).required();
    t.field("DoublecashBtn", &GameOverMenuController::DoublecashBtn);
    t.op("PlayAgain", &GameOverMenuController::PlayAgain);
    t.op("NextLevel", &GameOverMenuController::NextLevel);
    t.op("MainMenu", &GameOverMenuController::MainMenu);
    t.op("DoubleCash", &GameOverMenuController::DoubleCash);
    t.op("Reward_Added", &GameOverMenuController::Reward_Added);
    t.op("RewardCashUpdate", &GameOverMenuController::RewardCashUpdate);
    t.op("PauseTime", &GameOverMenuController::PauseTime);
  }

 private:
  LevelEngine* opener() const;
};

}  // namespace citybus
