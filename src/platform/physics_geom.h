// Exact sweeps of a point against spheres and rounded boxes: the times of impact of balls
// and the sphere and ray casts are built on them. Double precision throughout.
#pragma once

#include <cmath>

namespace p8::geom {

struct V3 {
  double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double length(V3 a) { return std::sqrt(dot(a, a)); }

// Unit quaternion (x, y, z, w) rotating box-local vectors into the world.
struct Q {
  double x = 0, y = 0, z = 0, w = 1;
};
V3 rotate(Q q, V3 v);
V3 inverseRotate(Q q, V3 v);

// First time t in [0, tMax] at which p + d·t lies at distance r from c, coming from outside;
// -1 when it does not happen. Starting at or within r counts as t = 0 only when moving in.
double sweepSphere(V3 p, V3 d, V3 c, double r, double tMax);

// Distance from p to the solid box of half extents e centred at the origin (0 inside), and
// the closest point of the box.
double boxDistance(V3 p, V3 e, V3* closest);

// The same sweep against the box of half extents e (local frame, centred at the origin)
// grown by r: flat faces, cylinders along the edges, spheres at the corners.
double sweepRoundedBox(V3 p, V3 d, V3 e, double r, double tMax);

}  // namespace p8::geom
