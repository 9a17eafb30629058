// The definition of one level (lives, table, time limit, balls), read from a JSON resource under
// data/Levels/, and the rule that names the resource to play. The format is in
// docs/level-format.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace p8 {

struct Level {
  std::int32_t remainingLives = 0;     // lives at the start
  std::int32_t tableMeshNumb = 0;      // index of the table layout
  std::int32_t tableNumber = 0;        // index of the table sprite
  float Time = 0.f;                    // time limit in seconds
  std::int32_t totalBalls = 0;         // object balls, the cue ball not counted
  bool hasTriangle = false;            // show the rack-triangle decoration
  std::vector<std::int32_t> ballPos;   // marker index of each object ball
  std::vector<std::int32_t> ballNumb;  // number 1..15 of each object ball, parallel to ballPos

  // Loads the resource ("Levels/Level3"); nothing (logged) when missing or malformed.
  static std::optional<Level> load(std::string_view resourceName);
  // Reads a level from JSON text; `source` names it in the log.
  static std::optional<Level> parse(std::string_view json, std::string_view source);
};

// "Levels/Tutorial" on a first run, else "Levels/Level" + number in decimal.
std::string levelResourceName(bool firstRun, int levelNumber);
// The number of level files Levels/Level1, Level2, ... present without a gap.
int countLevelFiles();
// The name for the level the game scene is about to play: first run from the store, number from
// GlobalVariable::gameLevel.
std::string currentLevelResourceName();

}  // namespace p8
