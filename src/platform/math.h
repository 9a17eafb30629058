// Small vector and quaternion types for positions, directions and rotations.
// Floats, as the game's data is 32-bit; the physics converts to Bullet's types at its edge.
#pragma once

#include <algorithm>
#include <cmath>

namespace p8 {

constexpr float kPi = 3.14159265358979323846f;
// euler and zDegrees speak degrees, while axisAngle and the std functions take radians; these two
// factors convert between them.
constexpr float kDeg2Rad = kPi / 180.f;
constexpr float kRad2Deg = 180.f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
  constexpr float sqrLength() const { return x * x + y * y; }
  // A length of 1e-12 or less gives the zero vector instead of a division by zero, so a caller can
  // test the result for zero to learn that there was no direction.
  Vec2 normalized() const { float l = length(); return l > 1e-12f ? *this / l : Vec2{}; }
  static constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // This conversion is implicit, so a Vec2 can be passed where a Vec3 is expected and lands at z =
  // 0.
  constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vec3&) const = default;
  // There is no range check: an index other than 0 or 1 means z.
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  constexpr Vec2 xy() const { return {x, y}; }
  float length() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float sqrLength() const { return x * x + y * y + z * z; }
  Vec3 normalized() const { float l = length(); return l > 1e-12f ? *this / l : Vec3{}; }
  static constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The order of the arguments sets the sign: x cross y is (0, 0, 1), y cross x is (0, 0, -1).
  static constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  // t is not clamped, so values outside 0..1 run past the ends: from 0 to 10, t = 1.5 gives 15.
  static Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
  static float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
  static constexpr Vec3 min(Vec3 a, Vec3 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
  }
  static constexpr Vec3 max(Vec3 a, Vec3 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
  }
  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

// Unit quaternion; w is the scalar part. Rotations compose right to left: (a * b) applies b first.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Quat&) const = default;

  static constexpr Quat identity() { return {}; }
  // The axis may have any length except zero, which would leave a quaternion that is not of unit
  // length. A turn of 90 degrees about z uses the sine and cosine of 45 degrees and gives (0, 0,
  // 0.707, 0.707).
  static Quat axisAngle(Vec3 axis, float radians) {
    Vec3 a = axis.normalized();
    float s = std::sin(radians * 0.5f);
    return {a.x * s, a.y * s, a.z * s, std::cos(radians * 0.5f)};
  }
  // Euler angles in degrees, applied z, then x, then y (the usual game-engine order).
  static Quat euler(float xDeg, float yDeg, float zDeg) {
    return axisAngle({0, 1, 0}, yDeg * kDeg2Rad) * axisAngle({1, 0, 0}, xDeg * kDeg2Rad) *
           axisAngle({0, 0, 1}, zDeg * kDeg2Rad);
  }
  constexpr Quat operator*(Quat b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
            w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  // This equals the inverse only at unit length, where it saves the division that inverse() does.
  constexpr Quat conjugate() const { return {-x, -y, -z, w}; }
  // Dividing by the squared length makes this right for quaternions of other lengths too; an
  // all-zero one gives the identity.
  Quat inverse() const {
    float n = x * x + y * y + z * z + w * w;
    return n > 0 ? Quat{-x / n, -y / n, -z / n, w / n} : Quat{};
  }
  Quat normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    return n > 0 ? Quat{x / n, y / n, z / n, w / n} : Quat{};
  }
  // Gives the same result as q * v * conjugate(q) with two cross products, provided q has unit
  // length. For 90 degrees about z and v = (1, 0, 0), t is (0, 1.414, 0); v + t * w is (1, 1, 0),
  // the last term adds (-1, 0, 0), and the result is (0, 1, 0).
  Vec3 rotate(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = Vec3::cross(u, v) * 2.f;
    return v + t * w + Vec3::cross(u, t);
  }
  Vec3 operator*(Vec3 v) const { return rotate(v); }
  // Angle about +z in degrees, for rotations that turn in the table plane.
  float zDegrees() const {
    // Follows the local x axis and takes its heading in the x-y plane, so a tilt out of that plane
    // is dropped. The result lies in -180..180.
    Vec3 f = rotate({1, 0, 0});
    return std::atan2(f.y, f.x) * kRad2Deg;
  }
  static Quat slerp(Quat a, Quat b, float t) {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping one when the dot product is negative makes the
    // blend take the shorter way round.
    if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
    // Close rotations make sin(th) tiny and the division below inexact. Above 0.9995, which is a
    // turn of less than about 3.6 degrees, a straight blend brought back to unit length is close
    // enough.
    if (d > 0.9995f) {
      return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                  a.w + (b.w - a.w) * t}.normalized();
    }
    float th = std::acos(d), s = std::sin(th);
    // The weights keep the turning speed even. For rotations 90 degrees apart th is 45 degrees, so
    // at t = 0.5 both weights are 0.541.
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
  }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  // Alpha is blended like the other channels and t is not clamped.
  static Color lerp(Color p, Color q, float t) {
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
            p.a + (q.a - p.a) * t};
  }
};

inline float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace p8
