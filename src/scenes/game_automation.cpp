/*
 * Turns the level-play options of the command line into start-up state, and turns the running
 * level and the store into JSON at exit. Parsing only fills a GameAutomation. Applying it
 * registers the scene, sets the globals the level is opened from and names the scene to open. The
 * dump reads the live GameController and SpawnBalls instances along with PlayerPrefs, so it has to
 * run while the scene is still loaded to show the level.
 */
#include "scenes/game_automation.h"

#include <SDL.h>
#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <set>
#include <string_view>

#include "platform/physics.h"
#include "platform/store.h"
#include "platform/ui_text.h"
#include "play/game_controller.h"
#include "play/global_variable.h"
#include "scenes/game_scene.h"
#include "shell/stored_keys.h"
#include "table/ball_controller.h"
#include "table/spawn_balls.h"

namespace p8 {

const char* const kGameAutomationUsage =
    "  --level N           open the game scene on level N (N >= 1); the tutorial counts as\n"
    "                      started, so level N is played even on a fresh store\n"
    "  --level-file FILE   open the game scene with the level definition in FILE (played as\n"
    "                      level N with --level, else as level 1)\n"
    "  --dump-state FILE   at exit, write the level's counters, flags, open windows, the texts\n"
    "                      of the heads-up display, the balls (name, position, in play, layer,\n"
    "                      asleep, potted, in the tray), the coins and every stored key as\n"
    "                      JSON to FILE\n";

// On a match, i is left on the option's value, so a caller's loop that steps i once more lands on
// the next option. On 0, i is untouched and another parser can try the same argument.
int parseGameAutomation(int argc, char** argv, int& i, GameAutomation& out) {
  const std::string_view a = argv[i];
  if (a != "--level" && a != "--level-file" && a != "--dump-state") return 0;
  if (i + 1 >= argc) {
    std::fprintf(stderr, "pocket-eight: %s needs a value\n", argv[i]);
    return -1;
  }
  const std::string_view v = argv[++i];
  if (a == "--level") {
    int n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The end pointer check refuses trailing characters: "12x" parses as 12 but stops at the x.
    // Overflow and an empty value are caught by ec.
    if (ec != std::errc() || p != v.data() + v.size() || n < 1) {
      std::fprintf(stderr, "pocket-eight: --level takes a level number >= 1\n");
      return -1;
    }
    out.level = n;
  } else if (a == "--level-file") {
    out.levelFile = std::string(v);
  } else {
    out.dumpState = std::string(v);
  }
  return 1;
}

std::string applyGameAutomation(const GameAutomation& a) {
  // Registered even without a level option, since a normal start can still reach the game scene
  // later.
  registerGameScene();
  if (!a.level && !a.levelFile) return {};
  // A level file given alone is played as level 1; with --level 5 as well, it is played as level
  // 5.
  GlobalVariable::gameLevel = a.level.value_or(1);
  GlobalVariable::reachedLevel = stored::reachLevel();
  if (a.levelFile) GameController::levelFileOverride = *a.levelFile;
  // Asked for a numbered level: the first run's tutorial is not forced on top of it.
  // Starting it writes what the tutorial's start writes: full volumes, tutorial started.
  if (stored::isFirstRun()) {
    stored::setSoundVolume(1.f);
    stored::setMusicVolume(1.f);
    stored::markTutorialStarted();
  }
  return "GameScene";
}

namespace {

// Every key in the store: read from the store's file when it has one, else the catalogue's
// keys that are present.
std::set<std::string> storedKeys() {
  // The set merges the two sources below, so a key found by both appears once, and the order is
  // sorted.
  std::set<std::string> keys;
  const std::string path = PlayerPrefs::path();
  // An in-memory store has no file that a second connection could open, so it relies on the
  // catalogue alone.
  if (!path.empty() && path != Store::kMemoryPath) {
    sqlite3* db = nullptr;
    // Read-only, so taking a dump neither creates nor changes the store's file.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT key FROM prefs ORDER BY key", -1, &st, nullptr) ==
          SQLITE_OK) {
        // The column's text is valid only until the next step, so each key is copied into the set
        // at once.
        while (sqlite3_step(st) == SQLITE_ROW)
          if (auto* k = sqlite3_column_text(st, 0)) keys.insert(reinterpret_cast<const char*>(k));
      }
      sqlite3_finalize(st);
    }
    // Outside the success branch because SQLite can hand back a handle even when opening fails,
    // and that handle must be closed too.
    sqlite3_close(db);
  }
  // Runs for file stores as well, so these keys are still listed if the file could not be read.
  for (std::string_view k :
       {stored::kScore, stored::kStartedCount, stored::kReachLevel, stored::kFirstGameRun,
        stored::kSoundVolume, stored::kMusicVolume, stored::kBg, stored::kCue, stored::kOwnedCues,
        stored::kWin, stored::kX, stored::kY})
    if (PlayerPrefs::hasKey(k)) keys.insert(std::string(k));
  for (int stars = 1; stars <= 3; ++stars)
    if (PlayerPrefs::hasKey(stored::playedLevelKey(stars)))
      keys.insert(stored::playedLevelKey(stars));
  return keys;
}

