// Plays a scripted scenario (docs/scenarios.md) through the same input path a finger uses:
// pointer presses, aiming drags, power pulls and spin drags are injected as pointer events
// and the game reacts to them as it would to a player. Headless or in a window.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"

namespace p8 {

class ScenarioRunner {
 public:
  // Exit statuses of a run.
  static constexpr int kPassed = 0;
  static constexpr int kFailed = 1;  // an expectation or an `until` did not hold
  static constexpr int kBadScript = 2;

  // Reads and checks a scenario file; nothing (and the reason in *error) when it is not one.
  static std::optional<ScenarioRunner> load(const std::string& path, std::string* error);
  // The same from JSON text; `baseDir` resolves relative file names.
  static std::optional<ScenarioRunner> parse(const std::string& text, const std::string& baseDir,
                                             std::string* error);

  // The scenario's own set-up, for the command line to apply before the first scene.
  std::optional<int> level() const { return level_; }
  std::optional<std::string> levelFile() const { return levelFile_; }
  std::optional<std::string> scene() const { return scene_; }

  // Called before every frame. Nothing while the scenario runs; its exit status once it is done.
  std::optional<int> beforeFrame();

  // The state dump of a `dump` step: the game's state plus the cue's angle, the guide's end
  // point and the ring's position.
  static nlohmann::json dumpJson();

  // The step running now (0-based); whether the run has come to its end.
  std::size_t stepIndex() const { return index_; }
  bool finished() const { return result_.has_value(); }

 private:
  struct Step {
    std::string kind;
    nlohmann::json args;
  };
  ScenarioRunner() = default;
  static std::optional<std::string> check(const Step& s);

  // One frame of the current step: running (0), over (1), over and the next may run at once (2).
  int tick(const Step& s);
  int tickPointer(const Step& s);
  int tickWait(const Step& s);
  int tickAim(const Step& s);
  int tickPull(const Step& s);
  int tickSpin(const Step& s);
  int tickUntil(const Step& s);
  int tickScreenshot(const Step& s);
  int tickDump(const Step& s);
  int tickExpect(const Step& s);
  void fail(const std::string& why, int status = kFailed);
  // Whether a scripted finger may lift now without the lift taking back or aiming anything.
  bool readyToLift() const;
  std::string path(const std::string& file) const;

  std::vector<Step> steps_;
  std::string baseDir_;
  std::optional<int> level_;
  std::optional<std::string> levelFile_;
  std::optional<std::string> scene_;
  std::size_t index_ = 0;
  std::optional<int> result_;

  // Per-step state, reset when a step begins.
  int phase_ = 0;
  int frames_ = 0;       // calls since the step began
  int phaseFrames_ = 0;  // calls since its phase began
  double startGame_ = 0, startReal_ = 0;
  Vec2 pointer_;
  bool pressed_ = false;
  Vec2 pressPoint_;
  double pressReal_ = 0, lastMoveReal_ = 0;
  bool liftEnds_ = false;  // the lift ends the step (else the aim presses again)
  bool sawShot_ = false;
  float aimSign_ = 1;
  float target_ = 0;
};

}  // namespace p8
