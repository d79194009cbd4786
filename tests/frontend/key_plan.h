#pragma once
// A player's plan for driving by keys: the keys to hold for where the bus is and how fast it
// goes, a step at a time (keep to a lane at a pace, turn right), each step lasting until the
// bus has reached its mark.

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace key_plan {

// The bus as the player judges it.
struct Bus {
  double time = 0;
  float x = 0, z = 0, heading = 0, speed = 0;  // heading in degrees: 0 +Z, 90 +X
  int stop = 0;
  std::string zone;
};

// Degrees from `want` to `heading`, in -180 .. 180.
inline float headingOff(float heading, float want) {
  return std::fmod(heading - want + 540.0f, 360.0f) - 180.0f;
}

// The keys to hold for a state of the bus (xdotool's names).
using Keys = std::function<std::set<std::string>(const Bus&)>;

// Keeps to the lane at about `speed`: the lane runs along `heading` (0 +Z, 90 +X, 180 -Z,
// 270 -X) at `line` (its x along Z, its z along X).
inline Keys lane(float heading, float line, float speed) {
  return [=](const Bus& b) {
    float rad = heading * 3.14159265f / 180;
    float fx = std::sin(rad), fz = std::cos(rad);
    float across = std::fmod(heading, 180.0f) == 0 ? b.x - line : b.z - line;
    // Across the lane, positive to the bus's right.
    float right = std::fmod(heading, 180.0f) == 0 ? across * fz : -across * fx;
    float want = std::clamp(-4.0f * right, -8.0f, 8.0f);
    float off = headingOff(b.heading, heading);
    std::set<std::string> keys;
    if (off < want - 1.5f) keys.insert("d");
    else if (off > want + 1.5f) keys.insert("a");
    if (b.speed < speed - 0.3f) keys.insert("w");
    else if (b.speed > speed + 1.5f) keys.insert("s");
    return keys;
  };
}

// Right lock, with W pressed now and then to keep the pace.
inline Keys turnRight(float speed) {
  return [=](const Bus& b) {
    std::set<std::string> keys{"d"};
    if (b.speed < speed) keys.insert("w");
    return keys;
  };
}

struct Step {
  const char* what;
  Keys keys;
  std::function<bool(const Bus&)> done;
};

// Mission 1 in "SEHIR GUNDUZ", from the start to the first stop's road: south, right at the
// first crossing, west, right again, heading north on the lane at x -47.5 toward the stop.
inline std::vector<Step> missionOneToTheFirstStopsRoad() {
  return {
      {"down the first road", lane(180, 47.5f, 8), [](const Bus& b) { return b.z < 72; }},
      {"slowing for the crossing", lane(180, 47.5f, 4), [](const Bus& b) { return b.z < 61; }},
      {"turning right", turnRight(4), [](const Bus& b) { return headingOff(b.heading, 270) > -6; }},
      {"along the second road", lane(270, 52.5f, 9), [](const Bus& b) { return b.x < -25; }},
      {"slowing for the crossing", lane(270, 52.5f, 4), [](const Bus& b) { return b.x < -39; }},
      {"turning right", turnRight(4), [](const Bus& b) { return headingOff(b.heading, 0) > -6; }},
  };
}

}  // namespace key_plan
