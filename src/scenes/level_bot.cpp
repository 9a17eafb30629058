#include "scenes/level_bot.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>

#include "cue/cue_controller.h"
#include "cue/tutorial_an.h"
#include "platform/invoke.h"
#include "platform/time.h"
#include "play/game_controller.h"
#include "play/table_layout.h"
#include "table/ball_controller.h"
#include "table/spawn_balls.h"

namespace p8 {
namespace {

using nlohmann::json;

// Frames the game must stand ready before the bot plans (the controls settle in), and how
// long it may wait for a turn before it gives up (frames of 1/60 s).
constexpr long kSettleFrames = 5;
constexpr long kGiveUpFrames = 60L * 40;
constexpr int kMaxShots = 400;
constexpr int kMaxPopups = 20;

}  // namespace

LevelBot::LevelBot(BotSkill skill, std::uint64_t seed) : skill_(std::move(skill)), rng_(seed) {}
LevelBot::~LevelBot() = default;

bool LevelBot::readyToShoot() const {
  GameController* gc = GameController::instance;
  CueController* cc = CueController::instance;
  if (!gc || !cc || !SpawnBalls::instnace) return false;
  if (gc->gameOver || gc->gamePaused || !gc->canShoot) return false;
  if (cc->ballsInMovement || cc->shouldShot || cc->movingWhiteBall || cc->spinShowed) return false;
  if (!cc->targetLine || !cc->targetLine->activeSelf()) return false;
  return !isInvoking(*cc, "ShowAllControllers");
}

void LevelBot::startShot() {
  GameController* gc = GameController::instance;
  if (!planner_ || layout_ != gc->tableMeshNumb) {
    layout_ = gc->tableMeshNumb;
    auto data = TableLayoutData::load(layout_);
    if (!data) {
      SDL_Log("bot: the level's table layout %d cannot be read", layout_);
      result_ = kStuck;
      return;
    }
    std::vector<TableLayout::Circle> speedUps;
    for (const LayoutShape& z : data->speedUps) speedUps.push_back({"", z.center, z.radius});
    planner_ = std::make_unique<ShotPlanner>(physicsLayout(*data), std::move(speedUps));
  }
  // The table as it stands: the cue ball first, then every object ball in play.
  std::vector<ShotBall> balls;
  const auto& rack = SpawnBalls::instnace->balls;
  for (std::size_t i = 0; i < rack.size(); ++i) {
    SceneObject* b = rack[i];
    if (!b) continue;
    const auto* bc = b->getComponent<BallController>();
    const bool inPlay = b->activeInHierarchy() && bc && bc->ballActive && !bc->poted;
    if (i > 0 && !inPlay) continue;
    balls.push_back(
        {i == 0 ? std::string("WhiteBall") : b->name(), b->transform().position().xy()});
  }
  pottedBefore_ = gc->potedBalls;
  livesBefore_ = gc->remainingLives;
  plannedCue_ = balls.empty() ? Vec2{} : balls[0].pos;
  const PlannedShot plan = planner_->plan(balls, skill_, rng_, gc->remainingLives);
  planCpuMs_ += plan.cpuMs;
  simulated_ += plan.simulated;
  if (plan.expectsPot) ++plannedPots_;

  // The player's hand: off the planned line and power by the skill's spread.
  float angle = plan.angleDeg;
  int power = plan.power;
  if (skill_.aimNoiseDeg > 0) angle += std::normal_distribution<float>(0, skill_.aimNoiseDeg)(rng_);
  if (skill_.powerNoisePct > 0) {
    const float f = 1 + std::normal_distribution<float>(0, skill_.powerNoisePct / 100.f)(rng_);
    power = int(std::lround(float(power) * std::max(f, 0.f)));
  }
  power = std::clamp(power, 1, 50);
  last_ = {{"ball", plan.ball},  {"pocket", plan.pocket},         {"angle", angle},
           {"power", power},     {"expectsPot", plan.expectsPot}, {"simulated", plan.simulated},
           {"cpuMs", plan.cpuMs}};
  const json script = {
      {"steps", {{{"do", "aim"}, {"degrees", angle}}, {{"do", "pull"}, {"power", power}}}}};
  script_ = script.dump();
  runScript(shot_, script_);
}

void LevelBot::runScript(std::optional<ScenarioRunner>& runner, const std::string& script) {
  std::string why;
  runner = ScenarioRunner::parse(script, "", &why);
  if (!runner) {
    SDL_Log("bot: the script is refused: %s", why.c_str());
    result_ = kStuck;
  }
}

bool LevelBot::popupOpen() {
  CueController* cc = CueController::instance;
  if (!cc) return false;
  if (SceneObject* host = SceneObject::find("Tutorial"))
    if (auto* t = host->getComponent<tutorialAn>(); t && host->activeInHierarchy())
      return t->tutWindow && t->tutWindow->activeInHierarchy();
  return false;
}

void LevelBot::noteShotEnd() {
  GameController* gc = GameController::instance;
  if (!awaiting_ || !gc) return;
  awaiting_ = false;
  last_["potted"] = gc->potedBalls - pottedBefore_;
  last_["livesLost"] = livesBefore_ - gc->remainingLives;
  if (CueController* cc = CueController::instance) {
    const Vec3 p = cc->initShotPos;
    last_["cueMovedBy"] = std::hypot(p.x - plannedCue_.x, p.y - plannedCue_.y);
    last_["cueAngleStruck"] = std::atan2(cc->shotDirection.y, cc->shotDirection.x) * kRad2Deg;
  }
  log_.push_back(last_);
}

std::optional<int> LevelBot::finish(int status) {
  result_ = status;
  std::printf("bot: %s\n", report().dump().c_str());
  std::fflush(stdout);
  return result_;
}

std::optional<int> LevelBot::beforeFrame() {
  if (result_) return result_;
  ++frames_;
  GameController* gc = GameController::instance;
  if (gc && frames_ > 0 && startLives_ == 0 && !gc->gameOver && gc->levelData) {
    startLives_ = gc->remainingLives;
    startTime_ = gc->timeRemaining;
    startGameTime_ = Time::time();
  }
  // A tutorial popup pauses play: the bot closes it as a player does, with its button, and
  // plays the shot it was making again from the start.
  if (popup_) {
    const auto rc = popup_->beforeFrame();
    if (!rc) return std::nullopt;
    popup_.reset();
    if (*rc != ScenarioRunner::kPassed) return finish(kStuck);
    if (!script_.empty() && !awaiting_) runScript(shot_, script_);
    if (result_) return finish(*result_);
    return std::nullopt;
  }
  if (popupOpen()) {
    if (++popups_ > kMaxPopups) return finish(kStuck);
    shot_.reset();
    runScript(popup_,
              R"({"steps": [{"do": "wait", "seconds": 0.5, "clock": "real"},
                            {"do": "down", "object": "OkBtn"}, {"do": "up", "object": "OkBtn"},
                            {"do": "wait", "seconds": 0.5, "clock": "real"}]})");
    if (result_) return finish(*result_);
    return std::nullopt;
  }
  if (shot_) {
    const auto rc = shot_->beforeFrame();
    if (!rc) return std::nullopt;
    shot_.reset();
    ++shots_;
    script_.clear();
    if (*rc != ScenarioRunner::kPassed) return finish(kStuck);
    awaiting_ = true;
  }
  // The end of the level: its result window (a lost level may open it while balls still roll).
  const std::string w = gc ? gc->getActiveWindow() : std::string();
  if (w == "WinWindow" || w == "LoseWindow") {
    noteShotEnd();
    return finish(w == "WinWindow" ? kWon : kLost);
  }
  if (gc && gc->gameOver) {
    if (++idleFrames_ > kGiveUpFrames) return finish(kStuck);
    return std::nullopt;
  }
  if (shots_ >= kMaxShots) return finish(kStuck);
  if (!readyToShoot()) {
    readyFrames_ = 0;
    if (++idleFrames_ > kGiveUpFrames) return finish(kStuck);
    return std::nullopt;
  }
  idleFrames_ = 0;
  noteShotEnd();
  if (++readyFrames_ < kSettleFrames) return std::nullopt;
  readyFrames_ = 0;
  startShot();
  if (result_) return finish(*result_);
  return std::nullopt;
}

