/*
 * Finds the cheapest way through the street grid and turns it into a polyline. `plan` first picks
 * the crossing the bus can still turn at and the crossing that leads into the stop's lane, then
 * runs Dijkstra's search between them over pairs of crossing and arriving heading. The crossings
 * found become lane points and quarter circles, with the distance along the path kept beside each
 * point. A bus already on the stop's road with the stop well ahead skips the search.
 */
#include "mission/lane_planner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace citybus {

namespace {
// Indexed by heading, as is `kStep`, and the two must agree. The order turns clockwise seen from
// above, so the next entry is the right-hand side.
constexpr Vec3 kForward[4] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
constexpr int kStep[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};  // column, row
// A crossing this close ahead is too close to turn at.
constexpr float kTurnRoom = 12;
// Added to a way's cost for each turn between crossings, so that of two ways equally long the one
// with fewer turns wins.
constexpr float kTurnPenalty = 25;
constexpr int kArcPoints = 8;

// Adds 3 rather than subtracting 1 to stay in 0..3: left of 0 is 3.
Heading left(Heading h) { return (h + 3) % 4; }
Heading right(Heading h) { return (h + 1) % 4; }
Heading opposite(Heading h) { return (h + 2) % 4; }
}  // namespace

Vec3 headingForward(Heading h) { return kForward[h & 3]; }
Vec3 headingRight(Heading h) { return kForward[(h + 1) & 3]; }

Heading headingOfYaw(float yawDegrees) {
  return static_cast<int>(std::lround(wrapDegrees(yawDegrees) / 90.0f)) % 4;
}

Vec3 LanePlanner::lanePoint(int column, int row, Heading h) const {
  return grid_.intersection(column, row) + headingRight(h) * grid_.laneOffset;
}

