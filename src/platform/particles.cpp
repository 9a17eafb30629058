/*
 * Simulates and draws a 2D particle effect attached to a scene object. Each update ages and moves
 * the living particles, drops the expired ones, then emits new ones from timed bursts and a steady
 * rate, using counters that play() resets. The draw step turns the surviving particles into
 * textured quads in one batch. Settings choose whether particles are stored in world space or
 * relative to the transform, and spawning, bounds and drawing must all agree on that choice.
 */
#include "platform/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/camera.h"
#include "platform/time.h"

namespace p8 {

// Keys must be in ascending order, since the first key at or after t ends the search. Times
// outside the keys hold the nearest end colour. With keys at 0.2 and 0.6, t = 0.3 blends a quarter
// of the way to the second.
Color Gradient::evaluate(float t) const {
  if (keys.empty()) return {1, 1, 1, 1};
  if (t <= keys.front().first) return keys.front().second;
  for (std::size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].first) {
      const float span = keys[i].first - keys[i - 1].first;
      return Color::lerp(keys[i - 1].second, keys[i].second,
                         span > 0 ? (t - keys[i - 1].first) / span : 1.f);
    }
  return keys.back().second;
}

float Curve::evaluate(float t) const {
  // An empty curve gives 1, so as a size multiplier it leaves the size unchanged.
  if (keys.empty()) return 1.f;
  if (t <= keys.front().first) return keys.front().second;
  for (std::size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].first) {
      const float span = keys[i].first - keys[i - 1].first;
      return lerp(keys[i - 1].second, keys[i].second,
                  span > 0 ? (t - keys[i - 1].first) / span : 1.f);
    }
  return keys.back().second;
}

float ParticleSystem::rnd(Range r) {
  // An empty or reversed range returns min without drawing a number, so turning a fixed setting
  // into a range shifts all later draws of the stream.
  if (r.max <= r.min) return r.min;
  return r.min + (r.max - r.min) * std::uniform_real_distribution<float>(0.f, 1.f)(rng_);
}

void ParticleSystem::awake() {
  if (!seeded_) {
    // Each effect has its own stream, so effects never change the game's random draws.
    rng_.seed(static_cast<std::uint32_t>(object().id() * 2654435761u + 1u));
    seeded_ = true;
  }
}

void ParticleSystem::onEnable() {
  Drawer::onEnable();
  // Runs on each enabling, not just the first, so switching the object off and on restarts the
  // effect.
  if (settings_.playOnAwake) play();
}

// Rewinds the timeline and rearms the bursts; particles still alive from an earlier run stay.
void ParticleSystem::play() {
  playing_ = true;
  time_ = 0;
  emitCarry_ = 0;
  burstsDone_.assign(settings_.bursts.size(), 0);
}

// Without clearToo, only emission ends: simulate() keeps moving the living particles until they
// expire.
void ParticleSystem::stop(bool clearToo) {
  playing_ = false;
  if (clearToo) clear();
}

void ParticleSystem::clear() { particles_.clear(); }

void ParticleSystem::emit(int count) { spawn(count); }

