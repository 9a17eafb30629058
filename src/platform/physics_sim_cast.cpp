// Ray and sphere casts against the bodies' shapes, exact for spheres and rounded boxes.
#include "platform/physics_sim_impl.h"

namespace p8 {

using Impl = PhysicsSim::Impl;

// ------------------------------------------------------------------ queries
std::optional<CastHit> Impl::cast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                  const CastOptions& o) const {
  const Vec3 dirN = direction.normalized();
  // Written as a negated comparison so that a NaN distance is refused along with negative ones;
  // zero passes and tests only the starting place.
  if (dirN.sqrLength() == 0 || !(maxDistance >= 0)) return std::nullopt;
  const geom::V3 p{origin.x, origin.y, origin.z}, d{dirN.x, dirN.y, dirN.z};
  std::optional<CastHit> best;
  // Shrinks to each accepted hit, so later shapes are culled and swept only over the stretch that
  // could still beat it.
  double bestT = maxDistance;
  for (std::size_t slot = 0; slot < entries.size(); ++slot) {
    const Entry& e = *entries[slot];
    if (!e.used || !e.object) continue;
    if (!((o.layerMask >> e.desc.layer) & 1u)) continue;
    if (e.desc.trigger && !o.hitTriggers) continue;
    // A stale id resolves to null here and so ignores nothing.
    if (o.ignore.valid() && get(o.ignore) == &e) continue;
    const btTransform t = e.transform();
    for (std::size_t c = 0; c < e.desc.shapes.size(); ++c) {
      const ShapeDesc& s = e.desc.shapes[c];
      const geom::V3 center = g3(t * bt(s.center));
      // Children of a compound share their index with the description's shapes; a lone shape is
      // the root itself.
      auto* box = s.type == ShapeDesc::Type::Sphere
                      ? nullptr
                      : static_cast<const btBoxShape*>(e.compound ? e.shapes[c].get() : e.root);
      // A shape the cast passes well clear of cannot be met: its bounding sphere (grown by
      // the cast's radius and a margin far above the sweeps' rounding) lies off the segment
      // still searched. Most shapes are, and the sweeps below cost far more.
      {
        const double reach =
            (box ? geom::length(g3(box->getHalfExtentsWithoutMargin())) + box->getMargin()
                 : double(s.radius)) +
            radius;
        const geom::V3 m = center - p;
        // Dividing by d's squared length corrects for a direction normalised in floats, whose
        // length is only nearly 1.
        const double tc = std::clamp(geom::dot(m, d) / geom::dot(d, d), 0.0, bestT);
        const geom::V3 off = m - d * tc;
        // With bestT 10 and reach 0.5 the slack is about 0.00101, so a shape is skipped once its
        // centre lies more than about 0.50101 off the segment.
        const double slack = 1e-3 + 1e-6 * (bestT + reach);
        if (geom::dot(off, off) > (reach + slack) * (reach + slack)) continue;
      }
      double hit = -1;
      geom::V3 normal, point;
      if (s.type == ShapeDesc::Type::Sphere) {
        const double rho = s.radius + radius;
        // A cast that starts inside a shape by more than the tolerance passes through it without a
        // hit.
        if (geom::length(p - center) < rho - kCastStartTolerance) continue;
        hit = geom::sweepSphere(p, d, center, rho, bestT);
        if (hit < 0) continue;
        const geom::V3 q = p + d * hit;
        const double len = geom::length(q - center);
        normal = len > 0 ? (q - center) * (1.0 / len) : geom::V3{0, 0, -1};
        // Uses the shape's own radius, not rho: for radius 1 and a cast radius of 0.5, the cast's
        // centre stops 1.5 from the centre and the point lies 1 from it.
        point = center + normal * s.radius;
      } else {
        const geom::Q q = gq(t.getRotation());
        // In the box's frame the core is axis-aligned; rotation keeps lengths, so the hit distance
        // needs no conversion back.
        const geom::V3 lp = geom::inverseRotate(q, p - center);
        const geom::V3 ld = geom::inverseRotate(q, d);
        const geom::V3 core = g3(box->getHalfExtentsWithoutMargin());
        const double rho = box->getMargin() + radius;
        if (geom::boxDistance(lp, core, nullptr) < rho - kCastStartTolerance) continue;
        hit = geom::sweepRoundedBox(lp, ld, core, rho, bestT);
        if (hit < 0) continue;
        geom::V3 cp;
        const geom::V3 lq = lp + ld * hit;
        // The core point nearest the stopped centre gives the normal, which covers faces, edges
        // and corners alike.
        geom::boxDistance(lq, core, &cp);
        geom::V3 ln = lq - cp;
        const double len = geom::length(ln);
        ln = len > 0 ? ln * (1.0 / len) : geom::V3{0, 0, -1};
        normal = geom::rotate(q, ln);
        point = center + geom::rotate(q, cp + ln * box->getMargin());
      }
      // The first hit may lie exactly at maxDistance; later ones must be strictly nearer, so a tie
      // keeps the earlier slot and shape.
      if (hit <= bestT && (!best || hit < bestT)) {
        bestT = hit;
        CastHit h;
        h.body = e.id();
        h.user = s.user;
        h.distance = static_cast<float>(hit);
        h.point = {static_cast<float>(point.x), static_cast<float>(point.y),
                   static_cast<float>(point.z)};
        h.normal = {static_cast<float>(normal.x), static_cast<float>(normal.y),
                    static_cast<float>(normal.z)};
        h.trigger = e.desc.trigger;
        best = h;
      }
    }
  }
  return best;
}

}  // namespace p8
