/*
 * Answers the end panel's buttons and shows the doubled gain once a reward has been paid. Start-up
 * registers the menu and a reward hook with the engine, so it has to run before the ad layer can
 * reach the menu. Replay and next read the choice back from the store and hand its number to the
 * level opener, while the reward methods read the gain from the running route controller.
 */
#include "mission/game_over_menu_controller.h"

#include <string>

#include "ads/ad_requests.h"
#include "ads/reward_hooks.h"
#include "ads/video_ad.h"
#include "catalogue/game_configs.h"
#include "mission/loading_script.h"
#include "mission/start_point_script.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace citybus {

GameOverMenuController* GameOverMenuController::instance() {
  Engine* engine = Engine::current();
  return engine ? engine->service<InstanceOf<GameOverMenuController>>().ref.get() : nullptr;
}

void GameOverMenuController::onStart() {
  engine().service<InstanceOf<GameOverMenuController>>().ref = Ref<GameOverMenuController>(this);
  // Looks the menu up at each call instead of capturing `this`, so the hook answers false when no
  // menu is left to take the reward.
  RewardHooks::of(engine()).rewardAdded = [] {
    GameOverMenuController* menu = instance();
    if (menu) menu->Reward_Added();
    return menu != nullptr;
  };
}

LevelEngine* GameOverMenuController::opener() const { return levelEngine.get(); }

void GameOverMenuController::PlayAgain() {
  KeyValueStore& store = engine().service<KeyValueStore>();
  const int mode = store.getInt("Mode");
  if (mode == LoadingScript::kFreeMode) {
    SceneManager& scenes = engine().scenes();
    // Needs no level number: the active scene is simply loaded again, and game time goes back to
    // normal speed.
    scenes.load(scenes.activeIndex());
    engine().clock().setTimeScale(1);
    return;
  }
  if (mode != LoadingScript::kMissionMode) return;
  const std::string level = store.getString("LoadingLevel");
  LevelEngine* levels = opener();
  if (!levels) return;
  // The lookups count from 0 and give -1 for an unknown name, while the opener counts from 1, so
  // index 0 opens mission 1. Missions are tried before free maps.
  if (int mission = GameConfigs::GetLevelID(level); mission != -1) {
    levels->OpenLevel(mission + 1);
  } else if (int freeMap = GameConfigs::GetFreeMapID(level); freeMap != -1) {
    levels->OpenFreeMap(freeMap + 1);
  } else {
    log::error("GameOverMenuController: \"LoadingLevel\" holds \"" + level +
               "\", which is no mission or free map");
  }
}

void GameOverMenuController::NextLevel() {
  const int mission =
      GameConfigs::GetLevelID(engine().service<KeyValueStore>().getString("LoadingLevel"));
  // With 10 missions, index 9 is the last and stops here; index 3, the fourth mission, goes on to
  // number 5.
  if (mission == -1 || mission + 1 >= static_cast<int>(GameConfigs::Levels.size())) return;
  if (LevelEngine* levels = opener()) levels->OpenLevel(mission + 2);
}

void GameOverMenuController::MainMenu() {
  // The win and lose panels stop the clock; the menu's delayed reveals need it running.
  engine().clock().setTimeScale(1);
  engine().scenes().load(GameConfigs::MainMenuScene);
}

void GameOverMenuController::DoubleCash() {
  if (AdRequests* ads = AdRequests::instance())
    ads->RewardVideo("2x");
  else
    log::warning("GameOverMenuController: no ad layer, so no \"2x\" video");
}

void GameOverMenuController::Reward_Added() {
  // Comes before the route check, so the offer disappears even when no route controller is found.
  if (DoublecashBtn) world().destroy(*DoublecashBtn);
  StartPointScript* route = StartPointScript::sp();
  if (!route) {
    log::error("GameOverMenuController: Reward_Added with no route controller in the scene");
    return;
  }
  Text* gainText = route->winScreenGainText ? route->winScreenGainText->getComponent<Text>()
                                            : nullptr;
  // Only the text changes; `gain` itself stays as it was.
  if (gainText)
    gainText->text = std::to_string(route->gain * 2);
  else
    log::error("GameOverMenuController: the route controller's winScreenGainText has no text");
}

void GameOverMenuController::RewardCashUpdate(const std::string& rewardtype1) {
  if (rewardtype1 != "DOUBLE CASH") return;
  log::info("Mode1");
  StartPointScript* route = StartPointScript::sp();
  if (!route) {
    log::error("GameOverMenuController: RewardCashUpdate with no route controller in the scene");
    return;
  }
  VideoAd* offers = VideoAd::instance();
  if (offers && offers->Reward_text) offers->Reward_text->text = std::to_string(route->gain * 2);
}

void GameOverMenuController::PauseTime() { engine().clock().setTimeScale(0); }

}  // namespace citybus