void ParticleSystem::update() {
  simulate(settings_.unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

void ParticleSystem::spawn(int n) {
  const ParticleSettings& s = settings_;
  const Transform& tr = transform();
  // Particles beyond maxParticles are dropped, not postponed to a later step.
  for (int k = 0; k < n && int(particles_.size()) < s.maxParticles; ++k) {
    Particle p;
    const float a = rnd({0.f, 2 * kPi});
    Vec3 local{0, 0, 0};
    Vec3 dir{std::cos(a), std::sin(a), 0};
    switch (s.shape) {
      case EmitShape::Point:
        break;
      case EmitShape::Circle: {
        // The square root spreads points evenly over the disc: a draw of 0.25 gives half the
        // radius, which encloses a quarter of the area.
        const float r = s.radius * std::sqrt(rnd({0.f, 1.f}));
        local = {std::cos(a) * r, std::sin(a) * r, 0};
        break;
      }
      case EmitShape::Edge:
        local = {rnd({-s.radius, s.radius}), 0, 0};
        if (!s.radial) dir = {0, 1, 0};
        break;
      case EmitShape::Box:
        local = {rnd({-s.boxSize.x * 0.5f, s.boxSize.x * 0.5f}),
                 rnd({-s.boxSize.y * 0.5f, s.boxSize.y * 0.5f}), 0};
        break;
      case EmitShape::Cone: {
        // The angle is in degrees to either side of local +y, and the radial setting has no effect
        // on this shape.
        const float spread = rnd({-s.coneAngle, s.coneAngle}) * kDeg2Rad;
        dir = {-std::sin(spread), std::cos(spread), 0};
        local = {rnd({-s.radius, s.radius}), 0, 0};
        break;
      }
    }
    if (!s.radial && s.shape != EmitShape::Cone && s.shape != EmitShape::Edge) dir = {0, 1, 0};
    const float speed = rnd(s.startSpeed);
    // World-space particles take the emitter's placement once, at birth; local ones keep following
    // it, because bounds() and draw() apply the transform each time.
    if (s.worldSpace) {
      p.pos = tr.transformPoint(local);
      p.vel = tr.transformDirection(dir) * speed;
    } else {
      p.pos = local;
      p.vel = dir * speed;
    }
    // The minimum keeps the age / life division in draw() away from zero.
    p.life = std::max(0.01f, rnd(s.startLifetime));
    p.size = rnd(s.startSize);
    p.rot = rnd(s.startRotation);
    p.spin = rnd(s.angularVelocity);
    p.phase = rnd({0.f, 2 * kPi});
    if (!s.palette.empty()) {
      p.color = s.palette[std::size_t(rng_() % s.palette.size())];
    } else {
      p.color = Color::lerp(s.startColorA, s.startColorB, rnd({0.f, 1.f}));
    }
    particles_.push_back(p);
  }
}

void ParticleSystem::simulate(float dt) {
  // With a zero time step the whole effect freezes, emission included.
  if (dt <= 0) return;
  const ParticleSettings& s = settings_;
  // The living move first; particles born in this step start at age 0.
  const float keep = std::max(0.f, 1.f - s.drag * dt);
  for (Particle& p : particles_) {
    p.age += dt;
    p.vel += s.gravity * dt;
    // The factor is clamped at 0, so a long step stops a particle rather than reversing it: drag 5
    // with dt 0.3 would otherwise give -0.5.
    p.vel *= keep;
    p.pos += p.vel * dt;
    p.rot += p.spin * dt;
  }
  // Removal comes before emission, so expired particles free room under maxParticles in the same
  // step.
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.life; }),
                   particles_.end());
  if (playing_) {
    const float before = time_;
    time_ += dt;
    for (std::size_t b = 0; b < s.bursts.size(); ++b) {
      const ParticleBurst& burst = s.bursts[b];
      if (burstsDone_.size() < s.bursts.size()) burstsDone_.resize(s.bursts.size(), 0);
      // Catches up on every cycle that has come due. With time 0, interval 0.5 and 3 cycles, a
      // single step to 1.1 fires all three.
      while (burstsDone_[b] < burst.cycles &&
             burst.time + float(burstsDone_[b]) * burst.interval <= time_) {
        spawn(burst.count);
        ++burstsDone_[b];
      }
    }
    if (s.rateOverTime > 0 && before < s.duration) {
      const float span = std::min(time_, s.duration) - before;
      // The fraction carries over, so low rates still emit: at 25 per second and dt 0.016 each
      // step adds 0.4, and the third reaches 1.2, spawning one and keeping 0.2.
      emitCarry_ += s.rateOverTime * span;
      const int n = int(emitCarry_);
      emitCarry_ -= float(n);
      spawn(n);
    }
    if (time_ >= s.duration) {
      if (s.loop) {
        // Keeps the overshoot so loops don't drift: a duration of 1 reached at 1.02 resumes at
        // 0.02.
        time_ = std::fmod(time_, std::max(1e-3f, s.duration));
        burstsDone_.assign(s.bursts.size(), 0);
      }
    }
  }
  // A one-shot effect ends when its duration is over and its last particle has gone.
  if (playing_ && !s.loop && time_ >= s.duration && particles_.empty()) playing_ = false;
}

