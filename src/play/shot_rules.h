// The rules of one shot, written once for the game and for everything that plays shots on a
// copy of its world (the level bot's planner, the aiming aids): the strike, the cue ball's
// first contact, the pockets and the speed-up zones, the stopping and the rest of slow balls,
// and what the shot comes to (balls potted, cue ball down, eight ball early, lives lost, coins,
// a won or lost level). Plain code over `PhysicsSim` and `BodyId`s: no scene objects.
//
// The game's components (the cue controller, the balls, the speed-up zones, the rack's motion
// watch) call these rules on the game's world; `ShotRun` plays a whole shot by the same rules
// on a world of its own, step by step, as the game's fixed steps do.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/physics_config.h"
#include "platform/physics_sim.h"

namespace p8 {

// A strike as the player makes it: where the cue points, how hard, and where on the cue ball.
struct ShotRequest {
  Vec3 direction;  // unit, in the table plane
  int power = 0;   // power steps, 1 .. shot_rules::kMaxPower
  Vec3 offset;     // the strike point from the ball's centre (spin), world units
};

namespace shot_rules {

// Impulse per power step: full power (50) gives 1.55.
constexpr float kImpulsePerStep = 0.031f;
constexpr int kMaxPower = 50;
// Margin on the next step's travel when looking ahead for the first contact.
constexpr float kContactLookahead = 1.25f;
// A speed-up zone gives an object ball that enters it this many times its speed, for a step.
constexpr float kSpeedUpBurst = 15.f;
// A moving ball below both of these is put to sleep: the squared linear speed and the angular
// speed (rad/s).
constexpr float kSleepSpeed2 = 0.005f;
constexpr float kSleepSpin = 0.25f;
// Both squared speeds of a ball at rest lie below this (about 1e-5 per speed).
constexpr float kRestBound = 9.99999944e-11f;
// A potted ball falls through the table at this speed (+z).
constexpr float kDropSpeed = 5.f;
// A potted object ball is hidden (and held still) this long after it dropped; a potted cue
// ball leaves play this long after.
constexpr float kHideAfter = 0.3f;
constexpr float kCueGoneAfter = 1.f;

// The impulse of a strike: along the direction, kImpulsePerStep a power step (the power held
// to 0 .. kMaxPower).
Vec3 impulse(const ShotRequest& shot);
// Strikes the cue ball: stopped, then struck at its centre plus the offset.
void strike(PhysicsSim& sim, BodyId cue, const ShotRequest& shot);

// The stopping rule: a ball moving (`v2`, the squared speed; `w`, the spin) but slower than
// both bounds is put to sleep.
inline bool slowEnoughToSleep(float v2, float w, float minV2 = kSleepSpeed2,
                              float minW = kSleepSpin) {
  return v2 < minV2 && w < minW && (v2 > 0 || w > 0);
}
// The rest test the shot's end waits for, for every ball in play.
inline bool atRest(Vec3 velocity, Vec3 spin) {
  return velocity.sqrLength() < kRestBound && spin.sqrLength() < kRestBound;
}
// What a pocket does to a ball that enters it: its depth is freed (no constraints) and it
// falls through the table at kDropSpeed, keeping its speed across the table.
inline Vec3 dropVelocity(Vec3 v) { return {v.x, v.y, kDropSpeed}; }

// Whether a cue ball at `at` moving at `velocity`, struck from `start` towards its first
// contact on `ring`, can reach that contact within the next step of `step` seconds.
bool reachesContact(Vec3 start, Vec3 ring, Vec3 at, Vec3 velocity, float step, float radius);

// The cue ball's first contact. A strike at a ball the guide meets first puts the cue ball on
// the aimed layer, which passes through balls, until it reaches the guide's ring: it meets
// the ball the guide showed, on the ring's point, whatever it grazes on the way.
class FirstContact {
 public:
  // What the cue ball's controller does before a step.
  enum class Act {
    None,
    Release,  // back on its own layer: the coming step reaches the contact
    Snap,     // it went past: back on the ring's point, and on its own layer
  };
  // A cast from the strike's start along its line, as far as given: whether it meets a solid
  // body (a ball, a cushion) on the guide's layers.
  using Cast = std::function<bool(Vec3 origin, Vec3 direction, float distance)>;

