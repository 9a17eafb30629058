// The bot's shot choice: which ball, which pocket, which cut and how hard, found by playing
// candidate shots on the game's own physics, each from a fresh world (the shot lab's runner),
// and keeping the one whose outcome is best. What it expects is what the game does.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/physics_shot.h"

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

// The game's strike, for the planner to rebuild: the impulse per power step, the balls' mass
// and their angular speed cap, as the game scene sets them.
struct StrikeModel {
  float impulsePerStep = 0.031f;
  float ballMass = 0.0195f;
  float maxAngularVelocity = 150.f;
  int maxPower = 50;
  float speedUpBurst = 15.f;  // the speed-up zones' factor
};

struct PlannedShot {
  float angleDeg = 0;  // the cue's direction, counter-clockwise from +x
  int power = 1;       // 1 .. maxPower
  std::string ball;    // the ball it means to pot ("" for a shot that expects none)
  int pocket = -1;     // the pocket it means (index in the layout), -1 for none
  bool expectsPot = false;
  double expectedScore = 0;
  int simulated = 0;  // candidate shots played on the physics
  double cpuMs = 0;   // CPU time of the planning (this thread)
};

class ShotPlanner {
 public:
  // `speedUps`: the layout's zones by the pockets that speed an object ball up for one step as
  // it enters (the game's pocket help), played by the planner as the game plays them.
  explicit ShotPlanner(TableLayout table, std::vector<TableLayout::Circle> speedUps = {},
                       StrikeModel strike = {});

  // Plans the next shot for these balls (the cue ball first, the others by number "1" .. "15";
  // "8" goes down last). `rng` breaks ties and draws the test shots of a noisy skill.
  // `lives`: what is left; a scratch (two lives) or a miss (one) that ends the level is
  // priced as the loss it is.
  PlannedShot plan(const std::vector<ShotBall>& balls, const BotSkill& skill, std::mt19937_64& rng,
                   int lives = 1000) const;

  // One candidate's outcome: what the score rewards.
  struct Outcome {
    int pots = 0;             // object balls potted legally
    bool scratch = false;     // the cue ball potted or off the table
    bool eightEarly = false;  // the eight ball down while others were still up
    bool cleared = false;     // every object ball down, the eight last
    double leave = 0;         // 0 .. 1: how good the next shot looks from where the balls stop
    double score = 0;
  };
  Outcome simulate(const std::vector<ShotBall>& balls, float angleDeg, int power,
                   int lives = 1000) const;

  const TableLayout& table() const { return table_; }

  // One shot as the planner plays it (tests hold the game to it).
  ShotSpec shotFor(const std::vector<ShotBall>& balls, float angleDeg, int power) const;
  ShotResult run(const ShotSpec& shot) const;

 private:
  // 0 .. 1 for the best straight-in shot from this set-up (geometry only).
  double leaveOf(const std::vector<ShotBall>& balls) const;

  TableLayout table_;
  std::vector<TableLayout::Circle> speedUps_;
  StrikeModel strike_;
};

}  // namespace p8
