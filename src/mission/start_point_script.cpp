/*
 * Runs a route from spawning the bus to winning or losing. The start registers this controller,
 * arms the timer and numbers the stops; a stop that has been made reports to NextStop, which opens
 * another one or ends the mission. The current stop index ties the parts together: the guide, the
 * arrow and the status all read it. Time is kept as an absolute deadline, which free-map stops and
 * extra time push back, while TimeOut checks it whenever a timer fires.
 */
#include "mission/start_point_script.h"

#include <string>

#include "ads/ad_requests.h"
#include "ads/reward_hooks.h"
#include "catalogue/game_configs.h"
#include "mission/bus_spawn.h"
#include "mission/bus_stop_area_script.h"
#include "mission/bus_stop_script.h"
#include "mission/street_grid.h"
#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "profile/database.h"

namespace citybus {

StartPointScript* StartPointScript::sp() {
  Engine* engine = Engine::current();
  return engine ? CurrentRoute::of(*engine).route_.get() : nullptr;
}

namespace {
void setText(const Ref<SceneObject>& holder, const std::string& value) {
  if (!holder) return;
  if (auto* t = holder->getComponent<Text>()) t->text = value;
}
void show(const Ref<SceneObject>& o, bool on) {
  if (o) o->setActive(on);
}
}  // namespace

void StartPointScript::onStart() {
  // Win and Lose set the time scale to 0, so a new route has to set it running again.
  engine().clock().setTimeScale(1);
  CurrentRoute::of(engine()).route_ = Ref<StartPointScript>(this);
  // The hook is kept outside this component, so it captures a handle and tests it; without a live
  // controller it yields no gain.
  RewardHooks::of(engine()).missionGain = [self = Ref<StartPointScript>(this)] {
    return self ? std::optional<int>(self->gain) : std::nullopt;
  };

  bus = Ref<SceneObject>(SpawnBus(engine()));
  if (bus) {
    bus->transform().setPosition(transform().position());
    bus->transform().setRotation(transform().rotation());
    StartDriving(*bus);
    if (camera) FollowWith(*camera, *bus);
  }
  if (camera) arrow = Ref<SceneObject>(camera->findChild("arrow"));
  grid_ = Ref<StreetGrid>(world().findObjectOfType<StreetGrid>());
  if (auto* r = getComponent<Renderer>()) r->setEnabled(false);

  engine().invoke(*this, "TimeOut", time);
  timeLimit_ = time;
  // The deadline is clock time, not a duration: started at 5 with 60 to drive, it is 65.
  endingTime = static_cast<float>(clock().time()) + time;

  for (size_t i = 0; i < busStops.size(); ++i) {
    if (BusStopScript* stop = stopAt(static_cast<int>(i))) {
      stop->startPoint = Ref<SceneObject>(&object());
      // The id equals the index in busStops; NextStop relies on this to recognise the current
      // target.
      stop->id = static_cast<int>(i);
    } else {
      log::error("start point \"" + object().name() + "\": bus stop " + std::to_string(i) +
                 " has no BusStopScript");
    }
  }
  engine().invoke(*this, "ActivateFirstBusStop", 1.0f);

  if (isFreeMap) {
    // On a free map `gain` becomes the running total and firstGain the pay for one stop: with 50
    // authored, three stops bring `gain` to 150.
    firstGain = gain;
    gain = 0;
    if (busStops.size() < 2)
      log::error("free map \"" + object().name() + "\" has " + std::to_string(busStops.size()) +
                 " stops; it needs at least two to hand out a next stop");
  }
}

BusStopScript* StartPointScript::stopAt(int index) const {
  // Covers an index out of range as well as an empty slot, so callers only need to test for null.
  if (index < 0 || index >= static_cast<int>(busStops.size()) || !busStops[index]) return nullptr;
  return busStops[index]->getComponent<BusStopScript>();
}

void StartPointScript::openStop(int index) {
  BusStopScript* stop = stopAt(index);
  if (!stop) return;
  stop->EnableAnimation();
  stop->enabled = true;
  if (stop->area) stop->area->Activate();
}

void StartPointScript::ActivateFirstBusStop() { openStop(busStopIndex); }

void StartPointScript::onFrame() {
  BusStopScript* stop = stopAt(busStopIndex);
  const SceneObject* zone = stop && stop->area ? &stop->area->object() : nullptr;
  // Once the route is won or lost the guide gets no zone and drops its way.
  if (grid_ && bus)
    guide_.update(*grid_, bus->transform(), outcome_ == RouteOutcome::Driving ? zone : nullptr);
}

// The arrow points along the way, so that it turns at the crossings rather than pointing
// through the buildings, and hides close to the stop. It rides on the camera, so it is aimed
// once the camera has followed the bus this frame.
void StartPointScript::onLateFrame() {
  if (!arrow) return;
  if (busStopIndex < 0 || busStopIndex >= static_cast<int>(busStops.size())) return;
  const Ref<SceneObject>& target = busStops[busStopIndex];
  if (!target) return;
  Vec3 to = target->transform().position();
  if (distance(arrow->transform().position(), to) > arrow_dist) {
    arrow->setActive(true);
    // Without a planned way the arrow points straight at the stop.
    arrow->transform().lookAt(guide_.path() ? guide_.pointAhead(kArrowAhead) : to);
  } else {
    arrow->setActive(false);
  }
}

void StartPointScript::NextStop(BusStopScript& stop, BusStopAreaScript& area) {
  int k = stop.id;
  // Reports from a stop that is not the current target are ignored, so they neither count nor pay.
  if (k != busStopIndex) return;
  ++stopsDone_;
  lastStop_ = Ref<BusStopScript>(&stop);
  int count = static_cast<int>(busStops.size());
  if (isFreeMap) {
    // With a single stop no other can be drawn; the content error was reported at start.
    if (count >= 2) {
      do busStopIndex = engine().random().range(0, count);
      while (busStopIndex == k);
    }
    double now = clock().time();
    // The time left carries over: deadline 100, now 70 and a gain of 20 give 50 to drive and a
    // deadline of 120. The pending TimeOut is not moved; it finds time remaining and arms itself
    // again.
    time = static_cast<float>(endingTime - now) + static_cast<float>(timeGain);
    endingTime = static_cast<float>(now) + time;
    gain += firstGain;
    Database& profile = Database::Instance();
    profile.AddGold(firstGain);
    profile.Save();
  } else {
    busStopIndex = k + 1;
    if (busStopIndex == count) {
      // Steps back to the last stop so that the index stays valid for the arrow and the status
      // after the win.
      busStopIndex = k;
      Win();
      return;
    }
  }
  stop.enabled = false;
  area.Deactivate();
  if (BusStopScript* next = stopAt(busStopIndex)) {
    next->EnableAnimation();
    log::info(std::to_string(busStopIndex));
    next->enabled = true;
    if (next->area) next->area->Activate();
    log::info("Sonraki durağa başarıyla geçtik : " + std::to_string(busStopIndex));
  }
}

void StartPointScript::Win() {
  outcome_ = RouteOutcome::Won;
  if (AdRequests* ads = AdRequests::instance()) ads->NetA_NetB();
  Database& profile = Database::Instance();
  profile.AddGold(gain);
  show(canvas, true);
  show(winScreen, true);
  setText(winScreenGainText, std::to_string(gain));
  log::info("kazandın");
  int m = GameConfigs::GetLevelID(engine().service<KeyValueStore>().getString("LoadingLevel"));
  // Needs a known level with another after it: of 10 levels, index 8 opens index 9, while index 9
  // opens none.
  bool opens = m != -1 && m + 1 < static_cast<int>(GameConfigs::Levels.size());
  if (opens) {
    std::string next(GameConfigs::Levels[m + 1]);
    profile.addLevel(next);
    setText(newLevel, next);
    if (Analytics* analytics = Analytics::instance()) analytics->logEvent("LevelNo" + next);
  }
  // The last mission opens none: the panel then says nothing of one.
  show(newLevel, opens);
  engine().clock().setTimeScale(0);
}

void StartPointScript::Lose() {
  outcome_ = RouteOutcome::Lost;
  if (AdRequests* ads = AdRequests::instance()) ads->NetB_NetA();
  show(canvas, true);
  show(loseScreen, true);
  setText(loseScreenGainText, std::to_string(gain));
  log::info("kaybettin");
  engine().clock().setTimeScale(0);
}

float StartPointScript::getRemainingTime() const {
  return endingTime - static_cast<float>(clock().time());
}

void StartPointScript::TimeOut() {
  float remaining = getRemainingTime();
  // A timer set before the deadline moved fires early: due at 60 with the deadline now 80, it
  // waits another 20.
  if (remaining > 0) {
    engine().invoke(*this, "TimeOut", remaining);
    return;
  }
  // Several timers can be pending for one deadline; only the first to find it passed loses the
  // route. Exact comparison works because the value is a plain copy.
  if (lostDeadline_ == endingTime) return;
  lostDeadline_ = endingTime;
  Lose();
}

void StartPointScript::ExtraTime() {
  if (world().find("LoadingScreen")) engine().clock().setTimeScale(0);
}

void StartPointScript::GiveExtraTime() {
  engine().clock().setTimeScale(1);
  outcome_ = RouteOutcome::Driving;
  show(loseScreen, false);
  // Moving the deadline also makes it differ from lostDeadline_, so running out again counts as a
  // new loss. The earlier timer has already fired, so another is armed here.
  endingTime += 30;
  engine().invoke(*this, "TimeOut", 30.0f);
}

RouteStatus StartPointScript::status() const {
  RouteStatus s;
  s.stopsDone = stopsDone_;
  s.stopsWanted = isFreeMap ? 0 : static_cast<int>(busStops.size());
  s.isFreeMap = isFreeMap;
  // The zone stays empty when the target has no stop script or no area.
  if (BusStopScript* stop = stopAt(busStopIndex); stop && stop->area) {
    const BusStopAreaScript& area = *stop->area;
    s.zone = StopZone{&area.object(), area.tolarance, area.maxSpeed, area.state()};
  }
  s.outcome = outcome_;
  s.timeLimit = timeLimit_;
  s.timeLeft = getRemainingTime();
  s.bus = bus.get();
  // Asks the stop made last, since busStopIndex may already name the next one.
  s.boarding = lastStop_ && lastStop_->boarding();
  return s;
}

}  // namespace citybus
