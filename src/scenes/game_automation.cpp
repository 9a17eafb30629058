/*
 * Turns the automation options into a scene to open and, at exit, the running game into JSON.
 * parseGameAutomation fills a GameAutomation one option at a time. applyGameAutomation then
 * registers the scenes and writes the choice into stored keys and static fields, so it has to run
 * before the scene is opened. The dump goes the other way: gameStateJson collects from the
 * controller, the rack, the store and the menu, gameStateText makes that text, and writeGameState
 * puts it in a file. The controllers are reached through static instances that may be null, so a
 * dump needs no game scene.
 */
#include "scenes/game_automation.h"

#include <SDL.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cue/cue_controller.h"
#include "cue/cue_spin_controller.h"
#include "cue/shot_power_script.h"
#include "cue/tutorial_an.h"
#include "platform/physics.h"
#include "platform/store.h"
#include "platform/ui_text.h"
#include "play/game_controller.h"
#include "play/global_variable.h"
#include "scenes/game_scene.h"
#include "scenes/menu_scene.h"
#include "shell/stored_keys.h"
#include "table/ball_controller.h"
#include "table/spawn_balls.h"

namespace p8 {

const char* const kGameAutomationUsage =
    "  --level N           open the game scene on level N (N >= 1); the tutorial counts as\n"
    "                      started, so level N is played even on a fresh store\n"
    "  --level-file FILE   open the game scene with the level definition in FILE (played as\n"
    "                      level N with --level, else as level 1); a level that cannot be\n"
    "                      played (no such level, a missing or malformed file) ends the run\n"
    "                      with exit status 3\n"
    "  --won-level N       open the menu as Next after winning level N does: the reached\n"
    "                      level rises when N is the stored one, then the map opens with the\n"
    "                      coins since the level's start (Score - StartedCount) flying in\n"
    "  --dump-state FILE   at exit, write the level's counters, flags, open windows, the texts\n"
    "                      of the heads-up display, the balls (name, position, in play, layer,\n"
    "                      asleep, potted, in the tray), the coins, the menu's pages, map, shop\n"
    "                      and background and every stored key as JSON to FILE\n";

// On success i is left on the option's value, so the caller's own loop step moves past both. The
// next argument is read as the value even when it starts with dashes, and a repeated option
// overwrites the earlier value.
int parseGameAutomation(int argc, char** argv, int& i, GameAutomation& out) {
  const std::string_view a = argv[i];
  if (a != "--level" && a != "--level-file" && a != "--dump-state" && a != "--won-level") return 0;
  if (i + 1 >= argc) {
    std::fprintf(stderr, "pocket-eight: %s needs a value\n", argv[i]);
    return -1;
  }
  const std::string_view v = argv[++i];
  if (a == "--level" || a == "--won-level") {
    int n = 0;
    // The parse must end exactly at the end of the text: 12x is refused although 12 was read.
    // 99999999999 fails as out of range, and 0 or -3 fail the n < 1 test.
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || p != v.data() + v.size() || n < 1) {
      std::fprintf(stderr, "pocket-eight: %s takes a level number >= 1\n", argv[i - 1]);
      return -1;
    }
    (a == "--level" ? out.level : out.wonLevel) = n;
  } else if (v.empty()) {
    // An empty name would write nothing and still end the run as a success.
    std::fprintf(stderr, "pocket-eight: %s needs a file name, not an empty one\n", argv[i - 1]);
    return -1;
  } else if (a == "--level-file") {
    out.levelFile = std::string(v);
  } else {
    out.dumpState = std::string(v);
  }
  return 1;
}

PlayingScene playingScene() {
  // Filled by position, so the order here must follow the members of PlayingScene.
  return {GameController::instance, CueController::instance, ShotPowerScript::instance,
          CueSpinController::instance, tutorialAn::instance};
}

bool levelRefused() { return GameController::refusedLevels > 0; }

std::string applyGameAutomation(const GameAutomation& a) {
  // Both scenes are registered whatever the options say, since a refused level leaves the game
  // scene for the menu.
  registerGameScene();
  registerMenuScene();
  // --level and --level-file take precedence: with either present, --won-level has no effect.
  if (a.wonLevel && !a.level && !a.levelFile) {
    // What the win window's Next stores and hands over.
    const int n = *a.wonLevel;
    // Only a win on the stored level moves it on: with 5 stored, winning 5 raises it to
    // levelAfter(5), while winning 3 leaves it at 5.
    if (n == stored::reachLevel()) stored::raiseReachLevel(stored::levelAfter(n));
    stored::markTutorialStarted();
    GlobalVariable::gameIsWin = true;
    return "MenuScene";
  }
  if (!a.level && !a.levelFile) return {};
  // These static fields must be set before the scene opens, because buildHud already calls
  // readLevel() while the scene is being built.
  GlobalVariable::gameLevel = a.level.value_or(1);
  GlobalVariable::reachedLevel = stored::reachLevel();
  if (a.levelFile) GameController::levelFileOverride = *a.levelFile;
  // Asked for a numbered level: the first run's tutorial is not forced on top of it.
  // Starting it writes what the tutorial's start writes: full volumes, tutorial started.
  if (stored::isFirstRun()) {
    stored::fullVolumesUnlessSet();
    stored::markTutorialStarted();
  }
  return "GameScene";
}

