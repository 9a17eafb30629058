// The bot's shot choice: which ball, which pocket, which cut, how hard and with what spin,
// found by playing candidate shots on copies of the game's own physics world (the same
// bodies, made in the same order, bit for bit the same state) by the shot's rules the game
// itself plays by (play/shot_rules.h: the strike, the first contact, the pockets, the
// speed-up zones, the stopping of slow balls, the shot's record); it keeps the one whose
// outcome is best. What it expects is what the game does.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/physics_config.h"
#include "platform/physics_shot.h"
#include "platform/physics_sim.h"
#include "play/shot_rules.h"

namespace p8 {

// How well the bot plays: the spread of its aim (degrees, one standard deviation) and of its
// power (percent of the chosen power, one standard deviation).
struct BotSkill {
  std::string name = "strong";
  float aimNoiseDeg = 0;
  float powerNoisePct = 0;

  // "strong" (no noise), "average" (kAverageAim, kAveragePower) or "AIM,POWER" in degrees and
  // percent. Nothing for anything else.
  static std::optional<BotSkill> parse(std::string_view text);
  // An average phone player: a finger drag settles the cue to about half a degree, and a pull
  // of the power cue by thumb lands within about a tenth of the power meant.
  static constexpr float kAverageAim = 0.5f;
  static constexpr float kAveragePower = 10.f;
};

// The strike's scale for the planner's estimates, and how long a candidate is played at most;
// the rules of the shot itself are the game's own (play/shot_rules.h).
struct StrikeModel {
  float impulsePerStep = shot_rules::kImpulsePerStep;
  int maxPower = shot_rules::kMaxPower;
  float maxTime = 14;  // seconds of play simulated at most
};

// The table as the game holds it when the bot is to shoot.
struct PlanWorld {
  const PhysicsSim* sim = nullptr;  // copied for every candidate; never stepped
  std::vector<ShotBall> balls;      // the cue ball first, then every object ball in play
  std::vector<BodyId> bodies;       // their bodies in `sim`
  std::uint32_t guideMask = 0;      // the layers the aiming guide's cast sees
  float cueRadius = kBallRadius;
  bool spin = true;  // the spin panel may be used
  // The layers the game keeps in a world of their own: a ball put on one leaves `sim`.
  std::uint32_t separateLayers = 0;
};

// A strike: the cue's direction, the power steps and where on the cue ball it is struck
// (the spin selector's offset from the ball's centre, world units).
struct Strike {
  float angleDeg = 0;             // counter-clockwise from +x
  std::optional<Vec2> direction;  // the exact unit vector, when known (else from angleDeg)
  int power = 1;
  Vec3 offset;
};

// One shot the planner found, and what it expects of it.
struct ShotChoice {
  float angleDeg = 0;
  int power = 1;
  Vec2 spin;
  std::string ball;
  int pocket = -1;
  bool expectsPot = false;
  double score = 0;          // its outcome as planned
  double expectedScore = 0;  // with the tries off its line
};

struct PlannedShot {
  std::vector<ShotChoice> choices;  // the best shots found, best first; empty for none
  double expectedScore = -1e9;      // of the best
  int simulated = 0;                // candidate shots played on the physics
  double cpuMs = 0;                 // CPU time of the planning (this thread)
  bool expectsPot() const { return !choices.empty() && choices.front().expectsPot; }
};

class ShotPlanner {
 public:
  // `table`: the layout's pockets for the geometry of candidates; `spinReach`: how far from the
  // ball's centre full spin strikes it (world units).
  explicit ShotPlanner(TableLayout table, StrikeModel strike = {}, float spinReach = 0);

  // Plans the next shot on this world. `rng` breaks ties and draws the test shots of a noisy
  // skill. `lives`: what is left; a scratch (two lives) or a miss (one) that ends the level is
  // priced as the loss it is.
  PlannedShot plan(const PlanWorld& world, const BotSkill& skill, std::mt19937_64& rng,
                   int lives = 1000) const;

  // One candidate's outcome: what the score rewards.
  struct Outcome {
    int pots = 0;             // object balls potted legally
    bool scratch = false;     // the cue ball potted or off the table
    bool eightEarly = false;  // the eight ball down while others were still up
    bool cleared = false;     // every object ball down, the eight last
    double leave = 0;         // 0 .. 1: how good the next shot looks from where the balls stop
    double score = 0;
    bool cut = false;         // stopped early: the outcome was decided
    std::vector<Vec2> final;  // per ball of the world
    std::vector<bool> down;
  };
  // `full`: play to the end even once the outcome is known (final places of every ball).
  Outcome simulate(const PlanWorld& world, const Strike& strike, int lives = 1000,
                   bool full = false) const;

  // The offset on the cue ball for a spin selector position (-1 .. 1 each way).
  Vec3 spinOffset(Vec2 spin) const;

  const TableLayout& table() const { return table_; }
  const StrikeModel& strike() const { return strike_; }

  // A shot on the table's physics alone, from a fresh world of the layout with no game rules
  // (the shot lab's runner): what the game's shot must come close to when nothing but the
  // physics acts.
  ShotSpec shotFor(const std::vector<ShotBall>& balls, float angleDeg, int power) const;
  ShotResult run(const ShotSpec& shot) const { return runShot(shot); }

  struct Roles;
  struct Search;

 private:
  double leaveOf(const std::vector<ShotBall>& balls) const;
  Outcome play(const PlanWorld& world, const Roles& roles, const Strike& strike, int lives,
               bool full) const;

  TableLayout table_;
  StrikeModel strike_;
  float spinReach_ = 0;
};

}  // namespace p8
