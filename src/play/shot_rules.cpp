#include "play/shot_rules.h"

#include <algorithm>
#include <cmath>

namespace p8::shot_rules {

PhysicsMaterial pottedBallMaterial() {
  PhysicsMaterial m;
  m.name = kBallMaterial;
  m.friction = 0.2f;
  return m;
}

Vec3 impulse(const ShotRequest& shot) {
  return shot.direction * (float(std::clamp(shot.power, 0, kMaxPower)) * kImpulsePerStep);
}

void strike(PhysicsSim& sim, BodyId cue, const ShotRequest& shot) {
  sim.setVelocity(cue, {});
  sim.applyImpulse(cue, impulse(shot), sim.position(cue) + shot.offset);
}

bool reachesContact(Vec3 start, Vec3 ring, Vec3 at, Vec3 velocity, float step, float radius) {
  const float travelled = std::hypot(at.x - start.x, at.y - start.y);
  const float toContact = std::hypot(ring.x - start.x, ring.y - start.y) - travelled;
  const float reach = std::hypot(velocity.x, velocity.y) * step * kContactLookahead;
  return toContact <= reach + radius;
}

// ------------------------------------------------------------------ first contact

bool FirstContact::strike(Vec3 start, Vec3 ring, Vec3 direction, float radius, bool ballFirst) {
  start_ = start;
  ring_ = ring;
  dir_ = direction;
  radius_ = radius;
  ballFirst_ = ballFirst;
  aimed_ = ballFirst;
  return aimed_;
}

// A cue ball placed back on the contact point after it went past keeps the speed and spin of
// the ball further on (a step at full power carries it most of a ball's width past): the cloth
// has slowed it and turned its slide to roll for a stretch it never ran, so it meets the ball
// too slow and with too much follow. When the coming step can reach the contact, the ball goes
// back on its own layer first, and the physics meets the object ball at the exact time of
// impact, on the ring's point. The snap stays for a step that still gets past (a speed-up zone
// on the line).
FirstContact::Act FirstContact::afterStrike(Vec3 at, Vec3 velocity, float step) {
  if (!aimed_ || !reachesContact(start_, ring_, at, velocity, step, radius_)) return Act::None;
  aimed_ = false;
  return Act::Release;
}

FirstContact::Act FirstContact::beforeStep(Vec3 at, Vec3 velocity, float step, const Cast& cast) {
  if (!ballFirst_ || !aimed_) return Act::None;
  if (afterStrike(at, velocity, step) == Act::Release) return Act::Release;
  if (!cast(start_, dir_, Vec3::distance(start_, at))) return Act::None;
  aimed_ = false;
  return Act::Snap;
}

// ------------------------------------------------------------------ speed-up zones

Vec3 SpeedUpZone::enter(std::uint64_t ball, Vec3 v) {
  last_ = v;
  inside_[ball] = v;
  return v * kSpeedUpBurst;
}

Vec3 SpeedUpZone::restore(std::uint64_t ball, bool leaving) {
  auto it = inside_.find(ball);
  const Vec3 v = it != inside_.end() ? it->second : last_;
  if (leaving && it != inside_.end()) inside_.erase(it);
  return v;
}

// ------------------------------------------------------------------ the shot's record

void ShotRecord::start(int objectBallsUp) {
  up_ = objectBallsUp;
  potted_ = 0;
  cueDown_ = eightDown_ = eightEarly_ = false;
}

ShotRecord::Pot ShotRecord::objectBall(bool eight) {
  Pot p;
  p.paysCoin = !cueDown_;
  ++potted_;
  if (up_ > 0) --up_;
  if (eight) {
    eightDown_ = true;
    if (up_ > 0) eightEarly_ = true;
  }
  p.eightEarly = eight && eightEarly_;
  return p;
}

void ShotRecord::cueBall() { cueDown_ = true; }

// ------------------------------------------------------------------ a shot played on a world

ShotRun::ShotRun(const ShotWorld& world, const ShotRequest& shot)
    : w_(world), sim_(*world.sim), shot_(shot) {
  const std::size_t n = w_.balls.size();
  active_.assign(n, true);
  down_.assign(n, false);
  potted_.assign(n, false);
  dropAt_.assign(n, Vec2{});
  pending_.assign(n, false);
  held_.assign(n, false);
  downAt_.assign(n, 0.0);
  record_.start(int(n > 0 ? n - 1 : 0));
  const BodyId cue = w_.balls[0];
  // The aiming guide: the cast the cue makes to draw its line decides whether the strike goes
  // on the aimed layer, and where its ring (the first contact) is.
  const Vec3 start = sim_.position(cue);
  Vec3 ring;
  CastOptions o;
  o.layerMask = w_.guideMask;
  o.ignore = cue;
  if (auto hit = sim_.sphereCast(start, w_.cueRadius, shot.direction, 20.f, o)) {
    ring = start + shot.direction * hit->distance;
    for (std::size_t i = 1; i < n; ++i)
      if (w_.balls[i] == hit->body) ballFirst_ = true;
  }
  contact_.strike(start, ring, shot.direction, w_.cueRadius, ballFirst_);
  cueLayer_ = sim_.layer(cue);
}

int ShotRun::ballIndex(BodyId id) const {
  for (std::size_t i = 0; i < w_.balls.size(); ++i)
    if (w_.balls[i] == id) return int(i);
  return -1;
}

void ShotRun::applyContact(FirstContact::Act act) {
  if (act == FirstContact::Act::None) return;
  const BodyId cue = w_.balls[0];
  // A snap puts the ball on the contact; a release only lets the coming step's physics meet
  // the ball, which may be a step later still: its contact event says when.
  if (act == FirstContact::Act::Snap) {
    const Vec3 p = sim_.position(cue), ring = contact_.ring();
    sim_.setPose(cue, {ring.x, ring.y, p.z}, sim_.rotation(cue));
    contacted_ = true;
  }
  cueLayer_ = kLayerCueBall;
}

bool ShotRun::step() {
  const BodyId cue = w_.balls[0];
  const float dt = w_.fixedStep;
  // The cue's fixed update, before the physics.
  if (!struck_) {
    struck_ = true;
    if (contact_.aimed()) cueLayer_ = kLayerCueBallAimed;
    strike(sim_, cue, shot_);
    applyContact(contact_.afterStrike(sim_.position(cue), sim_.velocity(cue), dt));
  } else if (contact_.aimed()) {
    applyContact(contact_.beforeStep(
        sim_.position(cue), sim_.velocity(cue), dt, [&](Vec3 origin, Vec3 dir, float distance) {
          CastOptions o;
          o.layerMask = w_.guideMask;
          o.ignore = cue;
          auto hit = sim_.sphereCast(origin, w_.cueRadius, dir, distance, o);
          return hit && !hit->trigger;
        }));
  }
  // The balls' own fixed update: one slow enough is put to sleep.
  for (std::size_t i = 0; i < active_.size(); ++i) {
    if (!active_[i]) continue;
    const BodyId b = w_.balls[i];
    if (sim_.sleeping(b)) continue;
    const float v2 = sim_.velocity(b).sqrLength(), spinNow = sim_.angularVelocity(b).length();
    if (slowEnoughToSleep(v2, spinNow)) sim_.sleep(b);
  }
  // The world's sync: layers and materials set since the last step.
  if (sim_.layer(cue) != cueLayer_) sim_.setLayer(cue, cueLayer_);
  for (std::size_t i = 1; i < pending_.size(); ++i)
    if (pending_[i]) {
      pending_[i] = false;
      // The game's world moves a ball put on a layer of their own into that layer's world: it
      // leaves this one, which Bullet's lists close up behind (the order the solver meets the
      // rest in).
      if ((w_.separateLayers >> kLayerPottedBall) & 1u) {
        sim_.remove(w_.balls[i]);
        continue;
      }
      // As the game's world does it: the changed collider is built again in place.
      sim_.setShapes(w_.balls[i], sim_.shapes(w_.balls[i]));
      sim_.setMaterial(w_.balls[i], w_.pottedMaterial);
      sim_.setLayer(w_.balls[i], kLayerPottedBall);
    }
  // A potted ball is held still under the table once it has dropped out of sight.
  for (std::size_t i = 1; i < down_.size(); ++i)
    if (down_[i] && !held_[i] && sim_.time() >= downAt_[i] + kHideAfter - 1e-6) {
      held_[i] = true;
      sim_.setKind(w_.balls[i], BodyKind::Kinematic);
    }
  // A potted cue ball leaves the world a while after it dropped.
  if (down_[0] && !cueGone_ && sim_.time() >= downAt_[0] + kCueGoneAfter - 1e-6) {
    cueGone_ = true;
    sim_.remove(cue);
  }
  sim_.step(dt);
  for (const ContactEvent& ev : sim_.events()) {
    if (!ev.trigger) {
      if (!contacted_ && ev.phase == ContactPhase::Enter && (ev.a == cue || ev.b == cue))
        contacted_ = true;
      continue;
    }
    const int ia = ballIndex(ev.a), ib = ballIndex(ev.b);
    const int ball = ia >= 0 ? ia : ib;
    const BodyId other = ia >= 0 ? ev.b : ev.a;
    if (ball < 0 || other.index == 0 || other.index > w_.triggers.size()) continue;
    const TriggerRole role = w_.triggers[other.index - 1];
    if (role == TriggerRole::Pocket && ev.phase == ContactPhase::Enter) pocket(std::size_t(ball));
    if (role == TriggerRole::SpeedUp && ball > 0 && !potted_[std::size_t(ball)])
      zone(std::size_t(ball), other, ev.phase);
  }
  return !done();
}

bool ShotRun::done() const {
  if (sim_.time() >= w_.maxTime - 1e-6) return true;
  for (std::size_t i = 0; i < active_.size(); ++i)
    if (moving(i)) return false;
  return true;
}

Vec2 ShotRun::at(std::size_t i) const {
  return down_[i] ? dropAt_[i] : sim_.position(w_.balls[i]).xy();
}

bool ShotRun::moving(std::size_t i) const {
  const BodyId b = w_.balls[i];
  return active_[i] && !atRest(sim_.velocity(b), sim_.angularVelocity(b));
}

Vec3 ShotRun::velocity(std::size_t i) const { return sim_.velocity(w_.balls[i]); }
Vec3 ShotRun::spin(std::size_t i) const { return sim_.angularVelocity(w_.balls[i]); }
double ShotRun::time() const { return sim_.time(); }

bool ShotRun::inSpeedUpZone() const {
  return std::any_of(zones_.begin(), zones_.end(),
                     [](const auto& z) { return z.second.holdsAny(); });
}

void ShotRun::pocket(std::size_t i) {
  if (potted_[i]) return;
  const BodyId b = w_.balls[i];
  if (!down_[i]) {
    dropAt_[i] = sim_.position(b).xy();
    downAt_[i] = sim_.time();
  }
  down_[i] = true;
  active_[i] = false;
  if (i > 0) {
    potted_[i] = true;
    pending_[i] = true;
    record_.objectBall(i == w_.eight);
  } else {
    record_.cueBall();
  }
  sim_.setConstraints(b, kFreezeNone);
  sim_.setVelocity(b, dropVelocity(sim_.velocity(b)));
}

void ShotRun::zone(std::size_t i, BodyId zone, ContactPhase phase) {
  const BodyId b = w_.balls[i];
  SpeedUpZone& z = zones_[zone.index];
  if (phase == ContactPhase::Enter)
    sim_.setVelocity(b, z.enter(i, sim_.velocity(b)));
  else
    sim_.setVelocity(b, z.restore(i, phase == ContactPhase::Exit));
}

ShotWorld copyForShot(const PhysicsSim& world, PhysicsSim& into, const std::vector<BodyId>& balls,
                      std::size_t eight, const std::vector<BodyId>& pockets,
                      const std::vector<BodyId>& zones) {
  ShotWorld w;
  w.sim = &into;
  w.eight = eight;
  const std::vector<BodyId> map = world.copyInto(into);
  auto copied = [&](BodyId b) {
    return b.valid() && b.index <= map.size() ? map[b.index - 1] : BodyId{};
  };
  for (BodyId b : balls) w.balls.push_back(copied(b));
  auto mark = [&](const std::vector<BodyId>& bodies, TriggerRole role) {
    for (BodyId b : bodies) {
      const BodyId c = copied(b);
      if (!c.valid()) continue;
      if (w.triggers.size() < c.index) w.triggers.resize(c.index, TriggerRole::None);
      w.triggers[c.index - 1] = role;
    }
  };
  mark(pockets, TriggerRole::Pocket);
  mark(zones, TriggerRole::SpeedUp);
  return w;
}

std::vector<Vec2> cueBallPathAfterContact(const ShotWorld& world, const ShotRequest& shot,
                                          std::size_t maxPoints, float maxLength) {
  std::vector<Vec2> path;
  if (!world.sim || world.balls.empty()) return path;
  ShotRun run(world, shot);
  Vec2 last = run.contact().ring().xy();
  float along = 0;
  while (path.size() < maxPoints && run.step()) {
    if (!run.cueContacted()) continue;
    if (run.down(0)) break;
    const Vec2 p = run.at(0);
    path.push_back(p);
    along += (p - last).length();
    last = p;
    if (!run.moving(0) || along >= maxLength) break;
  }
  return path;
}

}  // namespace p8::shot_rules
