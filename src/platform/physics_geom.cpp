#include "platform/physics_geom.h"

#include <algorithm>
#include <cmath>

namespace p8::geom {

V3 rotate(Q q, V3 v) {
  const V3 u{q.x, q.y, q.z};
  auto cross = [](V3 a, V3 b) {
    return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  const V3 t = cross(u, v) * 2.0;
  return v + t * q.w + cross(u, t);
}

V3 inverseRotate(Q q, V3 v) { return rotate({-q.x, -q.y, -q.z, q.w}, v); }

double sweepSphere(V3 p, V3 d, V3 c, double r, double tMax) {
  const V3 m = p - c;
  const double cc = dot(m, m) - r * r;
  const double b = dot(m, d);
  if (cc <= 0) return b < 0 ? 0.0 : -1.0;
  if (b >= 0) return -1;
  const double a = dot(d, d);
  const double disc = b * b - a * cc;
  if (disc < 0 || a <= 0) return -1;
  // The smaller root written without cancellation: t1 = cc / (-b + sqrt(disc)).
  const double t = cc / (-b + std::sqrt(disc));
  return t <= tMax ? t : -1;
}

double boxDistance(V3 p, V3 e, V3* closest) {
  const V3 c{std::clamp(p.x, -e.x, e.x), std::clamp(p.y, -e.y, e.y), std::clamp(p.z, -e.z, e.z)};
  if (closest) *closest = c;
  return length(p - c);
}

namespace {
// Sweep against the capsule of segment a-b with radius r, the start being outside it.
double sweepCapsule(V3 p, V3 d, V3 a, V3 b, double r, double tMax) {
  const V3 s = b - a;
  const double ss = dot(s, s);
  if (ss <= 0) return sweepSphere(p, d, a, r, tMax);
  const V3 m = p - a;
  const V3 mPerp = m - s * (dot(m, s) / ss);
  const V3 dPerp = d - s * (dot(d, s) / ss);
  const double A = dot(dPerp, dPerp);
  const double B = dot(mPerp, dPerp);
  const double C = dot(mPerp, mPerp) - r * r;
  if (C > 0) {
    // Outside the infinite cylinder: the capsule can only be met through it.
    if (A <= 0 || B >= 0) return -1;
    const double disc = B * B - A * C;
    if (disc < 0) return -1;
    const double t = C / (-B + std::sqrt(disc));
    if (t > tMax) return -1;
    const double along = dot(m + d * t, s) / ss;
    if (along >= 0 && along <= 1) return t;
    return sweepSphere(p, d, along < 0 ? a : b, r, tMax);
  }
  // Inside the infinite cylinder but beyond an end: only the end spheres can be met.
  const double ta = sweepSphere(p, d, a, r, tMax);
  const double tb = sweepSphere(p, d, b, r, tMax);
  if (ta < 0) return tb;
  if (tb < 0) return ta;
  return std::min(ta, tb);
}
}  // namespace

double sweepRoundedBox(V3 p, V3 d, V3 e, double r, double tMax) {
  V3 closest;
  const double dist = boxDistance(p, e, &closest);
  if (dist <= r) {
    const V3 n = p - closest;
    if (dist > 0) return dot(n, d) < 0 ? 0.0 : -1.0;
    return 0;  // the start lies in the box itself
  }
  // Slab test against the box grown by r on every axis.
  double tmin = 0, tmax = tMax;
  const double pc[3] = {p.x, p.y, p.z}, dc[3] = {d.x, d.y, d.z}, ec[3] = {e.x, e.y, e.z};
  for (int i = 0; i < 3; ++i) {
    const double lo = -ec[i] - r, hi = ec[i] + r;
    if (dc[i] == 0) {
      if (pc[i] < lo || pc[i] > hi) return -1;
      continue;
    }
    double t1 = (lo - pc[i]) / dc[i], t2 = (hi - pc[i]) / dc[i];
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return -1;
  }
  const V3 q = p + d * tmin;
  const double qc[3] = {q.x, q.y, q.z};
  int side[3], outside = 0;
  for (int i = 0; i < 3; ++i) {
    side[i] = qc[i] < -ec[i] ? -1 : (qc[i] > ec[i] ? 1 : 0);
    outside += side[i] != 0;
  }
  if (outside <= 1) return tmin;  // a face: the grown box is exact there
  auto corner = [&](int sx, int sy, int sz) { return V3{sx * e.x, sy * e.y, sz * e.z}; };
  if (outside == 2) {
    int k = side[0] == 0 ? 0 : (side[1] == 0 ? 1 : 2);
    int lo[3] = {side[0], side[1], side[2]}, hi[3] = {side[0], side[1], side[2]};
    lo[k] = -1;
    hi[k] = 1;
    return sweepCapsule(p, d, corner(lo[0], lo[1], lo[2]), corner(hi[0], hi[1], hi[2]), r, tMax);
  }
  // A corner region: the three edges that meet at that corner.
  const V3 v = corner(side[0], side[1], side[2]);
  double best = -1;
  for (int k = 0; k < 3; ++k) {
    int o[3] = {side[0], side[1], side[2]};
    o[k] = -o[k];
    const double t = sweepCapsule(p, d, v, corner(o[0], o[1], o[2]), r, tMax);
    if (t >= 0 && (best < 0 || t < best)) best = t;
  }
  return best;
}

}  // namespace p8::geom