Bounds ParticleSystem::bounds() const {
  if (particles_.empty()) return {transform().position(), {}};
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (const Particle& p : particles_) {
    const Vec3 w = settings_.worldSpace ? p.pos : transform().transformPoint(p.pos);
    lo = Vec3::min(lo, w - Vec3{p.size, p.size, 0});
    // Pads by the full size rather than half, since a rotated square's corner lies about 0.71 of
    // its size from the centre.
    hi = Vec3::max(hi, w + Vec3{p.size, p.size, 0});
  }
  return Bounds::fromMinMax(lo, hi);
}

void ParticleSystem::draw(DrawContext& dc) {
  Camera* cam = dc.camera();
  if (!cam || particles_.empty()) return;
  // Depth is tested once, at the emitter's position, so the effect is shown or skipped as a whole.
  if (!inDepthRange(*cam, transform().position())) return;
  const ParticleSettings& s = settings_;
  const Material* m = material_.get();
  // The shared pointer holds the texture until the triangles call below, which takes only a raw
  // pointer.
  std::shared_ptr<Texture> texRef = m && m->mainTexture ? m->mainTexture : Texture::softDot();
  const Color mc = m ? m->color : Color{1, 1, 1, 1};
  const Blend blend = m && m->shader == ShaderKind::Additive ? Blend::Additive : Blend::Alpha;
  const float ppu = dc.pixelsPerUnit();
  const float scale = std::fabs(transform().lossyScale().x);
  verts_.clear();
  idx_.clear();
  for (const Particle& p : particles_) {
    const float t = p.age / p.life;
    Color c = p.color;
    if (!s.colorOverLife.keys.empty()) {
      const Color g = s.colorOverLife.evaluate(t);
      c = {c.r * g.r, c.g * g.g, c.b * g.b, c.a * g.a};
    }
    c = {c.r * mc.r, c.g * mc.g, c.b * mc.b, c.a * mc.a};
    if (c.a <= 0.002f) continue;
    // Size in pixels. The emitter's x scale applies only to local-space particles.
    const float size = p.size * s.sizeOverLife.evaluate(t) * ppu * (s.worldSpace ? 1.f : scale);
    if (size <= 0.05f) continue;
    float hw = size * 0.5f * s.aspect, hh = size * 0.5f;
    // Narrowing the width by a cosine makes the quad seem to turn about its own axis, flutter
    // times per second. The 0.08 floor keeps it from vanishing edge-on, and the random phase keeps
    // particles out of step.
    if (s.flutter > 0)
      hw *= std::max(0.08f, std::fabs(std::cos(p.phase + 2 * kPi * s.flutter * p.age)));
    const Vec3 w = s.worldSpace ? p.pos : transform().transformPoint(p.pos);
    const Vec2 centre = dc.worldToScreen(w);
    const float r = p.rot * kDeg2Rad, cs = std::cos(r), sn = std::sin(r);
    const Vec2 ax{cs * hw, sn * hw}, ay{-sn * hh, cs * hh};
    const int base = int(verts_.size());
    verts_.push_back({centre - ax - ay, c, {0, 1}});
    verts_.push_back({centre + ax - ay, c, {1, 1}});
    verts_.push_back({centre + ax + ay, c, {1, 0}});
    verts_.push_back({centre - ax + ay, c, {0, 0}});
    // Indices are relative to base, the vertex count before this quad, so skipped particles leave
    // no gaps.
    idx_.insert(idx_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  if (!idx_.empty()) dc.triangles(texRef.get(), verts_, idx_, blend);
}

}  // namespace p8
