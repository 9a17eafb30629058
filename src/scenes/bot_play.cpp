#include "scenes/bot_play.h"

#include <time.h>
#include <unistd.h>

#include <fstream>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui_widgets.h"
#include "play/game_controller.h"
#include "scenes/game_automation.h"
#include "scenes/run_services.h"
#include "shell/stored_keys.h"

namespace p8 {
namespace {

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Taps the named object as a finger does: a press and a lift on it.
bool tap(App& app, const std::string& name) {
  std::string why;
  auto steps = ScenarioRunner::parse(R"({"steps": [{"do": "down", "object": ")" + name +
                                         R"("}, {"do": "up", "object": ")" + name + R"("}]})",
                                     "", &why);
  std::optional<int> rc;
  while (steps && !(rc = steps->beforeFrame())) app.frame();
  return rc == ScenarioRunner::kPassed;
}

// Runs frames until the named button takes a tap and stands at its full size (the windows'
// buttons grow in, the map's are set up a moment after it opens), then taps it. An advertisement
// card on the way is closed with its own button once that shows. False when the button never shows.
bool tapWhenShown(App& app, const std::string& name) {
  for (long f = 0; f < 60L * 60; ++f, app.frame()) {
    if (SceneObject::find("Interstitial/CloseBtn")) {
      if (!tap(app, "Interstitial/CloseBtn")) return false;
      continue;
    }
    const SceneObject* o = SceneObject::find(name);
    const Button* b = o ? o->getComponent<Button>() : nullptr;
    if (b && b->isInteractable() && o->transform().localScale().x > 0.999f) return tap(app, name);
  }
  return false;
}

// The game scene is up and its level read: the bot may take over.
bool levelStarted() {
  return SceneManager::activeSceneName() == "GameScene" && GameController::instance &&
         GameController::instance->levelData && !GameController::instance->state.gameOver;
}

}  // namespace

BotPlayed playLevelWithBot(const BotPlay& play) {
  BotPlayed out;
  PlayerPrefs::open(Store::kMemoryPath);
  LevelBot bot(play.skill, play.seed);
  {
    AppOptions opts;
    opts.mode = RunMode::Headless;
    opts.dataDir = play.dataDir;
    opts.seed = play.seed;
    App app(opts);
    Resources::checkDataDir();
    registerGameScenes();
    GameAutomation a;
    if (play.levelFile.empty())
      a.level = play.level;
    else
      a.levelFile = play.levelFile;
    const std::string scene = applyGameAutomation(a);
    Input::get().setPumpSdl(false);
    AudioSystem::get();
    createRunServices();
    SceneManager::loadScene(scene);
    const double cpu0 = processCpuSeconds();
    while (out.frames < play.maxFrames) {
      // Asked before the frame, so a level already decided adds no frame to the count.
      out.status = bot.beforeFrame();
      if (out.status || (play.stopWhen && play.stopWhen(bot))) break;
      app.frame();
      ++out.frames;
    }
    out.cpuSeconds = processCpuSeconds() - cpu0;
    out.report = bot.report();
  }
  // The block above has already destroyed the App, so its teardown ran with the prefs still open.
  PlayerPrefs::close();
  return out;
}

int playLevelsInOneRun(const LevelsPlay& play) {
  PlayerPrefs::open(Store::kMemoryPath);
  int won = 0;
  {
    AppOptions opts;
    opts.mode = play.mode;
    opts.dataDir = play.dataDir;
    opts.seed = play.seed;
    App app(opts);
    if (!app.headless()) app.setClock(std::make_unique<VirtualClock>());
    Resources::checkDataDir();
    registerGameScenes();
    // A player who has been through the tutorial: the menu's PLAY opens the map.
    stored::setSoundVolume(1.f);
    stored::setMusicVolume(1.f);
    stored::markTutorialStarted();
    if (!app.headless()) RenderSystem::get().ensureTarget();
    Input::get().setPumpSdl(false);
    AudioSystem::get();
    createRunServices();
    SceneManager::loadScene("MenuScene");
    const std::string firstLevel = "Level" + std::to_string(play.first);
    bool started = tapWhenShown(app, "PLayBtn") && tapWhenShown(app, firstLevel) &&
                   tapWhenShown(app, "StartGameBtn");
    for (int level = play.first; won < play.count; ++level) {
      for (long f = 0; started && !levelStarted() && f < 60L * 30; ++f) app.frame();
      if (!started || !levelStarted()) {
        SDL_Log("levels: the map did not start level %d", level);
        break;
      }
      BotPlayed out;
      LevelBot bot(play.skill, play.seed);
      const double cpu0 = processCpuSeconds();
      while (!out.status && out.frames < play.maxFramesPerLevel) {
        out.status = bot.beforeFrame();
        if (!out.status) app.frame(), ++out.frames;
      }
      out.cpuSeconds = processCpuSeconds() - cpu0;
      out.report = bot.report();
      if (play.afterLevel) play.afterLevel(level, out);
      if (out.status != LevelBot::kWon) break;
      if (++won == play.count) break;
      started = tapWhenShown(app, "NextBtn") && tapWhenShown(app, "StartGameBtn");
    }
  }
  PlayerPrefs::close();
  return won;
}

std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * std::size_t(sysconf(_SC_PAGESIZE));
}

}  // namespace p8
