// A bot that plays the open level to its end through the same input path as a player: for
// every shot it asks the shot planner for an aim and a power, adds its skill's noise, and
// plays them as a scenario (an aiming drag, a pull of the power cue, the wait for the balls).
// main.cpp runs it with --bot SKILL; levelcheck --play reads the line it prints.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "platform/object.h"
#include "scenes/scenario_runner.h"
#include "scenes/shot_planner.h"

namespace p8 {

struct TableLayoutData;

// The game's world as the bot plans on it: the physics, the balls in play (the cue ball first)
// and the guide's cast. Needs a game scene with its rack.
PlanWorld planWorldOfGame();
// A planner for this table with the game's strike, rules and spin reach.
ShotPlanner plannerFor(const TableLayoutData& layout);

class LevelBot {
 public:
  // Exit statuses of a run.
  static constexpr int kWon = 0;
  static constexpr int kLost = 1;
  static constexpr int kStuck = 2;  // the game never let it shoot, or a step failed

  LevelBot(BotSkill skill, std::uint64_t seed);
  ~LevelBot();

  // Called before every frame: nothing while the level runs, the exit status at its end.
  std::optional<int> beforeFrame();
  bool finished() const { return result_.has_value(); }

  // What happened: the level, won, shots, lives and displayed seconds used, CPU of the
  // planning, game seconds played. Printed as one line "bot: {...}".
  nlohmann::json report() const;

 private:
  bool readyToShoot() const;
  void startShot();
  void startPull();
  void aimFor(std::size_t choice);
  std::optional<int> finish(int status);
  void noteShotEnd();
  void runScript(std::optional<ScenarioRunner>& runner, const std::string& script);
  bool popupOpen();

  BotSkill skill_;
  std::mt19937_64 rng_;
  std::unique_ptr<ShotPlanner> planner_;
  std::optional<ScenarioRunner> shot_, popup_;
  std::string script_;  // the shot being played, to play again after a popup
  int popups_ = 0;
  std::optional<int> result_;
  int layout_ = -1;
  int startLives_ = 0;
  float startTime_ = 0;
  int shots_ = 0, plannedPots_ = 0, simulated_ = 0;
  double planCpuMs_ = 0, startGameTime_ = 0;
  long frames_ = 0, readyFrames_ = 0, idleFrames_ = 0;
  nlohmann::json last_, log_ = nlohmann::json::array();
  bool awaiting_ = false;
  bool cueDown_ = false;  // the cue ball went down in the shot awaited
  int pottedBefore_ = 0, livesBefore_ = 0;
  Vec2 plannedCue_;
  int power_ = 1;
  int spinRecoveries_ = 0, spinOpenFrames_ = 0;
  bool reaimAfterPopup_ = false;
  std::vector<float> detour_;  // aims on the way to the next one
  PlannedShot plan_;
  ShotChoice choice_;
  std::size_t attempt_ = 0, bestChoice_ = 0;
  double bestChecked_ = 0;
  bool pulling_ = false;
  std::vector<Vec2> expected_;
  std::vector<bool> expectedDown_;
  std::vector<ShotBall> expectedBalls_;
  double maxOffPrediction_ = 0;
};

}  // namespace p8
