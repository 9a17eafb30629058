#include "scenes/level_bot.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>

#include "cue/cue_controller.h"
#include "cue/cue_spin_controller.h"
#include "cue/spin_controller.h"
#include "cue/tutorial_an.h"
#include "platform/invoke.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "play/game_controller.h"
#include "play/table_layout.h"
#include "scenes/game_automation.h"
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
// A checked shot that scores this much below its plan is given up for the next choice, at
// most this many times a shot.
constexpr double kVerifyMargin = 400;
constexpr std::size_t kMaxAttempts = 4;
// Frames the spin panel may stay open while the bot aims and sets its spin.
constexpr int kSpinOpenFrames = 120;

// The planner's name of rack ball `i`: the cue ball is always "WhiteBall".
std::string ballId(std::size_t i, const SceneObject& b) {
  return i == 0 ? std::string("WhiteBall") : b.name();
}

}  // namespace

LevelBot::LevelBot(BotSkill skill, std::uint64_t seed) : skill_(std::move(skill)), rng_(seed) {}
LevelBot::~LevelBot() = default;

bool LevelBot::readyToShoot() const {
  GameController* gc = playingScene().game;
  CueController* cc = playingScene().cue;
  if (!gc || !cc || !SpawnBalls::instnace) return false;
  if (gc->state.gameOver || gc->state.gamePaused || !gc->state.canShoot) return false;
  if (cc->state().ballsInMovement || cc->strikePending() || cc->state().movingWhiteBall ||
      cc->state().spinShowed)
    return false;
  if (!cc->targetLine || !cc->targetLine->activeSelf()) return false;
  return !isInvoking(*cc, "ShowAllControllers");
}

PlanWorld planWorldOfGame() {
  PlanWorld w;
  PhysicsWorld& physics = PhysicsWorld::current();
  w.sim = &physics.sim();
  w.separateLayers = physics.separateLayers();
  if (CueController* cc = playingScene().cue) {
    w.guideMask = cc->layerMask;
    w.cueRadius = cc->radius;
  }
  // No spin before the spin panel has taken its icon's closed layout (a second into the
  // level): its icon carries a box collider on the table's layer, and the panel's opening
  // moves it over the table, where the world's copies meet it and the game's balls do not.
  const CueSpinController* csc = playingScene().spin;
  w.spin = csc && csc->closedLayoutKnown;
  // The table as it stands: the cue ball first, then every object ball in play.
  const auto& rack = SpawnBalls::instnace->balls;
  for (std::size_t i : SpawnBalls::instnace->inPlay()) {
    SceneObject* b = rack[i];
    auto* rb = b->getComponent<Rigidbody>();
    w.balls.push_back({ballId(i, *b), b->transform().position().xy()});
    w.bodies.push_back(rb ? physics.bodyOf(*rb) : BodyId{});
  }
  return w;
}

ShotPlanner plannerFor(const TableLayoutData& layout) {
  return ShotPlanner(physicsLayout(layout), StrikeModel{}, SpinController::kDiscRadius / 20.f);
}

void LevelBot::startShot() {
  GameController* gc = playingScene().game;
  if (!planner_ || layout_ != gc->state.tableMeshNumb) {
    layout_ = gc->state.tableMeshNumb;
    auto data = TableLayoutData::load(layout_);
    if (!data) {
      SDL_Log("bot: the level's table layout %d cannot be read", layout_);
      result_ = kStuck;
      return;
    }
    planner_ = std::make_unique<ShotPlanner>(plannerFor(*data));
  }
  const PlanWorld world = planWorldOfGame();
  pottedBefore_ = gc->state.potedBalls;
  livesBefore_ = gc->state.remainingLives;
  plannedCue_ = world.balls.empty() ? Vec2{} : world.balls[0].pos;
  plan_ = planner_->plan(world, skill_, rng_, gc->state.remainingLives);
  planCpuMs_ += plan_.cpuMs;
  simulated_ += plan_.simulated;
  if (plan_.expectsPot()) ++plannedPots_;
  attempt_ = 0;
  aimFor(0);
}

