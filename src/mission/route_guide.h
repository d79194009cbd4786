#pragma once
// The way from the player's bus to a stop's zone along the lanes of the street grid, kept
// while the bus follows it: planned when the zone changes, and again when the bus strays from
// the way or passes the stop. It is what the arrow points along, what the read-out counts as
// the distance to the stop, and what the map draws.
//
// The way starts along the road the bus is on, in the direction of the two along it that the
// bus faces more (a bus standing across its road after a spin is not sent to a parallel road
// half a block away), or, when turning round there saves more than two blocks' driving, in the
// other: a bus facing away from a stop just behind it is told to turn back rather than sent
// round the blocks.

#include <optional>

#include "mission/lane_planner.h"
#include "platform/scene.h"

namespace citybus {

class RouteGuide {
 public:
  // Beyond this distance from its way the bus has left it.
  static constexpr float kLost = 6;
  // Past the stop by more than this, the way goes round the block and back.
  static constexpr float kOvershoot = 2.5f;
  // What turning round on the road counts for, in blocks of driving.
  static constexpr float kTurnRoundBlocks = 2;

  // Follows the bus toward the zone (none: forgets the way).
  void update(const StreetGrid& grid, const Transform& bus, const SceneObject* zone);

  // The way, when there is one.
  const std::optional<LanePath>& path() const { return path_; }
  // How far the bus has come along the way, and how far it is still to the stop along the
  // roads; without a way, the straight distance.
  float along() const { return along_; }
  float distanceToStop() const { return toStop_; }
  // The point `metres` further along the way than the bus (at most the stop); the stop
  // itself without a way.
  Vec3 pointAhead(float metres) const;
  // The same, for points asked for in order, nearest first: `segment` (0 at first) keeps where
  // the last one lay, so that each walk along the way starts there.
  Vec3 pointAhead(float metres, size_t& segment) const;
  int plans() const { return plans_; }
  // Whether the bus faces away from its way where it is (more than a right angle off): it
  // must turn back.
  bool facesAway(const Transform& bus) const;

  // The heading along the road the bus is on that it faces more; on a crossing, or off every
  // road, the heading nearest its own.
  static Heading headingOnRoad(const StreetGrid& grid, const Transform& bus);

 private:
  void plan(const StreetGrid& grid, const Transform& bus);
  // The nearest point of the way to p from the segment reached so far: its distance from p.
  float follow(Vec3 p);

  const SceneObject* zone_ = nullptr;
  Vec3 stop_;
  std::optional<LanePath> path_;
  size_t segment_ = 0;
  float along_ = 0;
  float toStop_ = 0;
  int plans_ = 0;
};

}  // namespace citybus
