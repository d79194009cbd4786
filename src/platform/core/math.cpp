/*
 * Builds rotations from angles, axes or directions, turns them back into Euler angles, and
 * measures or blends between them. A rotation is a unit quaternion whose w is the cosine of half
 * the turn. euler and eulerAngles rely on the same yaw, pitch, roll order and must change
 * together.
 */
#include "platform/math.h"

#include <algorithm>

namespace citybus {

Quat Quat::angleAxis(float degrees, Vec3 axis) {
  Vec3 n = axis.normalized();
  float half = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::euler(float pitch, float yaw, float roll) {
  return angleAxis(yaw, Vec3::up()) * angleAxis(pitch, Vec3::right()) *
         angleAxis(roll, Vec3::forward());
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  if (f.sqrLength() == 0) return identity();
  Vec3 r = cross(up, f);
  // When up is parallel to forward their cross product vanishes, so world forward stands in; if
  // that is parallel as well, +X becomes the right axis.
  if (r.sqrLength() < 1e-12f) r = cross(Vec3::forward(), f);
  if (r.sqrLength() < 1e-12f) r = Vec3::right();
  r = r.normalized();
  Vec3 u = cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // Each branch divides by four times the component it takes from the diagonal, chosen so that the
  // divisor stays well away from 0. Looking along -Z with the default up gives the diagonal -1, 1,
  // -1, so the third branch finds s = 4 and y = 1, a half turn about Y.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Vec3 Quat::operator*(Vec3 v) const {
  Vec3 u{x, y, z};
  Vec3 t = cross(u, v) * 2.0f;
  return v + t * w + cross(u, t);
}

Quat Quat::normalized() const {
  float l = std::sqrt(x * x + y * y + z * z + w * w);
  return l > 0 ? Quat{x / l, y / l, z / l, w / l} : identity();
}

float wrapDegrees(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  // A tiny negative such as -0.000001 rounds to exactly 360 in the addition above.
  if (d >= 360.0f) d = 0;
  return d;
}

Vec3 Quat::eulerAngles() const {
  // Inverse of yaw * pitch * roll: pitch from the forward axis' height, then yaw and roll.
  Quat q = normalized();
  float sinPitch = 2 * (q.w * q.x - q.y * q.z);
  sinPitch = std::clamp(sinPitch, -1.0f, 1.0f);
  float pitch, yaw, roll;
  // Near straight up or down, yaw and roll turn about the same axis, so roll is set to 0 and yaw
  // carries the whole turn.
  if (std::abs(sinPitch) > 0.99999f) {
    pitch = std::copysign(90.0f, sinPitch);
    yaw = std::atan2(-2 * (q.x * q.z - q.w * q.y), 1 - 2 * (q.y * q.y + q.z * q.z)) * kRad2Deg;
    roll = 0;
  } else {
    pitch = std::asin(sinPitch) * kRad2Deg;
    yaw = std::atan2(2 * (q.x * q.z + q.w * q.y), 1 - 2 * (q.x * q.x + q.y * q.y)) * kRad2Deg;
    roll = std::atan2(2 * (q.x * q.y + q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z)) * kRad2Deg;
  }
  return {wrapDegrees(pitch), wrapDegrees(yaw), wrapDegrees(roll)};
}

float Quat::yaw() const { return eulerAngles().y; }

float angleBetween(Quat a, Quat b) {
  // q and -q are the same rotation, hence the absolute value.
  float d = std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
}

Quat slerp(Quat a, Quat b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // Negating b keeps its rotation but takes the shorter way round.
  if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
  // Below about 1.8 degrees of arc sin(theta) nears 0, so blend linearly and renormalise instead
  // of dividing by it.
  if (d > 0.9995f) {
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                a.w + (b.w - a.w) * t}.normalized();
  }
  float theta = std::acos(d);
  float sa = std::sin((1 - t) * theta) / std::sin(theta);
  float sb = std::sin(t * theta) / std::sin(theta);
  return {a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb};
}

}  // namespace citybus