void LevelBot::aimFor(std::size_t choice) {
  ShotChoice c;
  if (choice < plan_.choices.size()) c = plan_.choices[choice];
  // The player's hand: off the planned line and power by the skill's spread.
  float angle = c.angleDeg;
  int power = c.power;
  if (skill_.aimNoiseDeg > 0) angle += std::normal_distribution<float>(0, skill_.aimNoiseDeg)(rng_);
  if (skill_.powerNoisePct > 0) {
    const float f = 1 + std::normal_distribution<float>(0, skill_.powerNoisePct / 100.f)(rng_);
    power = int(std::lround(float(power) * std::max(f, 0.f)));
  }
  power = std::clamp(power, 1, planner_->strike().maxPower);
  power_ = power;
  choice_ = c;
  last_ = {{"ball", c.ball},       {"pocket", c.pocket},           {"angle", angle},
           {"power", power},       {"expectsPot", c.expectsPot},   {"simulated", plan_.simulated},
           {"cpuMs", plan_.cpuMs}, {"spin", {c.spin.x, c.spin.y}}, {"attempt", attempt_}};
  // The aim, then the spin on its panel; the pull comes once the bot has read back what the
  // game holds.
  json steps = json::array();
  for (float via : detour_) steps.push_back({{"do", "aim"}, {"degrees", via}});
  detour_.clear();
  steps.push_back({{"do", "aim"}, {"degrees", angle}});
  if (c.spin.x != 0 || c.spin.y != 0)
    steps.push_back(
        {{"do", "spin"},
         {"offset",
          {c.spin.x * SpinController::kDiscRadius, c.spin.y * SpinController::kDiscRadius}}});
  script_ = json{{"steps", steps}}.dump();
  pulling_ = false;
  runScript(shot_, script_);
}

void LevelBot::startPull() {
  // What the game will strike with, to the bit: the cue's direction and the spin's offset.
  CueController* cc = playingScene().cue;
  if (cc && cc->posDetector && planner_) {
    const Vec3 p = cc->transform().position();
    const Vec3 q = cc->posDetector->transform().position();
    Vec3 n = p - q;
    const float l = n.length();
    n = l > 1e-5f ? n / l : Vec3{};
    Strike s;
    s.direction = Vec2{n.x, n.y};
    s.angleDeg = std::atan2(n.y, n.x) * kRad2Deg;
    s.power = power_;
    s.offset = cc->state().trickShotAdd;
    const PlanWorld world = planWorldOfGame();
    const auto o = planner_->simulate(world, s, livesBefore_, true);
    expected_ = o.final;
    expectedDown_ = o.down;
    expectedBalls_ = world.balls;
    last_["expectedPots"] = o.pots;
    // The cue settles within a hundredth of a degree of the aim, and a shot through a rack
    // can turn on less. The strong bot (a player who sees the guide) checks the shot on the
    // cue as it stands and, when it now goes worse than planned, takes its next choice.
    const bool steady = skill_.aimNoiseDeg == 0 && skill_.powerNoisePct == 0;
    const std::size_t choice = attempt_ % std::max<std::size_t>(plan_.choices.size(), 1);
    if (attempt_ == 0 || o.score > bestChecked_) {
      bestChecked_ = o.score;
      bestChoice_ = choice;
    }
    const bool worse = o.score < choice_.score - kVerifyMargin;
    if (steady && worse && attempt_ + 1 < std::min(kMaxAttempts, plan_.choices.size())) {
      ++attempt_;
      aimFor(attempt_);
      return;
    }
    // None held: the best of those checked, aimed once more and played as it comes.
    if (steady && worse && bestChoice_ != choice && attempt_ < kMaxAttempts) {
      attempt_ = kMaxAttempts;
      aimFor(bestChoice_);
      return;
    }
  }
  const json script = {{"steps", {{{"do", "pull"}, {"power", power_}}}}};
  script_ = script.dump();
  pulling_ = true;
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
  if (!playingScene().cue) return false;
  // The tutorial is known from when it wakes, which its host's first showing does: no search
  // of the scene by name every frame (one costs more than the rest of the bot's frame).
  const tutorialAn* t = playingScene().tutorial;
  if (!t || t->object().isDestroyed() || !t->object().activeInHierarchy()) return false;
  return t->tutWindow && t->tutWindow->activeInHierarchy();
}

