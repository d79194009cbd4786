/*
 * Draws the streets, the way, the stop and the bus as images placed by anchors, which are
 * fractions of the map's rectangle. The start fixes a square world area around the grid and
 * creates the marks; each frame then reads the route's guide and status and moves them. World
 * points pass through one conversion that depends on the heading now up, so the streets are placed
 * anew when that heading changes.
 */
#include "mission/route_map.h"

#include <algorithm>

#include "mission/start_point_script.h"
#include "mission/street_grid.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace citybus {

namespace {
constexpr Color kRoad{0.8f, 0.8f, 0.82f, 0.9f};
constexpr Color kWay{1, 0.8f, 0.1f, 1};
constexpr Color kStop{0.2f, 0.9f, 0.3f, 1};
constexpr Color kBus{0.25f, 0.6f, 1, 1};
// Sizes of the marks, as shares of the map's side.
constexpr float kRoadWidth = 0.025f;
constexpr float kDotSize = 0.025f;
constexpr float kStopSize = 0.07f;
constexpr float kBusSize = 0.06f;
}  // namespace

RectLayout& RouteMap::mark(const char* name, Color color) {
  SceneObject& o = world().create(name, &object());
  auto& layout = o.addComponent<RectLayout>();
  o.addComponent<Image>().color = color;
  return layout;
}

void RouteMap::place(RectLayout& mark, Vec2 at, float size) const {
  // A mark of size 0.06 centred at 0.5 spans 0.47 to 0.53.
  mark.anchorMin = {at.x - size / 2, at.y - size / 2};
  mark.anchorMax = {at.x + size / 2, at.y + size / 2};
}

Vec2 RouteMap::onMap(Vec3 p) const {
  // From the middle, east and north, then turned so that `up_` points up.
  float east = (p.x - min_.x) / span_.x - 0.5f, north = (p.z - min_.y) / span_.y - 0.5f;
  // With heading 1 (+X) up, a point a quarter of the map east of the middle gets y = 0.75.
  Vec3 forward = headingForward(up_), right = headingRight(up_);
  return {0.5f + east * right.x + north * right.z, 0.5f + east * forward.x + north * forward.z};
}

void RouteMap::placeStreets() {
  for (auto& [layout, ends] : streets_) {
    if (!layout) continue;
    Vec2 a = onMap(ends.first), b = onMap(ends.second);
    // A turn of the map can swap which end is lower, hence min and max; the half width on each
    // side gives the bare centre line its thickness.
    layout->anchorMin = {std::min(a.x, b.x) - kRoadWidth / 2, std::min(a.y, b.y) - kRoadWidth / 2};
    layout->anchorMax = {std::max(a.x, b.x) + kRoadWidth / 2, std::max(a.y, b.y) + kRoadWidth / 2};
  }
}

void RouteMap::onStart() {
  if (startPoint) route_ = Ref<StartPointScript>(startPoint->getComponent<StartPointScript>());
  StreetGrid* grid = world().findObjectOfType<StreetGrid>();
  if (!grid) return;
  grid_ = Ref<StreetGrid>(grid);
  // The grid and a road's width around it, as a square so that blocks keep their shape.
  Vec3 first = grid->intersection(0, 0);
  Vec3 last = grid->intersection(grid->columns - 1, grid->rows - 1);
  float side = std::max(last.x - first.x, last.z - first.z) + 2 * grid->roadWidth;
  // Centres the square on the grid: corners at (0, 0) and (400, 200) with roads 10 wide give a
  // side of 420 and a minimum of (-10, -110).
  min_ = {(first.x + last.x - side) / 2, (first.z + last.z - side) / 2};
  span_ = {side, side};
  for (int c = 0; c < grid->columns; ++c)
    streets_.push_back({Ref<RectLayout>(&mark("Road", kRoad)),
                        {grid->intersection(c, 0), grid->intersection(c, grid->rows - 1)}});
  for (int r = 0; r < grid->rows; ++r)
    streets_.push_back({Ref<RectLayout>(&mark("Road", kRoad)),
                        {grid->intersection(0, r), grid->intersection(grid->columns - 1, r)}});
  placeStreets();
  for (int i = 0; i < kWayDots; ++i) {
    // The dots are created once and start hidden; frames only show, move and hide them.
    dots_.emplace_back(&mark("Way", kWay));
    dots_.back()->object().setActive(false);
  }
  stop_ = Ref<RectLayout>(&mark("Stop", kStop));
  bus_ = Ref<RectLayout>(&mark("Bus", kBus));
}

void RouteMap::onFrame() {
  StartPointScript* route = route_.get();
  // The stop and bus marks are made last, so passing this check also means the dots exist.
  if (!route || !grid_ || !bus_ || !stop_) return;
  const RouteGuide& guide = route->guide();
  SceneObject* bus = route->bus.get();
  SceneObject& busMark = bus_->object();
  if (busMark.activeSelf() != (bus != nullptr)) busMark.setActive(bus != nullptr);
  if (bus) {
    Heading up = RouteGuide::headingOnRoad(*grid_, bus->transform());
    if (up != up_) {
      up_ = up;
      placeStreets();
    }
    place(*bus_, onMap(bus->transform().position()), kBusSize);
  }
  const auto& way = guide.path();
  RouteStatus status = route->status();
  SceneObject& stopMark = stop_->object();
  if (stopMark.activeSelf() != status.zone.has_value()) stopMark.setActive(status.zone.has_value());
  if (status.zone)
    place(*stop_, onMap(status.zone->object->transform().position()), kStopSize);
  int shown = 0;
  if (way) {
    float left = guide.distanceToStop();
    // kDotSpacing acts as the smallest gap. With 800 m left the step is 20 m; with 100 m left it
    // stays 8 m and 12 dots are shown, the last at 96 m.
    float step = std::max(kDotSpacing, left / kWayDots);
    // Shared by the calls below, whose distances rise, so each search resumes where the last one
    // ended.
    size_t segment = 0;
    for (float ahead = step; ahead < left && shown < kWayDots; ahead += step, ++shown) {
      RectLayout& dot = *dots_[shown];
      if (!dot.object().activeSelf()) dot.object().setActive(true);
      place(dot, onMap(guide.pointAhead(ahead, segment)), kDotSize);
    }
  }
  // Only the dots shown last frame can be showing past this frame's.
  for (int i = shown; i < shownBefore_; ++i)
    if (dots_[i]->object().activeSelf()) dots_[i]->object().setActive(false);
  shownBefore_ = shown;
}

}  // namespace citybus
