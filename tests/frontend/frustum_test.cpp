/*
 * Builds view frustums from a projection times a view matrix and checks which spheres they
 * exclude: a table of spheres for a camera at the origin, then one ahead of and one behind a
 * camera moved and turned.
 */
#include <gtest/gtest.h>

#include "frontend/gl_math.h"

namespace citybus {
namespace {

// A camera at the origin looking along +Z, 90 degrees high, square, seeing from 1 to 100.
struct Case {
  const char* what;
  Vec3 center;
  float radius;
  bool excluded;
};

TEST(FrustumTest, LeavesOutOnlySpheresWhollyOutsideTheView) {
  Frustum view(perspective(90, 1, 1, 100) * viewMatrix({0, 0, 0}, Quat{}));
  // At z 10 the view is 10 wide to each side, so x -10.5 lies about 0.35 outside the slanted
  // plane, within the radius of 1. The sphere at -10 is 11 from the near plane, within 12.
  const Case cases[] = {
      {"ahead", {0, 0, 10}, 1, false},
      {"behind", {0, 0, -10}, 1, true},
      {"behind but large enough to reach in", {0, 0, -10}, 12, false},
      {"far off to the right", {30, 0, 10}, 1, true},
      {"straddling the left edge", {-10.5f, 0, 10}, 1, false},
      {"above", {0, 30, 10}, 1, true},
      {"beyond the far end", {0, 0, 120}, 5, true},
      {"across the far end", {0, 0, 102}, 5, false},
      {"nearer than the near end", {0, 0, 0.2f}, 0.1f, true},
  };
  for (const Case& c : cases) EXPECT_EQ(view.excludes(c.center, c.radius), c.excluded) << c.what;
}

TEST(FrustumTest, FollowsTheCamerasTurnAndPlace) {
  Frustum view(perspective(60, 16.0f / 9, 0.5f, 500) *
               viewMatrix({100, 2, 0}, Quat::euler(0, 90, 0)));
  Vec3 ahead = Vec3{100, 2, 0} + Quat::euler(0, 90, 0) * Vec3::forward() * 20;
  EXPECT_FALSE(view.excludes(ahead, 1));
  // Mirrors the point through the camera, to 20 behind it.
  EXPECT_TRUE(view.excludes(Vec3{100, 2, 0} - (ahead - Vec3{100, 2, 0}), 1));
}

}  // namespace
}  // namespace citybus
