// Particle effects: bursts and streams of small sprites with colour and size over their
// life - confetti, star bursts, sparkles, a glow. Plain settings in, simulated on game time
// (or real time) in the frame hooks, drawn as one batch.
#pragma once

#include <random>
#include <vector>

#include "platform/render.h"

namespace p8 {

// A value picked uniformly between two bounds for each new particle.
struct Range {
  float min = 0, max = 0;
  constexpr Range() = default;
  constexpr Range(float v) : min(v), max(v) {}  // NOLINT: a constant is a range
  constexpr Range(float lo, float hi) : min(lo), max(hi) {}
};

// Colour keys over a particle's life (t 0..1); between keys colours blend linearly.
struct Gradient {
  std::vector<std::pair<float, Color>> keys;
  Color evaluate(float t) const;
};

// Multiplier keys over a particle's life (t 0..1).
struct Curve {
  std::vector<std::pair<float, float>> keys;
  float evaluate(float t) const;
};

struct ParticleBurst {
  float time = 0;  // seconds after play
  int count = 10;
  int cycles = 1;         // repeats of the burst
  float interval = 0.5f;  // seconds between repeats
};

enum class EmitShape { Point, Circle, Edge, Box, Cone };

struct ParticleSettings {
  float duration = 1.f;  // seconds of emission per cycle
  bool loop = false;
  bool playOnAwake = true;  // starts when the object becomes active
  bool unscaledTime = false;
  int maxParticles = 500;
  Range startLifetime{1.f};
  Range startSpeed{2.f};       // world units per second
  Range startSize{0.2f};       // world units
  Range startRotation{0.f};    // degrees
  Range angularVelocity{0.f};  // degrees per second
  Color startColorA{1, 1, 1, 1};
  Color startColorB{1, 1, 1, 1};  // each particle picks between A and B
  std::vector<Color> palette;     // when not empty, each particle takes one of these instead
  Vec3 gravity{0, 0, 0};          // world units per second squared
  float drag = 0;                 // fraction of speed lost per second
  float flutter = 0;              // turns per second of a paper-like flip (confetti)
  float aspect = 1;               // width / height of each particle
  // Emission.
  float rateOverTime = 0;  // particles per second while emitting
  std::vector<ParticleBurst> bursts;
  EmitShape shape = EmitShape::Point;
  float radius = 0.f;      // Circle, Edge (half length), Cone base
  Vec2 boxSize{1, 1};      // Box
  float coneAngle = 25.f;  // degrees either side of the object's up (+y) for Cone
  bool radial = true;      // Circle/Point/Box: move outwards; else along the object's up
  bool worldSpace = true;  // particles stay where they were emitted when the object moves
  // Over life.
  Gradient colorOverLife;  // multiplies the start colour; empty = no change
  Curve sizeOverLife;      // multiplies the start size; empty = no change
};

class ParticleSystem : public Clonable<ParticleSystem, Drawer> {
 public:
  ParticleSystem() = default;
  explicit ParticleSystem(ParticleSettings s) : settings_(std::move(s)) {}

  ParticleSettings& settings() { return settings_; }
  const ParticleSettings& settings() const { return settings_; }

  void play();                    // from the start of its duration
  void stop(bool clear = false);  // stops emitting; particles alive live out unless clear
  void clear();
  void emit(int count);
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && (settings_.loop || time_ < settings_.duration); }
  bool isAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return int(particles_.size()); }
  // Advances the simulation by dt seconds (the frame hook calls it; tests may too).
  void simulate(float dt);

  void awake() override;
  void onEnable() override;
  void update() override;
  Bounds bounds() const override;
  void draw(DrawContext& dc) override;

 private:
  struct Particle {
    Vec3 pos, vel;
    float age = 0, life = 1, size = 0.2f, rot = 0, spin = 0, phase = 0;
    Color color;
  };
  float rnd(Range r);
  void spawn(int n);

  ParticleSettings settings_;
  std::vector<Particle> particles_;
  bool playing_ = false;
  float time_ = 0;  // seconds since play, within the cycle
  float emitCarry_ = 0;
  std::vector<int> burstsDone_;
  std::minstd_rand rng_{12345};
  bool seeded_ = false;
  std::vector<Vertex> verts_;
  std::vector<int> idx_;
};

}  // namespace p8
