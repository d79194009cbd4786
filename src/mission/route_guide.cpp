/*
 * Keeps a lane path from the bus to the current stop and measures the bus's progress along it.
 * Each update passes through planning if the zone changed, then through a nearest-point search
 * that sets the segment reached and the metres driven. Readers such as the arrow and the map take
 * their points from that shared progress, so update has to run before they ask.
 */
#include "mission/route_guide.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace citybus {

namespace {
// How many segments past the one reached the bus is looked for: a turn's arc and a little.
constexpr size_t kSearchSegments = 12;
}  // namespace

void RouteGuide::update(const StreetGrid& grid, const Transform& bus, const SceneObject* zone) {
  if (!zone) {
    zone_ = nullptr;
    path_.reset();
    toStop_ = along_ = 0;
    return;
  }
  stop_ = zone->transform().position();
  if (zone != zone_) {
    zone_ = zone;
    plan(grid, bus);
  }
  Vec3 p = bus.position();
  if (path_) {
    float off = follow(p);
    // A new plan resets the progress to zero, so the bus is located again on the new way before
    // the distance is taken.
    if (off > kLost || along_ > path_->stopAt + kOvershoot) {
      plan(grid, bus);
      if (path_) follow(p);
    }
  }
  if (path_) {
    toStop_ = std::max(0.0f, path_->stopAt - along_);
  } else {
    Vec3 d = stop_ - p;
    d.y = 0;
    toStop_ = d.length();
  }
}

Heading RouteGuide::headingOnRoad(const StreetGrid& grid, const Transform& bus) {
  Vec3 p = bus.position(), forward = bus.forward();
  // How far p lies across the nearest road along Z (by x) or along X (by z).
  auto off = [&](float offset) {
    // Counted in blocks, the distance to the nearest whole number is the distance to the nearest
    // road: offset 130 with blocks of 100 gives 1.3, so 30 off.
    float f = offset / grid.blockSize;
    return std::abs(f - std::round(f)) * grid.blockSize;
  };
  float acrossZ = off(p.x - grid.origin.x), acrossX = off(p.z - grid.origin.z);
  float half = grid.roadWidth / 2;
  if (acrossZ <= half && acrossX <= half) return headingOfYaw(bus.rotation().yaw());
  if (acrossZ < acrossX) return forward.z >= 0 ? 0 : 2;
  return forward.x >= 0 ? 1 : 3;
}

void RouteGuide::plan(const StreetGrid& grid, const Transform& bus) {
  ++plans_;
  segment_ = 0;
  along_ = 0;
  LanePlanner planner(grid);
  Heading heading = headingOnRoad(grid, bus);
  Heading stopHeading = headingOfYaw(zone_->transform().rotation().yaw() + 90);
  path_ = planner.plan(bus.position(), heading, stop_, stopHeading);
  // The way back, for a bus turned round on its road, when it is much the shorter.
  std::optional<LanePath> behind = planner.plan(bus.position(), (heading + 2) % 4, stop_, stopHeading);
  // With blocks of 100, a way back of 150 wins only if the way ahead is longer than 350.
  if (behind && (!path_ || behind->stopAt + kTurnRoundBlocks * grid.blockSize < path_->stopAt))
    path_ = std::move(behind);
}

bool RouteGuide::facesAway(const Transform& bus) const {
  if (!path_ || segment_ + 1 >= path_->points.size()) return false;
  Vec3 way = path_->points[segment_ + 1] - path_->points[segment_];
  way.y = 0;
  return dot(bus.forward(), way) < 0;
}

float RouteGuide::follow(Vec3 p) {
  const auto& pts = path_->points;
  float best = std::numeric_limits<float>::infinity();
  const size_t from = segment_;
  // The search starts at the segment already reached, so progress never falls back to an earlier
  // segment, and its short reach keeps a later part of the way that passes nearby from being
  // taken.
  for (size_t i = from; i + 1 < pts.size() && i < from + kSearchSegments; ++i) {
    Vec3 ab = pts[i + 1] - pts[i];
    Vec3 ap = p - pts[i];
    ab.y = ap.y = 0;
    float len2 = ab.sqrLength();
    // Two equal points give a zero length; t = 0 then avoids the division.
    float t = len2 > 0 ? std::clamp(dot(ap, ab) / len2, 0.0f, 1.0f) : 0;
    Vec3 off = ap - ab * t;
    float d = off.length();
    if (d < best) {
      best = d;
      segment_ = i;
      along_ = path_->along[i] + t * std::sqrt(len2);
    }
  }
  return best;
}

Vec3 RouteGuide::pointAhead(float metres) const {
  size_t from = 0;
  return pointAhead(metres, from);
}

Vec3 RouteGuide::pointAhead(float metres, size_t& segment) const {
  if (!path_ || path_->points.size() < 2) return stop_;
  const LanePath& path = *path_;
  float goal = std::min(along_ + metres, path.stopAt);
  // The walk only goes forward, so a caller sharing `segment` must ask for rising distances.
  size_t i = std::max(segment, segment_);
  while (i + 2 < path.points.size() && path.along[i + 1] < goal) ++i;
  segment = i;
  float span = path.along[i + 1] - path.along[i];
  float t = span > 0 ? std::clamp((goal - path.along[i]) / span, 0.0f, 1.0f) : 0;
  return lerp(path.points[i], path.points[i + 1], t);
}

}  // namespace citybus
