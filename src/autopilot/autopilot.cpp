#include "autopilot/autopilot.h"

#include <algorithm>
#include <cmath>

#include "mission/street_grid.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/scene_manager.h"
#include "platform/vehicle.h"

namespace citybus {

namespace {
// Beyond this distance from its way the bus has lost it and plans again.
constexpr float kLostDistance = 6;
// Past the stop by more than this, it goes round the block and comes back.
constexpr float kOvershoot = 2.5f;
// It holds the brake once this far inside the zone's tolerance box along the lane.
constexpr float kHoldMargin = 0.8f;
constexpr float kTourReached = 15;
}  // namespace

bool Autopilot::findBus(const std::optional<RouteStatus>& route) {
  SceneObject* bus = route ? route->bus : nullptr;
  if (!bus && !bus_) bus = world().findWithTag("Player");
  if (bus && bus != bus_.get()) {
    bus_ = Ref<SceneObject>(&bus->root());
    controller_ = Ref<VehicleController>(bus_->getComponentInChildren<VehicleController>(true));
    path_.reset();
    gridMissingIn_ = -1;
  }
  // The streets come with a scene, or with a new bus: a scene that has none (the menu, thousands
  // of objects) is searched once, not every step.
  const long scene = engine().scenes().activations();
  if (!grid_ && gridMissingIn_ != scene) {
    grid_ = Ref<StreetGrid>(world().findObjectOfType<StreetGrid>());
    if (!grid_) gridMissingIn_ = scene;
  }
  return bus_ && controller_ && grid_;
}

void Autopilot::neutral() {
  input_->setAxis(vertical_, 0);
  input_->setAxis(horizontal_, 0);
  input_->setButton(handbrake_, false);
  holding_ = false;
}

void Autopilot::pickTourTarget() {
  Random& random = engine().random();
  tourHeading_ = random.range(0, 4);
  bool alongZ = tourHeading_ % 2 == 0;
  int c = random.range(0, grid_->columns - (alongZ ? 0 : 1));
  int r = random.range(0, grid_->rows - (alongZ ? 1 : 0));
  // The middle of a block's side, on the lane of the chosen heading.
  Vec3 base = grid_->intersection(c, r) +
              (alongZ ? Vec3{0, 0, grid_->blockSize / 2} : Vec3{grid_->blockSize / 2, 0, 0});
  tourTarget_ = base + headingRight(tourHeading_) * grid_->laneOffset;
}

void Autopilot::replan() {
  ++replans_;
  segment_ = 0;
  holding_ = false;
  Vec3 from = bus_->transform().position();
  Heading heading = headingOfYaw(bus_->transform().rotation().yaw());
  LanePlanner planner(*grid_);
  if (target_) {
    Vec3 stop = target_->transform().position();
    Heading stopHeading = headingOfYaw(target_->transform().rotation().yaw() + 90);
    path_ = planner.plan(from, heading, stop, stopHeading);
  } else {
    for (int attempt = 0; attempt < 8; ++attempt) {
      pickTourTarget();
      path_ = planner.plan(from, heading, tourTarget_, tourHeading_);
      if (path_) break;
    }
  }
}

void Autopilot::onPhysicsStep() {
  if (!input_) {
    input_ = &engine().service<Input>();
    routes_ = &CurrentRoute::of(engine());
    vertical_ = input_->axisHandle("Vertical");
    horizontal_ = input_->axisHandle("Horizontal");
    handbrake_ = input_->buttonHandle("Jump");
  }
  std::optional<RouteStatus> route = routes_->status();
  if (!findBus(route)) return;
  if (!controller_->isLive() || !controller_->playerControl()) {
    neutral();
    return;
  }
  SceneObject* zone = route && route->zone ? route->zone->object : nullptr;
  if (zone != target_.get() || (!zone && !route && !path_)) {
    target_ = Ref<SceneObject>(zone);
    if (zone) targetTolerance_ = route->zone->tolerance;
    if (route && !zone) {
      neutral();
      return;
    }
    replan();
  }
  if (!path_) {
    neutral();
    return;
  }

  // Where the bus stands along its way: the nearest point of the segments from the last one.
  Vec3 p = bus_->transform().position();
  const auto& pts = path_->points;
  float best = std::numeric_limits<float>::infinity();
  float along = 0;
  size_t bestSegment = segment_;
  for (size_t i = segment_; i + 1 < pts.size() && i < segment_ + 12; ++i) {
    Vec3 a = pts[i], b = pts[i + 1];
    Vec3 ab = b - a;
    ab.y = 0;
    Vec3 ap = p - a;
    ap.y = 0;
    float len2 = ab.sqrLength();
    float t = len2 > 0 ? std::clamp(dot(ap, ab) / len2, 0.0f, 1.0f) : 0;
    Vec3 q = a + ab * t;
    q.y = p.y;
    float d = distance(q, p);
    if (d < best) {
      best = d;
      bestSegment = i;
      along = path_->along[i] + t * std::sqrt(len2);
    }
  }
  segment_ = bestSegment;
  // Held beyond the tolerance box, or gone past the stop: round the block and back.
  bool missed = target_ && along > path_->stopAt + kOvershoot;
  bool heldOutside = holding_ && std::abs(controller_->speed()) < 0.05f &&
                     std::abs(path_->stopAt - along) > kOvershoot;
  if (best > kLostDistance || missed || heldOutside) {
    replan();
    return;
  }
  if (!target_ && along > path_->stopAt - kTourReached) {
    replan();
    return;
  }
  steerAndPace(along);
}

void Autopilot::steerAndPace(float along) {
  const LanePath& path = *path_;
  VehicleController& vc = *controller_;
  float v = vc.speed();

  // Steering: pure pursuit of a point a little ahead on the way.
  float lookahead = std::clamp(4.0f + 0.6f * std::abs(v), 4.0f, 12.0f);
  float goal = along + lookahead;
  size_t i = segment_;
  while (i + 2 < path.points.size() && path.along[i + 1] < goal) ++i;
  float span = path.along[i + 1] - path.along[i];
  float t = span > 0 ? std::clamp((goal - path.along[i]) / span, 0.0f, 1.0f) : 0;
  Vec3 aim = lerp(path.points[i], path.points[i + 1], t);
  Vec3 local = bus_->transform().inverseTransformPoint(aim);
  float alpha = std::atan2(local.x, local.z);
  float reach = std::max(std::sqrt(local.x * local.x + local.z * local.z), 1.0f);
  float delta = std::atan(2 * kWheelbase * std::sin(alpha) / reach) * kRad2Deg;
  float share = std::min(1.0f, std::abs(v) / std::max(vc.topSpeed, 1.0f));
  float limit = vc.maxSteerAngle + (vc.steerAngleAtTopSpeed - vc.maxSteerAngle) * share;
  input_->setAxis(horizontal_, std::clamp(delta / std::max(limit, 1.0f), -1.0f, 1.0f));

  // Pace: the cruise speed, capped so that the bus can slow gently for the next turn and,
  // with a route, come to rest on the stop.
  float wanted = kCruiseSpeed;
  for (float turn : path.turnStarts) {
    float d = turn - along;
    if (d < -LanePlanner::kLeftTurnRadius * 1.6f) continue;
    wanted = std::min(wanted, std::sqrt(kTurnSpeed * kTurnSpeed +
                                        2 * kComfortableBraking * std::max(d, 0.0f)));
  }
  float toStop = path.stopAt - along;
  if (target_) {
    wanted = std::min(wanted, std::sqrt(2 * kComfortableBraking * std::max(toStop, 0.0f)));
    // At the stop it holds the hand brake: the brake pedal at a standstill would put the bus
    // into reverse.
    Heading h = headingOfYaw(target_->transform().rotation().yaw() + 90);
    float tolerance = h % 2 == 0 ? targetTolerance_.y : targetTolerance_.x;
    if (holding_ || toStop < std::max(tolerance - kHoldMargin, 0.3f)) {
      holding_ = true;
      input_->setAxis(vertical_, 0);
      input_->setButton(handbrake_, true);
      return;
    }
  }
  input_->setButton(handbrake_, false);
  float error = wanted - v;
  float vertical = 0;
  if (error > 0.2f) vertical = std::clamp(0.3f + 0.3f * error, 0.0f, 1.0f);
  else if (error < -0.3f) vertical = -std::clamp(0.4f * -error, 0.1f, 1.0f);
  if (vertical < 0 && v < 0.5f) {
    vertical = 0;
    input_->setButton(handbrake_, true);
  }
  input_->setAxis(vertical_, vertical);
}

}  // namespace citybus