namespace {

// A missing Text becomes JSON null, which a reader of the dump can tell from a label showing an
// empty string.
nlohmann::json textOf(Text* t) { return t ? nlohmann::json(t->text()) : nlohmann::json(); }

// The rack's balls, the cue ball first: where each is and how it stands. "potted" is the
// object ball's pot, or the cue ball being out of play; "inTray" a ball lying in the tray.
nlohmann::json ballsJson(const GameController* gc) {
  nlohmann::json list = nlohmann::json::array();
  const SpawnBalls* rack = SpawnBalls::instnace;
  if (!rack) return list;
  for (std::size_t i = 0; i < rack->balls.size(); ++i) {
    const SceneObject* b = rack->balls[i];
    // Empty slots are skipped, so a ball's place in the output can differ from its rack index. The
    // cue ball is therefore told by rack index 0, not by its place in the list.
    if (!b) continue;
    const auto* ball = b->getComponent<BallController>();
    const auto* rb = b->getComponent<Rigidbody>();
    const Vec3 p = b->transform().position();
    // A ball without a BallController counts as inactive: in slot 0 it is reported as potted, in a
    // later slot as not potted.
    const bool active = ball && ball->ballActive;
    const Transform* tray = gc ? gc->hud.ballpots : nullptr;
    list.push_back({{"name", b->name()},
                    {"position", {p.x, p.y, p.z}},
                    {"ballActive", active},
                    {"layer", b->layer()},
                    {"activeInScene", b->activeInHierarchy()},
                    {"asleep", rb ? rb->isSleeping() : false},
                    {"potted", i == 0 ? !active : (ball && ball->poted)},
                    {"inTray", tray && b->transform().isChildOf(*tray)}});
  }
  return list;
}

}  // namespace

nlohmann::json gameStateJson() {
  using nlohmann::json;
  json j;
  GameController* gc = playingScene().game;
  // Without a controller the level's counters and the hud entry are left out altogether, while
  // openWindows, balls, coins, store and menu are still written.
  if (gc) {
    j["level"] = gc->state.levelNumber;
    j["remainingLives"] = gc->state.remainingLives;
    j["potedBalls"] = gc->state.potedBalls;
    j["totalBalls"] = gc->state.totalBalls;
    j["timeRemaining"] = gc->state.timeRemaining;
    j["starsCount"] = gc->state.starsCount;
    j["gameOver"] = gc->state.gameOver;
    j["pauseTime"] = gc->state.pauseTime;
    j["gamePaused"] = gc->state.gamePaused;
    j["levelFailed"] = gc->state.levelFailed;
    json open = json::array();
    for (SceneObject* w : gc->windows.window)
      if (w && w->activeSelf()) open.push_back(w->name());
    j["openWindows"] = open;
    j["whiteBallIsPoted"] = gc->state.whiteBallIsPoted;
    j["EightBallPoted"] = gc->state.EightBallPoted;
    j["canShoot"] = gc->state.canShoot;
    j["hud"] = {{"level", textOf(gc->hud.Level)},
                {"lives", textOf(gc->hud.remainingLivesTxt)},
                {"balls", textOf(gc->hud.ballsTxt)},
                {"timer", textOf(gc->hud.timerTxt)}};
  } else {
    j["openWindows"] = json::array();
  }
  j["balls"] = ballsJson(gc);
  j["coins"] = stored::score();
  json store = json::object();
  Store& s = PlayerPrefs::store();
  for (const std::string& k : s.keys()) {
    // The stored type picks the getter, so numbers stay numbers in the JSON. A key whose type is
    // not known is read as text.
    switch (s.typeOf(k).value_or(StoreType::Text)) {
      case StoreType::Int:
        store[k] = s.getInt(k);
        break;
      case StoreType::Float:
        store[k] = s.getFloat(k);
        break;
      case StoreType::Text:
        store[k] = s.getString(k);
        break;
    }
  }
  j["store"] = store;
  j["menu"] = menuStateJson();
  return j;
}

std::string gameStateText() {
  // Keys and texts come from the store as bytes; text that is not UTF-8 is written with U+FFFD
  // in place of each bad byte instead of stopping the dump.
  return gameStateJson().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool writeGameState(const std::string& path) {
  // The text is complete before the file is opened, so an exception while collecting the state
  // cannot leave an existing file emptied.
  const std::string text = gameStateText();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    SDL_Log("--dump-state: cannot write '%s': %s", path.c_str(), std::strerror(errno));
    return false;
  }
  // The data reaches the device only at the flush and the close, so both are checked.
  const bool written =
      std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
  // Kept because fclose may change errno. A failed write or flush is logged with this value, a
  // failure of the close alone with the errno it left. The close runs in both cases, so the handle
  // is released.
  const int err = errno;
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed) {
    SDL_Log("--dump-state: writing '%s' failed: %s", path.c_str(),
            std::strerror(written ? errno : err));
    return false;
  }
  return true;
}

}  // namespace p8
