// A level played by the bot headless, from its first frame to its end, set up as
// `pocket-eight --headless --level N --bot SKILL --seed S --store :memory:` sets it up: the
// level-proving benchmark and the bot's tests play their levels through this one run.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/app.h"
#include "scenes/level_bot.h"

namespace p8 {

struct BotPlay {
  int level = 1;
  std::string levelFile;  // a level definition played instead, as --level-file alone plays it
  BotSkill skill;
  std::uint64_t seed = 0;          // the bot's and the app's, as --seed gives both
  std::string dataDir;             // empty: the default data folder
  long maxFrames = 60L * 60 * 30;  // half an hour of game frames at most
  // Asked before every frame once the bot has not ended: true stops the run there.
  std::function<bool(const LevelBot&)> stopWhen;
};

struct BotPlayed {
  std::optional<int> status;  // the bot's exit status (LevelBot::kWon ...); none if stopped
  long frames = 0;            // frames played
  double cpuSeconds = 0;      // process CPU time of those frames, the set-up left out
  nlohmann::json report;      // the bot's report at the end
};

// Plays the level with a fresh in-memory store, which is closed again at the end.
BotPlayed playLevelWithBot(const BotPlay& play);

// Levels played one after another in one app, as a player goes through the map: the menu's
// PLAY opens the map, a level's button its play window, whose PLAY starts it; the bot wins
// it, the win window's Next opens the map again with the next level's play window.
// Drawn off-screen on a virtual clock by default, so that every scene's images are decoded
// and drawn as in a window, and the same run gives the same frames.
struct LevelsPlay {
  int first = 1;
  int count = 20;
  BotSkill skill;
  std::uint64_t seed = 1;
  std::string dataDir;  // empty: the default data folder
  RunMode mode = RunMode::Offscreen;
  long maxFramesPerLevel = 60L * 60 * 30;
  // Called once each level has ended, with the bot's result.
  std::function<void(int level, const BotPlayed&)> afterLevel;
};

// Plays from `first` (a level the store has reached: 1 on its fresh in-memory store) until
// `count` levels are won or one is not (lost, stuck, or the map did not lead to the next).
// Returns the number of levels won.
int playLevelsInOneRun(const LevelsPlay& play);

// This process's resident size in bytes now (0 where the system does not tell).
std::size_t residentBytes();

}  // namespace p8