  // At the strike from `start` along `direction`; `ring`: the guide's first contact;
  // `ballFirst`: the guide met a ball first. Returns whether the cue ball goes on the aimed
  // layer.
  bool strike(Vec3 start, Vec3 ring, Vec3 direction, float radius, bool ballFirst);
  // Right after the strike's impulse, with the cue ball at `at` moving at `velocity`: Release
  // or None.
  Act afterStrike(Vec3 at, Vec3 velocity, float step);
  // Before every later step while the cue ball is on the aimed layer.
  Act beforeStep(Vec3 at, Vec3 velocity, float step, const Cast& cast);
  // The shot's end: a cue ball still aimed (it stopped short) goes back on its own layer.
  void end() { aimed_ = false; }

  bool aimed() const { return aimed_; }  // the cue ball is on the aimed layer
  Vec3 start() const { return start_; }
  Vec3 ring() const { return ring_; }
  Vec3 direction() const { return dir_; }

 private:
  Vec3 start_, ring_, dir_;
  float radius_ = kBallRadius;
  bool ballFirst_ = false, aimed_ = false;
};

// One speed-up zone: each ball that enters gets kSpeedUpBurst times its speed, and its own
// speed back on the next step it spends inside and when it leaves (two balls in the mouth at
// once must not swap). Balls are keyed by the caller's number for them.
class SpeedUpZone {
 public:
  // The velocity to give a ball entering at `v`.
  Vec3 enter(std::uint64_t ball, Vec3 v);
  // The velocity to give back to a ball inside (or leaving, with `leaving`): its speed before
  // its burst, or the last entering ball's for one the zone never saw enter.
  Vec3 restore(std::uint64_t ball, bool leaving);
  bool holdsAny() const { return !inside_.empty(); }

 private:
  std::unordered_map<std::uint64_t, Vec3> inside_;
  Vec3 last_;
};

// What one shot comes to, kept from the strike to the shot's end.
class ShotRecord {
 public:
  // A new shot (or the level's start), with `objectBallsUp` object balls on the table, the
  // eight among them.
  void start(int objectBallsUp);
  // An object ball into a pocket. The eight ball is early while another object ball is still
  // up: the level is lost at once.
  struct Pot {
    bool eightEarly = false;
    bool paysCoin = true;  // a pot pays a coin unless the cue ball went down before it
  };
  Pot objectBall(bool eight);
  // The cue ball into a pocket.
  void cueBall();

  int potted() const { return potted_; }
  bool cueDown() const { return cueDown_; }
  bool eightDown() const { return eightDown_; }
  bool eightEarly() const { return eightEarly_; }
  bool anyPocket() const { return potted_ > 0 || cueDown_; }
  int ballsUp() const { return up_; }
  // Every object ball down, the eight last.
  bool cleared() const { return up_ == 0 && eightDown_ && !eightEarly_; }

