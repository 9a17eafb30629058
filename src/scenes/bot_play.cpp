/*
 * Plays one level headless under the bot. Prefs open in memory first, then the app, scenes and
 * services are set up and the level's scene is loaded; frames run until the bot has a status,
 * stopWhen holds or maxFrames is reached.
 */
#include "scenes/bot_play.h"

#include <time.h>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/resources.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "scenes/game_automation.h"
#include "scenes/run_services.h"

namespace p8 {
namespace {

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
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

}  // namespace p8