void LevelBot::noteShotEnd() {
  GameController* gc = playingScene().game;
  if (!awaiting_ || !gc) return;
  awaiting_ = false;
  last_["potted"] = gc->state.potedBalls - pottedBefore_;
  last_["livesLost"] = livesBefore_ - gc->state.remainingLives;
  if (CueController* cc = playingScene().cue) {
    const Vec3 p = cc->contact().start();
    last_["cueMovedBy"] = std::hypot(p.x - plannedCue_.x, p.y - plannedCue_.y);
    last_["cueAngleStruck"] =
        std::atan2(cc->contact().direction().y, cc->contact().direction().x) * kRad2Deg;
  }
  // How far the game's balls stopped from where the planner said they would.
  double worst = 0;
  const auto& rack =
      SpawnBalls::instnace ? SpawnBalls::instnace->balls : std::vector<SceneObject*>{};
  for (std::size_t k = 0; k < expectedBalls_.size() && k < expected_.size(); ++k) {
    for (std::size_t i = 0; i < rack.size(); ++i) {
      SceneObject* b = rack[i];
      if (!b || ballId(i, *b) != expectedBalls_[k].id) continue;
      const auto* bc = b->getComponent<BallController>();
      // The cue ball is never marked potted, and its scratch is cleared with the penalty
      // before the shot is seen to end: it is watched for while the balls roll.
      const bool down = i == 0 ? cueDown_ : bc && bc->poted;
      if (down != expectedDown_[k]) worst = std::max(worst, 100.0);
      if (!down && !expectedDown_[k] && (i > 0 || !cueDown_)) {
        const Vec2 at = b->transform().position().xy();
        worst = std::max(worst, double(std::hypot(at.x - expected_[k].x, at.y - expected_[k].y)));
      }
    }
  }
  last_["offPrediction"] = worst;
  maxOffPrediction_ = std::max(maxOffPrediction_, worst);
  log_.push_back(last_);
}

std::optional<int> LevelBot::finish(int status) {
  result_ = status;
  return result_;
}