nlohmann::json textOf(Text* t) { return t ? nlohmann::json(t->text()) : nlohmann::json(); }

// The rack's balls, the cue ball first: where each is and how it stands. "potted" is the
// object ball's pot, or the cue ball being out of play; "inTray" a ball lying in the tray.
nlohmann::json ballsJson(const GameController* gc) {
  nlohmann::json list = nlohmann::json::array();
  const SpawnBalls* rack = SpawnBalls::instnace;
  if (!rack) return list;
  for (std::size_t i = 0; i < rack->balls.size(); ++i) {
    const SceneObject* b = rack->balls[i];
    // Empty slots are skipped, so an entry's place in the list can differ from its rack index; the
    // cue ball test below uses the rack index.
    if (!b) continue;
    const auto* ball = b->getComponent<BallController>();
    const auto* rb = b->getComponent<Rigidbody>();
    const Vec3 p = b->transform().position();
    // A ball without a BallController counts as inactive; for the cue ball, at index 0, that also
    // reads as potted.
    const bool active = ball && ball->ballActive;
    const Transform* tray = gc ? gc->ballpots : nullptr;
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
  GameController* gc = GameController::instance;
  // Without a controller the level's counters, flags and hud are left out altogether, while
  // openWindows is still written as an empty array.
  if (gc) {
    j["level"] = gc->levelNumber;
    j["remainingLives"] = gc->remainingLives;
    j["potedBalls"] = gc->potedBalls;
    j["totalBalls"] = gc->totalBalls;
    j["timeRemaining"] = gc->timeRemaining;
    j["starsCount"] = gc->starsCount;
    j["gameOver"] = gc->gameOver;
    j["pauseTime"] = gc->pauseTime;
    j["gamePaused"] = gc->gamePaused;
    j["levelFailed"] = gc->levelFailed;
    json open = json::array();
    for (SceneObject* w : gc->window)
      if (w && w->activeSelf()) open.push_back(w->name());
    j["openWindows"] = open;
    j["whiteBallIsPoted"] = gc->whiteBallIsPoted;
    j["EightBallPoted"] = gc->EightBallPoted;
    j["canShoot"] = gc->canShoot;
    j["hud"] = {{"level", textOf(gc->Level)},
                {"lives", textOf(gc->remainingLivesTxt)},
                {"balls", textOf(gc->ballsTxt)},
                {"timer", textOf(gc->timerTxt)}};
  } else {
    j["openWindows"] = json::array();
  }
  j["balls"] = ballsJson(gc);
  j["coins"] = stored::score();
  json store = json::object();
  Store& s = PlayerPrefs::store();
  for (const std::string& k : storedKeys()) {
    // Each value is read with the getter of its stored type, so numbers stay numbers in the JSON;
    // a key whose type is unknown is read as text.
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
  return j;
}

bool writeGameState(const std::string& path) {
  // Truncating replaces an earlier dump, and binary mode keeps the line ends the same on each
  // platform.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    SDL_Log("--dump-state: cannot write '%s'", path.c_str());
    return false;
  }
  out << gameStateJson().dump(2) << "\n";
  return static_cast<bool>(out);
}

}  // namespace p8
