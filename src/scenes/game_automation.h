// Automation options of the game binary for the level play: open a level straight away
// (--level N, --level-file FILE) and write the level's state as JSON at exit (--dump-state
// FILE). main.cpp hands unknown options here and calls the hooks at start and at exit.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace p8 {

class CueController;
class CueSpinController;
class GameController;
class ShotPowerScript;
class tutorialAn;

// The running game scene's parts as automation (the scenario runner, the level bot, the dump)
// reaches them: through the controllers' static accessors, the game's outward face, read here
// and nowhere else in automation. Null members when no game scene is loaded.
struct PlayingScene {
  GameController* game = nullptr;
  CueController* cue = nullptr;
  ShotPowerScript* power = nullptr;
  CueSpinController* spin = nullptr;
  tutorialAn* tutorial = nullptr;
};
PlayingScene playingScene();

struct GameAutomation {
  std::optional<int> level;              // --level N
  std::optional<std::string> levelFile;  // --level-file FILE
  std::string dumpState;                 // --dump-state FILE
  std::optional<int> wonLevel;           // --won-level N
};

// The exit status of a run whose --level or --level-file could not be played (a number with
// no level, a missing or malformed file): the game left it for the menu as it does any bad
// level, and automation learns it from the status.
constexpr int kLevelNotPlayable = 3;

// Whether a level of this run was refused as unplayable.
bool levelRefused();

// The usage lines of these options.
extern const char* const kGameAutomationUsage;

// Consumes argv[i] (and its value) when it is one of these options. Returns 1 when taken, 0
// when not ours, -1 for a bad value (the message is printed).
int parseGameAutomation(int argc, char** argv, int& i, GameAutomation& out);

// Registers the game and menu scenes; with --level or --level-file, sets GlobalVariable.gameLevel
// (and the level file) and returns "GameScene" as the scene to open; with --won-level, does what
// Next after that won level does and returns "MenuScene"; else returns an empty string.
std::string applyGameAutomation(const GameAutomation& a);

// The level play controller's counters and flags, the names of the open windows, the texts of
// the heads-up display, the rack's balls, the stored coins and every stored key with its value.
// Null members when no game scene is loaded.
nlohmann::json gameStateJson();
// gameStateJson() as the text --dump-state writes.
std::string gameStateText();
// Writes gameStateText() to the file; false (logged) on failure.
bool writeGameState(const std::string& path);

}  // namespace p8