std::optional<int> LevelBot::beforeFrame() {
  if (result_) return result_;
  ++frames_;
  GameController* gc = playingScene().game;
  if (awaiting_ && gc && gc->state.whiteBallIsPoted) cueDown_ = true;
  if (gc && startLives_ == 0 && !gc->state.gameOver && gc->levelData) {
    startLives_ = gc->state.remainingLives;
    startTime_ = gc->state.timeRemaining;
    startGameTime_ = Time::time();
  }
  // A tutorial popup pauses play: the bot closes it as a player does, with its button, and
  // plays the shot it was making again from the start.
  if (popup_) {
    const auto rc = popup_->beforeFrame();
    if (!rc) return std::nullopt;
    popup_.reset();
    if (*rc != ScenarioRunner::kPassed) return finish(kStuck);
    if (reaimAfterPopup_) {
      // The aim's press stands on the side its turn goes: a choice that turns the cue the
      // other way presses on the other side, clear of the icon.
      reaimAfterPopup_ = false;
      CueController* cc = playingScene().cue;
      const float now = cc ? cc->cueAngle() : 0.f;
      auto turn = [&](float to) { return std::remainder(to - now, 360.f) > 0; };
      const bool failed = turn(choice_.angleDeg);
      std::size_t next = plan_.choices.size();
      for (std::size_t i = 0; i < plan_.choices.size(); ++i)
        if (turn(plan_.choices[i].angleDeg) != failed) {
          next = i;
          break;
        }
      attempt_ = kMaxAttempts;
      // None does: the same aim, reached the other way round in turns of under half a circle.
      if (next == plan_.choices.size()) {
        next = 0;
        for (std::size_t i = 0; i < plan_.choices.size(); ++i)
          if (plan_.choices[i].angleDeg == choice_.angleDeg) next = i;
        const float away = std::remainder(choice_.angleDeg - now, 360.f);
        const float way = away > 0 ? away - 360.f : away + 360.f;
        const int legs = int(std::ceil(std::fabs(way) / 150.f));
        for (int k = 1; k < legs; ++k) detour_.push_back(now + way * float(k) / float(legs));
      }
      aimFor(next);
    } else if (!script_.empty() && !awaiting_) {
      runScript(shot_, script_);
    }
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
    // The spin panel held open past what a spin step takes: an aim's press opened it.
    CueController* cue = playingScene().cue;
    spinOpenFrames_ = cue && cue->state().spinShowed ? spinOpenFrames_ + 1 : 0;
    std::optional<int> rc =
        spinOpenFrames_ > kSpinOpenFrames ? std::optional<int>(-1) : shot_->beforeFrame();
    if (!rc) return std::nullopt;
    spinOpenFrames_ = 0;
    shot_.reset();
    if (*rc != ScenarioRunner::kPassed) {
      // The spin panel left open (a press of the aim fell on its icon) holds the cue: the
      // bot closes it with a tap on its dot, where the spin stays as it was, and aims again,
      // at its next choice.
      CueController* cc = playingScene().cue;
      CueSpinController* csc = playingScene().spin;
      if (!pulling_ && cc && cc->state().spinShowed && csc && csc->cueSpinBallCercle &&
          ++spinRecoveries_ <= kMaxPopups) {
        const Vec3 dot = csc->cueSpinBallCercle->transform().position();
        const json at = {dot.x, dot.y};
        runScript(popup_, json{{"steps",
                                {{{"do", "down"}, {"world", at}},
                                 {{"do", "wait"}, {"frames", 4}},
                                 {{"do", "up"}, {"world", at}},
                                 {{"do", "wait"}, {"seconds", 0.5}}}}}
                              .dump());
        reaimAfterPopup_ = true;
        if (result_) return finish(*result_);
        return std::nullopt;
      }
      return finish(kStuck);
    }
    if (!pulling_) {
      startPull();
      if (result_) return finish(*result_);
      return std::nullopt;
    }
    ++shots_;
    script_.clear();
    awaiting_ = true;
    cueDown_ = false;
  }
  // The end of the level: its result window (a lost level may open it while balls still roll).
  const std::string w = gc ? gc->getActiveWindow() : std::string();
  if (w == "WinWindow" || w == "LoseWindow") {
    noteShotEnd();
    return finish(w == "WinWindow" ? kWon : kLost);
  }
  if (gc && gc->state.gameOver) {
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
  GameController* gc = playingScene().game;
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
  j["maxOffPrediction"] = maxOffPrediction_;
  j["gameSeconds"] = Time::time() - startGameTime_;
  j["frames"] = frames_;
  if (gc) {
    j["level"] = gc->state.levelNumber;
    j["layout"] = gc->state.tableMeshNumb;
    j["balls"] = gc->state.totalBalls;
    j["potted"] = gc->state.potedBalls;
    j["startLives"] = startLives_;
    j["livesLeft"] = gc->state.remainingLives;
    j["livesUsed"] = startLives_ - gc->state.remainingLives;
    j["timeLimit"] = startTime_;
    j["timeLeft"] = gc->state.timeRemaining;
    j["timeUsed"] =
        startTime_ > 0 ? startTime_ - gc->state.timeRemaining : Time::time() - startGameTime_;
  }
  j["shotLog"] = log_;
  return j;
}

}  // namespace p8