json LevelBot::report() const {
  GameController* gc = GameController::instance;
  json j;
  j["skill"] = skill_.name;
  j["aimNoiseDeg"] = skill_.aimNoiseDeg;
  j["powerNoisePct"] = skill_.powerNoisePct;
  j["result"] = !result_            ? "running"
                : *result_ == kWon  ? "won"
                : *result_ == kLost ? "lost"
                                    : "stuck";
  j["shots"] = shots_;
  j["plannedPots"] = plannedPots_;
  j["simulated"] = simulated_;
  j["planCpuMs"] = planCpuMs_;
  j["gameSeconds"] = Time::time() - startGameTime_;
  j["frames"] = frames_;
  if (gc) {
    j["level"] = gc->levelNumber;
    j["layout"] = gc->tableMeshNumb;
    j["balls"] = gc->totalBalls;
    j["potted"] = gc->potedBalls;
    j["startLives"] = startLives_;
    j["livesLeft"] = gc->remainingLives;
    j["livesUsed"] = startLives_ - gc->remainingLives;
    j["timeLimit"] = startTime_;
    j["timeLeft"] = gc->timeRemaining;
    j["timeUsed"] = startTime_ > 0 ? startTime_ - gc->timeRemaining : Time::time() - startGameTime_;
  }
  j["shotLog"] = log_;
  return j;
}

}  // namespace p8
