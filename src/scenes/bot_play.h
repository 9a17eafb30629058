// A level played by the bot headless, from its first frame to its end, set up as
// `pocket-eight --headless --level N --bot SKILL --seed S --store :memory:` sets it up: the
// level-proving benchmark and the bot's tests play their levels through this one run.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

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

}  // namespace p8
