#pragma once
// Column-major 4 × 4 matrices for the graphics card, built from the world's own vectors and
// rotations (Y up, +Z forward, +X right).

#include <cmath>

#include "platform/math.h"

namespace citybus {

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[c * 4 + k];
        r.m[c * 4 + row] = s;
      }
    return r;
  }
};

// Scale, then rotation, then translation.
inline Mat4 poseMatrix(Vec3 position, Quat rotation, Vec3 scale) {
  Vec3 x = rotation * Vec3{scale.x, 0, 0};
  Vec3 y = rotation * Vec3{0, scale.y, 0};
  Vec3 z = rotation * Vec3{0, 0, scale.z};
  Mat4 r;
  float v[16] = {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0,
                 position.x, position.y, position.z, 1};
  for (int i = 0; i < 16; ++i) r.m[i] = v[i];
  return r;
}

// The view of a camera at `position` looking along its +Z, as the graphics card's eye space
// (which looks along -Z).
inline Mat4 viewMatrix(Vec3 position, Quat rotation) {
  Vec3 r = rotation * Vec3::right(), u = rotation * Vec3::up(), f = rotation * Vec3::forward();
  Mat4 v;
  float e[16] = {r.x, u.x, -f.x, 0, r.y, u.y, -f.y, 0, r.z, u.z, -f.z, 0,
                 -dot(r, position), -dot(u, position), dot(f, position), 1};
  for (int i = 0; i < 16; ++i) v.m[i] = e[i];
  return v;
}

inline Mat4 perspective(float fovYDegrees, float aspect, float nearClip, float farClip) {
  float f = 1.0f / std::tan(fovYDegrees * kDeg2Rad / 2);
  Mat4 p;
  float e[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (farClip + nearClip) / (nearClip - farClip), -1,
                 0, 0, 2 * farClip * nearClip / (nearClip - farClip), 0};
  for (int i = 0; i < 16; ++i) p.m[i] = e[i];
  return p;
}

// The six planes of what a view-projection matrix sees, each pointing inwards.
struct Frustum {
  float plane[6][4];

  explicit Frustum(const Mat4& vp) {
    auto row = [&](int r, int k) { return vp.m[k * 4 + r]; };
    for (int i = 0; i < 6; ++i) {
      int axis = i / 2;
      float sign = i % 2 ? -1.0f : 1.0f;
      float len = 0;
      for (int k = 0; k < 4; ++k) plane[i][k] = row(3, k) + sign * row(axis, k);
      for (int k = 0; k < 3; ++k) len += plane[i][k] * plane[i][k];
      len = std::sqrt(len);
      if (len > 0)
        for (float& v : plane[i]) v /= len;
    }
  }

  // Whether a sphere lies wholly outside; one that only touches the view counts as in it.
  bool excludes(Vec3 center, float radius) const {
    for (const auto& p : plane)
      if (p[0] * center.x + p[1] * center.y + p[2] * center.z + p[3] < -radius) return true;
    return false;
  }
};

}  // namespace citybus
