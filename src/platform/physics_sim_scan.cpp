// The impact scan: the earliest impact of the coming substep on the balls' planned paths, so
// that the substep ends there; and the grid of statics it looks them up in.
#include "platform/physics_sim_impl.h"

namespace p8 {

using Impl = PhysicsSim::Impl;

// After the step's lists were made again (after every restore of a world): the cells are
// kept while the statics' bounds are the same.
void Impl::StaticGrid::update(const std::vector<StaticBox>& boxList,
                              const std::vector<StaticSphere>& postList) {
  scratch.clear();
  for (const StaticBox& b : boxList)
    scratch.insert(scratch.end(), {b.aabbMin.x(), b.aabbMin.y(), b.aabbMax.x(), b.aabbMax.y()});
  for (const StaticSphere& p : postList)
    scratch.insert(scratch.end(), {p.center.x(), p.center.y(), static_cast<float>(p.radius),
                                   static_cast<float>(boxList.size())});
  if (scratch == builtFrom) return;
  builtFrom.swap(scratch);
  built = false;
  nx = ny = 0;
  scans = 0;
}

// Called by every scan; the cells are made on the scan that makes it worth it.
inline void Impl::StaticGrid::scanned(const std::vector<StaticBox>& boxList,
                                      const std::vector<StaticSphere>& postList) {
  if (built || ++scans < kScansBeforeBuilding) return;
  built = true;
  build(boxList, postList);
}

inline void Impl::StaticGrid::build(const std::vector<StaticBox>& boxList,
                                    const std::vector<StaticSphere>& postList) {
  nx = ny = 0;
  if (boxList.size() + postList.size() < 8) return;
  double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
  auto grow = [&](double x0_, double y0_, double x1, double y1) {
    lo[0] = std::min(lo[0], x0_);
    lo[1] = std::min(lo[1], y0_);
    hi[0] = std::max(hi[0], x1);
    hi[1] = std::max(hi[1], y1);
  };
  for (const StaticBox& b : boxList)
    grow(b.aabbMin.x(), b.aabbMin.y(), b.aabbMax.x(), b.aabbMax.y());
  for (const StaticSphere& p : postList)
    grow(p.center.x() - p.radius, p.center.y() - p.radius, p.center.x() + p.radius,
         p.center.y() + p.radius);
  if (!(hi[0] - lo[0] < kCell * kMaxCells) || !(hi[1] - lo[1] < kCell * kMaxCells)) return;
  x0 = lo[0];
  y0 = lo[1];
  nx = std::max(1, static_cast<int>(std::ceil((hi[0] - lo[0]) / kCell)));
  ny = std::max(1, static_cast<int>(std::ceil((hi[1] - lo[1]) / kCell)));
  fill(boxList.size(), boxStart, boxItems, [&](std::size_t k, double(&r)[4]) {
    const StaticBox& b = boxList[k];
    r[0] = b.aabbMin.x(), r[1] = b.aabbMin.y(), r[2] = b.aabbMax.x(), r[3] = b.aabbMax.y();
  });
  fill(postList.size(), postStart, postItems, [&](std::size_t k, double(&r)[4]) {
    const StaticSphere& p = postList[k];
    r[0] = p.center.x() - p.radius, r[1] = p.center.y() - p.radius;
    r[2] = p.center.x() + p.radius, r[3] = p.center.y() + p.radius;
  });
}

// Lists each of n bounds (from bounds(k, r): x0, y0, x1, y1) in every cell it meets
// grown by the pad: counted, then placed.
template <class Bounds>
inline void Impl::StaticGrid::fill(std::size_t n, std::vector<std::uint32_t>& start,
                                   std::vector<std::uint32_t>& items, const Bounds& bounds) {
  const std::size_t cells = static_cast<std::size_t>(nx * ny);
  start.assign(cells + 1, 0);
  constexpr double reach = kCellPad + kSlack;
  auto each = [&](std::size_t k, auto&& visit) {
    double r[4];
    bounds(k, r);
    // A cell or so more each way than the division gives, then the exact test.
    const int i0 = std::max(0, static_cast<int>(std::floor((r[0] - reach - x0) / kCell)) - 1);
    const int i1 = std::min(nx - 1, static_cast<int>(std::floor((r[2] + reach - x0) / kCell)) + 1);
    const int j0 = std::max(0, static_cast<int>(std::floor((r[1] - reach - y0) / kCell)) - 1);
    const int j1 = std::min(ny - 1, static_cast<int>(std::floor((r[3] + reach - y0) / kCell)) + 1);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const double cx0 = x0 + i * kCell - reach, cx1 = x0 + (i + 1) * kCell + reach;
        const double cy0 = y0 + j * kCell - reach, cy1 = y0 + (j + 1) * kCell + reach;
        if (r[0] <= cx1 && r[2] >= cx0 && r[1] <= cy1 && r[3] >= cy0)
          visit(static_cast<std::size_t>(j * nx + i));
      }
  };
  for (std::size_t k = 0; k < n; ++k) each(k, [&](std::size_t c) { ++start[c + 1]; });
  for (std::size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
  items.resize(start[cells]);
  std::vector<std::uint32_t>& next = scratchStart;
  next.assign(start.begin(), start.end() - 1);
  for (std::size_t k = 0; k < n; ++k)
    each(k, [&](std::size_t c) { items[next[c]++] = static_cast<std::uint32_t>(k); });
}

// The cell whose lists hold every box and post the plane box [lo, hi] may meet; -1 for
// none (every one is to be looked at).
inline int Impl::StaticGrid::cellOf(double lox, double loy, double hix, double hiy) const {
  if (nx == 0 || !(hix - lox <= 2 * kCellPad) || !(hiy - loy <= 2 * kCellPad)) return -1;
  const double i = std::floor((0.5 * (lox + hix) - x0) / kCell);
  const double j = std::floor((0.5 * (loy + hiy) - y0) / kCell);
  if (!(i >= 0 && i < nx && j >= 0 && j < ny)) return -1;
  return static_cast<int>(j) * nx + static_cast<int>(i);
}

// First time in (0, h] at which gap(t) falls to zero, the gap being positive at 0; -1 if it
// does not within h. Samples the exact paths, then halves the bracket; the time returned is
// its far end, so the surfaces overlap (by at most the last bracket's travel) and Bullet
// sees the contact.
template <class Gap>
inline double Impl::firstTouch(const Gap& gap, double h) {
  constexpr int kSamples = 8;
  double lo = 0, hi = -1;
  for (int k = 1; k <= kSamples; ++k) {
    const double t = h * k / kSamples;
    if (gap(t) <= 0) {
      hi = t;
      break;
    }
    lo = t;
  }
  if (hi < 0) return -1;
  while (hi - lo > 1e-9) {
    const double mid = 0.5 * (lo + hi);
    (gap(mid) <= 0 ? hi : lo) = mid;
  }
  return hi;
}

// Earliest impact among balls in play and between them and static boxes and spheres, on
// the paths the cloth model gives over [0, h]. A pair already touching and closing faster
// than impactSpeed is an impact now; slower closings are pressing, left to Bullet.
Impl::Scan Impl::scanImpacts(double h) {
  Scan s;
  const double overlap = config.impactOverlap;
  const double minSpeed = config.impactSpeed;
  // A path leaves its chord by at most a h²/8 (a ≤ μs g on the cloth).
  const double bend = config.cloth.slidingFriction * config.cloth.gravity * h * h / 8;
  // The box each chord sweeps, grown by the ball's radius and the bend: two boxes apart by
  // more than a hair mean chords apart by more than the cheap reject below allows.
  constexpr double kHair = 1e-6;
  sweeps.resize(balls.size());
  stills.resize(balls.size());
  unstill.clear();
  for (std::size_t i = 0; i < balls.size(); ++i) {
    const Entry& a = *balls[i];
    stills[i] = a.sleeping || a.still;
    const double grow = a.desc.shapes[0].radius + bend + 0.5 * kHair;
    if (stills[i]) {
      // Its chord is its place (a zero velocity moves no coordinate off its value).
      sweeps[i] = {{a.p0.x - grow, a.p0.y - grow, a.p0.z - grow},
                   {a.p0.x + grow, a.p0.y + grow, a.p0.z + grow}};
      continue;
    }
    unstill.push_back(static_cast<std::uint32_t>(i));
    const geom::V3 end = a.p0 + plannedVelocity(a) * h;
    sweeps[i] = {{std::min(a.p0.x, end.x) - grow, std::min(a.p0.y, end.y) - grow,
                  std::min(a.p0.z, end.z) - grow},
                 {std::max(a.p0.x, end.x) + grow, std::max(a.p0.y, end.y) + grow,
                  std::max(a.p0.z, end.z) + grow}};
  }
  // Ball i against ball j > i (at least one of them moving) when their boxes meet.
  auto ballPair = [&](std::size_t i, std::size_t j) {
    Entry& a = *balls[i];
    Entry& b = *balls[j];
    if (!config.layers.collides(a.desc.layer, b.desc.layer)) return;
    const geom::V3 pa = a.p0;
    const geom::V3 dp = b.p0 - pa;
    const double rho = a.desc.shapes[0].radius + b.desc.shapes[0].radius;
    const double len = geom::length(dp);
    if (len - rho <= 0) {
      const geom::V3 va0 = a.sleeping ? geom::V3{} : geom::V3{a.m0.v.x, a.m0.v.y, 0};
      const geom::V3 vb0 = b.sleeping ? geom::V3{} : geom::V3{b.m0.v.x, b.m0.v.y, 0};
      if (-geom::dot(dp, vb0 - va0) >= minSpeed * len) s.contactNow = true;
      return;
    }
    // Cheap reject on the chords, allowing for the bend of both paths.
    const geom::V3 dv = plannedVelocity(b) - plannedVelocity(a);
    const double dv2 = geom::dot(dv, dv);
    const double tc = dv2 > 0 ? std::clamp(-geom::dot(dp, dv) / dv2, 0.0, h) : 0.0;
    if (geom::length(dp + dv * tc) > rho + 2 * bend) return;
    auto gap = [&](double t) {
      return geom::length(pathAt(b, t) - pathAt(a, t)) - (rho - overlap);
    };
    const double t = firstTouch(gap, h);
    if (t < 0) return;
    geom::V3 wa, wb;
    const geom::V3 n = pathAt(b, t, &wb) - pathAt(a, t, &wa);
    if (-geom::dot(n, wb - wa) >= minSpeed * geom::length(n)) s.consider(t);
  };
  // Pairs of two still balls cannot meet: each moving ball is paired with every ball after
  // it and with the still ones before it (the earliest impact is the same in any order).
  for (std::uint32_t m : unstill) {
    const Sweep& x = sweeps[m];
    for (std::size_t i = 0; i < m; ++i)
      if (stills[i] && !Sweep::apart(x, sweeps[i])) ballPair(i, m);
    for (std::size_t j = m + 1; j < balls.size(); ++j)
      if (!Sweep::apart(x, sweeps[j])) ballPair(m, j);
  }
  if (!unstill.empty()) grid.scanned(boxes, posts);
  for (std::uint32_t m : unstill) {
    Entry& a = *balls[m];
    const geom::V3 pa = a.p0;
    const geom::V3 va = plannedVelocity(a);
    const geom::V3 va0 = a.sleeping ? geom::V3{} : geom::V3{a.m0.v.x, a.m0.v.y, 0};
    const double ra = a.desc.shapes[0].radius;
    const geom::V3 end = pa + va * h;
    const double reach = ra + bend;
    const btVector3 sweepMin(static_cast<btScalar>(std::min(pa.x, end.x) - reach),
                             static_cast<btScalar>(std::min(pa.y, end.y) - reach),
                             static_cast<btScalar>(std::min(pa.z, end.z) - reach));
    const btVector3 sweepMax(static_cast<btScalar>(std::max(pa.x, end.x) + reach),
                             static_cast<btScalar>(std::max(pa.y, end.y) + reach),
                             static_cast<btScalar>(std::max(pa.z, end.z) + reach));
    const int cell = grid.cellOf(std::min(pa.x, end.x) - reach, std::min(pa.y, end.y) - reach,
                                 std::max(pa.x, end.x) + reach, std::max(pa.y, end.y) + reach);
    const std::uint32_t* cellPosts =
        cell < 0 ? nullptr : grid.postItems.data() + grid.postStart[cell];
    const std::uint32_t* cellBoxes =
        cell < 0 ? nullptr : grid.boxItems.data() + grid.boxStart[cell];
    const std::size_t postCount =
        cell < 0 ? posts.size() : grid.postStart[cell + 1] - grid.postStart[cell];
    const std::size_t boxCount =
        cell < 0 ? boxes.size() : grid.boxStart[cell + 1] - grid.boxStart[cell];
    for (std::size_t k = 0; k < postCount; ++k) {
      const StaticSphere& post = posts[cellPosts ? cellPosts[k] : k];
      if (!config.layers.collides(a.desc.layer, post.entry->desc.layer)) continue;
      const geom::V3 c = g3(post.center);
      const double rho = ra + post.radius;
      const geom::V3 dp = c - pa;
      const double len = geom::length(dp);
      if (len - rho <= 0) {
        if (geom::dot(dp, va0) >= minSpeed * len) s.contactNow = true;
        continue;
      }
      const double tc =
          geom::dot(va, va) > 0 ? std::clamp(geom::dot(dp, va) / geom::dot(va, va), 0.0, h) : 0.0;
      if (geom::length(dp - va * tc) > rho + bend) continue;
      auto gap = [&](double t) { return geom::length(c - pathAt(a, t)) - (rho - overlap); };
      const double t = firstTouch(gap, h);
      if (t < 0) continue;
      geom::V3 w;
      const geom::V3 n = c - pathAt(a, t, &w);
      if (geom::dot(n, w) >= minSpeed * geom::length(n)) s.consider(t);
    }
    for (std::size_t k = 0; k < boxCount; ++k) {
      const StaticBox& box = boxes[cellBoxes ? cellBoxes[k] : k];
      if (sweepMax.x() < box.aabbMin.x() || sweepMin.x() > box.aabbMax.x() ||
          sweepMax.y() < box.aabbMin.y() || sweepMin.y() > box.aabbMax.y() ||
          sweepMax.z() < box.aabbMin.z() || sweepMin.z() > box.aabbMax.z())
        continue;
      if (!config.layers.collides(a.desc.layer, box.entry->desc.layer)) continue;
      const geom::Q q = gq(box.rotation);
      const geom::V3 bc = g3(box.center);
      const geom::V3 e = g3(box.core);
      const double rho = ra + box.margin;
      auto local = [&](geom::V3 world) { return geom::inverseRotate(q, world - bc); };
      geom::V3 closest;
      const geom::V3 p = local(pa);
      const double dist = geom::boxDistance(p, e, &closest);
      if (dist <= rho) {
        const geom::V3 d0 = geom::inverseRotate(q, va0);
        if (dist > 0 && -geom::dot(p - closest, d0) >= minSpeed * dist) s.contactNow = true;
        continue;
      }
      if (geom::sweepRoundedBox(p, geom::inverseRotate(q, va), e, rho + bend, h) < 0) continue;
      auto gap = [&](double t) {
        return geom::boxDistance(local(pathAt(a, t)), e, nullptr) - (rho - overlap);
      };
      const double t = firstTouch(gap, h);
      if (t < 0) continue;
      geom::V3 w;
      const geom::V3 at = local(pathAt(a, t, &w));
      const double qd = geom::boxDistance(at, e, &closest);
      if (qd > 0 && -geom::dot(at - closest, geom::inverseRotate(q, w)) >= minSpeed * qd)
        s.consider(t);
    }
  }
  return s;
}

}  // namespace p8