std::optional<LanePath> LanePlanner::plan(Vec3 from, Heading heading, Vec3 stop,
                                          Heading stopHeading) const {
  if (!grid_.sound()) return std::nullopt;
  const float B = grid_.blockSize;
  // The road nearest to a coordinate, computed in floats so that a point far off the grid (or
  // not a number) becomes an index outside it instead of overflowing the conversion.
  auto road = [&](float offset, int count, float shift) {
    // A shift of 0.5 picks the nearest road, 0 the one below and 1 the one above: with blocks of
    // 100, an offset of 130 gives 1, 1 and 2. The result can still be one step outside the grid,
    // hence `inside`.
    float f = offset / B + shift;
    return f > -1 && f < static_cast<float>(count) + 1 ? static_cast<int>(std::floor(f)) : -1;
  };
  auto column = [&](float x) { return road(x - grid_.origin.x, grid_.columns, 0.5f); };
  auto row = [&](float z) { return road(z - grid_.origin.z, grid_.rows, 0.5f); };
  auto inside = [&](int c, int r) { return c >= 0 && r >= 0 && c < grid_.columns && r < grid_.rows; };
  // Distance along heading h from point a to point b.
  auto ahead = [](Vec3 a, Vec3 b, Heading h) { return dot(b - a, headingForward(h)); };

  struct Step {
    int column, row;
    Heading in, out;
  };
  std::vector<Step> crossings;
  bool alongZ = stopHeading % 2 == 0;
  bool sameRoad = heading == stopHeading &&
                  (alongZ ? column(from.x) == column(stop.x) : row(from.z) == row(stop.z));

  // A stop 8 or less ahead, or behind, counts as passed, and the bus is led round to it again.
  if (!(sameRoad && ahead(from, stop, heading) > 8)) {
    // The crossing the bus reaches next on its own road, with room left to turn.
    int c = -1, r = -1;
    float nearest = std::numeric_limits<float>::infinity();
    for (int k = 0; k < (heading % 2 == 0 ? grid_.rows : grid_.columns); ++k) {
      int cc = heading % 2 == 0 ? column(from.x) : k;
      int rr = heading % 2 == 0 ? k : row(from.z);
      if (!inside(cc, rr)) continue;
      float d = ahead(from, grid_.intersection(cc, rr), heading);
      if (d > kTurnRoom && d < nearest) {
        nearest = d;
        c = cc;
        r = rr;
      }
    }
    if (c < 0) return std::nullopt;

    // The crossing from which the stop's lane leads to the stop.
    int sc = column(stop.x), sr = row(stop.z);
    // The lane is entered from the crossing behind the stop as the bus will drive: for heading +Z
    // the one at lower z, for -Z the one at higher z.
    if (alongZ) sr = road(stop.z - grid_.origin.z, grid_.rows, stopHeading == 0 ? 0 : 1);
    else sc = road(stop.x - grid_.origin.x, grid_.columns, stopHeading == 1 ? 0 : 1);
    if (!inside(sc, sr)) return std::nullopt;

    // Cheapest way over (crossing, arriving heading) states.
    const int n = grid_.columns * grid_.rows * 4;
    // Packs a state into one index, undone below by `% 4` and `/ 4`. With 5 columns, column 2, row
    // 1, heading 3 is (5 + 2) * 4 + 3 = 31.
    auto id = [&](int cc, int rr, Heading h) { return (rr * grid_.columns + cc) * 4 + h; };
    std::vector<float> cost(n, std::numeric_limits<float>::infinity());
    std::vector<int> previous(n, -1);
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    int first = id(c, r, heading);
    cost[first] = ahead(from, grid_.intersection(c, r), heading);
    open.push({cost[first], first});
    int goal = -1;
    while (!open.empty()) {
      auto [k, s] = open.top();
      open.pop();
      // The queue cannot lower an entry's cost, so a cheaper one is pushed beside it and the
      // outdated one is dropped here.
      if (k > cost[s]) continue;
      Heading h = s % 4;
      int cc = (s / 4) % grid_.columns, rr = (s / 4) / grid_.columns;
      // Arriving against the stop's heading would need a turn back, so the search goes on for
      // another way in.
      if (cc == sc && rr == sr && h != opposite(stopHeading)) {
        goal = s;
        break;
      }
      for (Heading next : {h, left(h), right(h)}) {
        int nc = cc + kStep[next][0], nr = rr + kStep[next][1];
        if (!inside(nc, nr)) continue;
        int t = id(nc, nr, next);
        float nk = k + B + (next != h ? kTurnPenalty : 0);
        if (nk < cost[t]) {
          cost[t] = nk;
          previous[t] = s;
          open.push({nk, t});
        }
      }
    }
    if (goal < 0) return std::nullopt;
    std::vector<int> states;
    for (int s = goal; s >= 0; s = previous[s]) states.push_back(s);
    std::reverse(states.begin(), states.end());
    for (size_t i = 0; i < states.size(); ++i) {
      int s = states[i];
      Heading out = i + 1 < states.size() ? states[i + 1] % 4 : stopHeading;
      crossings.push_back({(s / 4) % grid_.columns, (s / 4) / grid_.columns, s % 4, out});
    }
  }

  LanePath path;
  auto add = [&](Vec3 p) {
    if (!path.points.empty()) {
      float d = distance(path.points.back(), p);
      // Skips a point that repeats the last one, so no segment has zero length; `along` and
      // `points` grow together.
      if (d < 1e-3f) return;
      path.along.push_back(path.along.back() + d);
    } else {
      path.along.push_back(0);
    }
    path.points.push_back(p);
  };
  add(from);
  for (const Step& s : crossings) {
    Vec3 centre = grid_.intersection(s.column, s.row);
    if (s.in == s.out) {
      add(centre + headingRight(s.in) * grid_.laneOffset);
      continue;
    }
    // Where the middle lines of the arriving and leaving lanes meet. The arc begins one radius
    // before it and ends one radius past it.
    Vec3 corner = centre + (headingRight(s.in) + headingRight(s.out)) * grid_.laneOffset;
    float radius = s.out == right(s.in) ? kRightTurnRadius : kLeftTurnRadius;
    Vec3 entry = corner - headingForward(s.in) * radius;
    Vec3 pivot = entry + headingForward(s.out) * radius;
    add(entry);
    path.turnStarts.push_back(path.along.back());
    for (int i = 1; i <= kArcPoints; ++i) {
      // At angle 0 the point is `entry`; at 90 degrees it lies on the leaving lane.
      float a = (kPi / 2) * i / kArcPoints;
      add(pivot - headingForward(s.out) * (radius * std::cos(a)) +
          headingForward(s.in) * (radius * std::sin(a)));
    }
  }
  add(stop);
  // Must be read before the next point carries the path 30 beyond the stop.
  path.stopAt = path.along.back();
  add(stop + headingForward(stopHeading) * 30);
  return path;
}

}  // namespace citybus
