// The cloth model in the step: each ball's path over the coming substep, planned from its
// motion at the start, and the mean velocities Bullet integrates it with.
#include "platform/physics_sim_impl.h"

namespace p8 {

using Impl = PhysicsSim::Impl;

// The first half of a plan: the motion and place at the start of the substep, the path
// from there and the mean velocity over h, which is all the impact scan reads.
inline void Impl::planPath(Entry& e, double h) {
  e.planned = true;
  e.advanced = false;
  e.plannedH = h;
  const btVector3 v = e.body->getLinearVelocity();
  const btVector3 w = e.body->getAngularVelocity();
  e.p0 = g3(e.transform().getOrigin());
  ClothMotion m{{v.x(), v.y(), 0}, {w.x(), w.y(), w.z()}};
  e.m0 = m;
  e.still = v.isZero() && w.isZero();
  if (e.still) {
    e.adv = ClothAdvance{};
    e.avgV = e.avgW = btVector3(0, 0, 0);
    e.advanced = true;
    return;
  }
  e.path = ClothPath(m, e.desc.shapes[0].radius, config.cloth);
  double dx, dy;
  e.path.displacement(h, dx, dy);
  e.avgV = btVector3(static_cast<btScalar>(dx / h), static_cast<btScalar>(dy / h), 0);
}

// The whole plan for a substep of h from the motion planPath read: the motion at its end
// and the mean spin too.
inline void Impl::advancePlan(Entry& e, double h) {
  if (e.still || (e.advanced && e.plannedH == h)) {
    e.plannedH = h;
    return;
  }
  e.plannedH = h;
  e.advanced = true;
  e.adv = e.path.advance(h, e.desc.maxAngularVelocity);
  e.avgV = btVector3(static_cast<btScalar>(e.adv.dx / h), static_cast<btScalar>(e.adv.dy / h), 0);
  e.avgW = btVector3(static_cast<btScalar>(0.5 * (e.m0.w.x + e.adv.end.w.x)),
                     static_cast<btScalar>(0.5 * (e.m0.w.y + e.adv.end.w.y)),
                     static_cast<btScalar>(0.5 * (e.m0.w.z + e.adv.end.w.z)));
}

inline void Impl::planCloth(Entry& e, double h) {
  planPath(e, h);
  advancePlan(e, h);
}

// Paths of every ball in play for a substep of h (the scan's view).
void Impl::planAll(double h) {
  for (Entry* e : balls) {
    if (e->sleeping) {
      e->planned = false;
      e->p0 = g3(e->transform().getOrigin());
      continue;
    }
    planPath(*e, h);
  }
}

// The substep's length is settled: the whole plans for it, from the same motion.
void Impl::advanceAll(double h) {
  for (Entry* e : balls)
    if (e->planned) advancePlan(*e, h);
}

void Impl::beforeSubstep(btScalar h) {
  for (Entry* e : balls) {
    if (e->sleeping || !e->body) continue;
    if (!e->planned || !e->advanced || std::fabs(e->plannedH - h) > 1e-6 * e->plannedH)
      planCloth(*e, h);
    e->body->setLinearVelocity(e->avgV);
    e->body->setAngularVelocity(e->avgW);
  }
}

}  // namespace p8