 private:
  int up_ = 0, potted_ = 0;
  bool cueDown_ = false, eightDown_ = false, eightEarly_ = false;
};

// Lives a shot costs at its end: two for the cue ball down, and one for a strike that put no
// ball in a pocket (ShotRecord::anyPocket: the cue ball alone is no miss).
constexpr int kLivesForCueDown = 2;
constexpr int kLivesForMiss = 1;
enum class LevelResult { Playing, Won, Lost };
// The level at a shot's end, with `lives` left after its cost: lost without lives, won once
// the eight ball went down with every other object ball.
inline LevelResult resultAtShotEnd(int lives, bool eightDown, bool allDown) {
  if (lives <= 0) return LevelResult::Lost;
  return eightDown && allDown ? LevelResult::Won : LevelResult::Playing;
}

// The material a potted object ball's collider gets.
PhysicsMaterial pottedBallMaterial();

// The triggers of a world a shot is played on.
enum class TriggerRole : std::uint8_t { None, Pocket, SpeedUp };

// A world to play a shot on, and what its bodies are to the rules.
struct ShotWorld {
  PhysicsSim* sim = nullptr;
  std::vector<BodyId> balls;  // the cue ball first, then every object ball in play
  std::size_t eight = 0;      // the eight ball's index in `balls`; 0 for none
  // Per body slot (index - 1): which triggers are pockets and which speed-up zones.
  std::vector<TriggerRole> triggers;
  std::uint32_t guideMask = 0;       // the layers the aiming guide's cast sees
  float cueRadius = kBallRadius;     // the cue ball's, for the guide's cast
  std::uint32_t separateLayers = 0;  // layers the game keeps in a world of their own
  PhysicsMaterial pottedMaterial = pottedBallMaterial();
  float fixedStep = 0.02f;  // seconds a step
  float maxTime = 14;       // seconds of play at most
};

// One shot played on a world by the game's rules, a fixed step at a time: the strike and the
// first-contact rule of the cue, the pockets and speed-up zones, the stopping of slow balls,
// what the game does to a potted ball, and the shot's record.
class ShotRun {
 public:
  ShotRun(const ShotWorld& world, const ShotRequest& shot);

  // One fixed step; false once the shot is over (every ball at rest, or the time is up).
  bool step();
  bool done() const;

  std::size_t balls() const { return active_.size(); }
  bool down(std::size_t i) const { return down_[i]; }
  // Where a ball stands; a potted one where it dropped.
  Vec2 at(std::size_t i) const;
  bool moving(std::size_t i) const;  // in play and not at rest
  Vec3 velocity(std::size_t i) const;
  Vec3 spin(std::size_t i) const;
  double time() const;
  bool struck() const { return struck_; }
  const FirstContact& contact() const { return contact_; }
  bool inSpeedUpZone() const;  // some ball is in a zone's burst
  const ShotRecord& record() const { return record_; }
  // The cue ball met its first ball or cushion (on the aimed layer: put back on the ring after
  // it went past).
  bool cueContacted() const { return contacted_; }

 private:
  int ballIndex(BodyId id) const;
  void applyContact(FirstContact::Act act);
  void pocket(std::size_t i);
  void zone(std::size_t i, BodyId zone, ContactPhase phase);

  const ShotWorld& w_;
  PhysicsSim& sim_;
  ShotRequest shot_;
  FirstContact contact_;
  ShotRecord record_;
  std::vector<bool> active_, down_, potted_, pending_, held_;
  std::vector<double> downAt_;
  std::vector<Vec2> dropAt_;
  std::unordered_map<std::uint32_t, SpeedUpZone> zones_;  // by body index
  bool ballFirst_ = false, struck_ = false, cueGone_ = false, contacted_ = false;
  int cueLayer_ = kLayerCueBall;
};

// Makes `into` (a new world with no bodies) a copy of `world` as it stands, and the ShotWorld
// that plays on it: the balls, eight ball, pockets and speed-up zones named by their handles in
// `world` (the cue ball first). Guide mask, cue radius, separate layers: the caller's to set.
ShotWorld copyForShot(const PhysicsSim& world, PhysicsSim& into, const std::vector<BodyId>& balls,
                      std::size_t eight, const std::vector<BodyId>& pockets,
                      const std::vector<BodyId>& zones);

// The cue ball's path after its first contact for a shot on `world`, which it steps: its
// place after every fixed step from the step of the contact on, until it rests, drops,
// `maxPoints` places are taken, or the places run `maxLength` along the path from the guide's
// ring. Empty when it meets nothing. For aiming aids: play it on a copy of the game's world
// (copyForShot), never on the game's own.
std::vector<Vec2> cueBallPathAfterContact(const ShotWorld& world, const ShotRequest& shot,
                                          std::size_t maxPoints = 500,
                                          float maxLength = std::numeric_limits<float>::infinity());

}  // namespace shot_rules
}  // namespace p8
