/*
 * Enters the game's component classes in the type registry, which is what lets a scene file name
 * them. The name a class goes by is set in its own `describe`, as CarColor and DailyRewardSystem
 * show, and not in this list. A new component therefore needs its header above and its line below;
 * the compiler does not notice a forgotten line. Some headers supply several classes, so there are
 * fewer component headers than registrations.
 */
#include "game_types/game_types.h"

#include "ads/ad_calls.h"
#include "ads/cp_manager.h"
#include "ads/cross_promotion.h"
#include "ads/disable_ad_ui.h"
#include "ads/event_system_checker.h"
#include "ads/internet_checker.h"
#include "ads/load_cp.h"
#include "ads/native_ad.h"
#include "ads/privacy_policy.h"
#include "ads/splash_panel.h"
#include "ads/video_ad.h"
#include "car_kit/ai_brake_sector.h"
#include "car_kit/ai_car_script.h"
#include "car_kit/ai_wheel_coillider.h"
#include "car_kit/car_camera_script.h"
#include "car_kit/car_controle_nitro.h"
#include "car_kit/car_controle_script.h"
#include "car_kit/demo_car_choice.h"
#include "car_kit/lap_timer.h"
#include "car_kit/mouse_orbit_2.h"
#include "car_kit/skidding_script.h"
#include "car_kit/toch_script.h"
#include "car_kit/wheel_scripts.h"
#include "garage/car_color.h"
#include "garage/daily_reward_system.h"
#include "garage/marketing.h"
#include "localisation/dil.h"
#include "menus/back_key.h"
#include "menus/first_screen_controller.h"
#include "menus/level_menu_controller.h"
#include "menus/menu.h"
#include "menus/menu_controller.h"
#include "menus/options_menu_controller.h"
#include "menus/panel_controller.h"
#include "menus/sound_switch.h"
#include "menus/test_system.h"
#include "menus/test_system_answer.h"
#include "menus/windows_in_turn.h"
#include "mission/back_down_counter_script.h"
#include "mission/bus_similator_manager.h"
#include "mission/bus_stop_area_script.h"
#include "mission/bus_stop_script.h"
#include "mission/camera_views.h"
#include "mission/driving_readout.h"
#include "mission/game_over_menu_controller.h"
#include "mission/level_engine.h"
#include "mission/level_rewarded.h"
#include "mission/level_selector.h"
#include "mission/loading.h"
#include "mission/loading_script.h"
#include "mission/main_menu_rewarded.h"
#include "mission/material_loader.h"
#include "mission/route_map.h"
#include "mission/start_point_script.h"
#include "mission/touch_driving.h"
#include "mission/street_grid.h"
#include "platform/registry.h"
#include "profile/show_one_time.h"
#include "vehicle_extras/car_is_special.h"
#include "vehicle_extras/destroy_timer_script.h"
#include "vehicle_extras/ik.h"
#include "vehicle_extras/korna.h"
#include "vehicle_extras/rotate.h"
#include "vehicle_extras/tool_tip.h"

namespace citybus {

// Every game component type that scene files may name, one line each.
void registerGameTypes(TypeRegistry& types) {
  types.add<ShowOneTime>();
  types.add<PrivacyPolicy>();
  types.add<SplashPanel>();
  types.add<InternetChecker>();
  types.add<DisableAdUi>();
  types.add<EventSystemChecker>();
  types.add<cpManager>();
  types.add<LoadCp>();
  types.add<CrossPromotion>();
  types.add<StreetGrid>();
  types.add<StartPointScript>();
  types.add<BackDownCounterScript>();
  // Marketing dresses the bus on show through this component and counts the finishes in its lists;
  // a bus without one has paint 0 alone.
  types.add<MaterialLoader>();
  types.add<BusStopAreaScript>();
  types.add<CameraViews>();
  types.add<DrivingReadout>();
  types.add<RouteMap>();
  types.add<TouchDriving>();
  types.add<BusStopScript>();
  types.add<LevelEngine>();
  types.add<LoadingScript>();
  // A different class from LoadingScript on the line above, so neither line replaces the other.
  types.add<LOADING>();
  types.add<MainMenuRewarded>();
  types.add<BusSimilatorManager>();
  types.add<LevelSelector>();
  types.add<GameOverMenuController>();
  types.add<LevelRewarded>();
  // DailyRewardSystem points to this class in its `market` field, to refresh the gold labels as
  // soon as it has paid.
  types.add<Marketing>();
  types.add<CarColor>();
  // Marketing looks for this on the bus on show or its children: finding it leaves the price
  // blank, hides the buy buttons and makes Buy refuse.
  types.add<CarIsSpecial>();
  types.add<Korna>();
  types.add<Ik>();
  types.add<Rotate>();
  types.add<ToolTip>();
  types.add<DestroyTimerScript>();
  // Having this in a scene is enough to pay the player, since `onStart` does it without a click.
  // The day it records keeps a second start on the same day from paying again.
  types.add<DailyRewardSystem>();
  types.add<Menu>();
  types.add<MenuController>();
  types.add<PanelController>();
  types.add<FirstScreenController>();
  types.add<WindowsInTurn>();
  types.add<BackKey>();
  types.add<SoundIcons>();
  types.add<LevelMenuController>();
  types.add<TestSystem>();
  types.add<TestSystemTrueAnswer>();
  types.add<TestSystemFalseAnswer>();
  types.add<Dil>();
  types.add<AdCalls>();
  types.add<NativeAd>();
  types.add<VideoAd>();
  types.add<OptionsMenuController>();
  types.add<CarControleScript>();
  // Both wheel scripts are registered whatever the platform; no condition here chooses between
  // them.
  types.add<WheelScriptAndroid>();
  types.add<WheelScriptPC>();
  types.add<CarControleNitro>();
  types.add<TochScript>();
  types.add<LapTimer>();
  types.add<DemoCarChoice>();
  types.add<DemoCameraSwitch>();
  types.add<AICarScript>();
  types.add<AIBrakeSector>();
  types.add<AIWheelCoillider>();
  types.add<AICarDetector>();
  types.add<AIPath>();
  types.add<CarCameraScript>();
  types.add<MouseOrbit_2>();
  types.add<SkiddingScript>();
}

}  // namespace citybus
