#pragma once
// The small map of a city's interface: the city's streets, the player's bus, the stop the
// route asks for and the way there along the roads, turned in quarter turns so that the way
// the bus drives along its road is up: a turn to the right ahead bends to the right on the map
// too, as the arrow over the bus shows it (with north always up, a right turn while driving
// south would bend to the left). It builds its marks as interface images under its own object once, and
// moves them each frame; the streets only when the map turns.

#include <utility>
#include <vector>

#include "mission/lane_planner.h"
#include "platform/scene.h"

namespace citybus {

class Image;
class RectLayout;
class StartPointScript;
class StreetGrid;

class RouteMap : public Component {
 public:
  Ref<SceneObject> startPoint;

  // How many dots draw the way, and how far apart they are at most, in metres.
  static constexpr int kWayDots = 40;
  static constexpr float kDotSpacing = 8;

  void onStart() override;
  void onFrame() override;

  // Where a world point falls on the map, as fractions of its rectangle (0..1 inside).
  Vec2 onMap(Vec3 world) const;
  // The heading that is up on the map now.
  Heading up() const { return up_; }

  static void describe(TypeBuilder<RouteMap>& t) {
    t.name("RouteMap");
    t.field("startPoint", &RouteMap::startPoint);
  }

 private:
  RectLayout& mark(const char* name, Color color);
  void place(RectLayout& mark, Vec2 at, float size) const;
  void placeStreets();

  // Run-time state, never read from a scene file.
  Ref<StartPointScript> route_;
  Ref<StreetGrid> grid_;
  Vec2 min_, span_{1, 1};
  Heading up_ = 0;
  // Each street's mark and the two ends of its centre line.
  std::vector<std::pair<Ref<RectLayout>, std::pair<Vec3, Vec3>>> streets_;
  // The marks, kept by their layouts, which every frame places.
  std::vector<Ref<RectLayout>> dots_;
  int shownBefore_ = 0;  // the dots placed in the last frame, from the first
  Ref<RectLayout> stop_;
  Ref<RectLayout> bus_;
};

}  // namespace citybus
