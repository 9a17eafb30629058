// The level-proving bot: whole levels played headless by the strong bot, its planning
// included, as a multiple of real time on one core, and the CPU of one planned shot.
#include <benchmark/benchmark.h>
#include <time.h>

#include <random>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/resources.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "play/level.h"
#include "play/table_layout.h"
#include "scenes/game_automation.h"
#include "scenes/level_bot.h"
#include "scenes/shot_planner.h"

namespace {

using namespace p8;

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A level from its first frame to its result window, the strong bot at the cue.
void BM_PlayLevelHeadless(benchmark::State& state) {
  const int number = int(state.range(0));
  double cpu = 0, played = 0, planMs = 0;
  int shots = 0;
  for (auto _ : state) {
    PlayerPrefs::open(Store::kMemoryPath);
    double t0 = 0;
    {
      AppOptions o;
      o.mode = RunMode::Headless;
      App app(o);
      Resources::setDataDir(P8_SOURCE_DATA_DIR);
      AudioSystem::get();
      GameAutomation a;
      a.level = number;
      SceneManager::loadScene(applyGameAutomation(a));
      LevelBot bot(BotSkill{}, 1);
      t0 = cpuSeconds();
      long frames = 0;
      while (!bot.beforeFrame() && frames < 60L * 60 * 30) {
        app.frame();
        ++frames;
      }
      cpu += cpuSeconds() - t0;
      played += double(frames) / 60.0;
      const auto r = bot.report();
      planMs += r.value("planCpuMs", 0.0);
      shots += r.value("shots", 0);
    }
    PlayerPrefs::close();
  }
  state.counters["x_real_time"] = cpu > 0 ? played / cpu : 0;
  // The game's frames alone, the planning taken out.
  const double frames = cpu - planMs / 1000;
  state.counters["x_real_time_frames"] = frames > 0 ? played / frames : 0;
  state.counters["ms_per_planned_shot"] = shots > 0 ? planMs / shots : 0;
  state.counters["shots"] = double(shots) / double(state.iterations());
  state.SetLabel("level " + std::to_string(number));
}
BENCHMARK(BM_PlayLevelHeadless)->Arg(1)->Arg(11)->Arg(33)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
