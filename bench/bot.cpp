// The level-proving bot: the CPU of one planned shot (candidate shots on fresh worlds), and
// whole levels played headless by the strong bot, as a multiple of real time on one core.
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

// The opening shot of a level: its balls on their markers, the cue ball on the start spot.
void BM_PlanOpeningShot(benchmark::State& state) {
  Resources::setDataDir(P8_SOURCE_DATA_DIR);
  const int number = int(state.range(0));
  const auto level = Level::load("Levels/Level" + std::to_string(number));
  if (!level) return state.SkipWithError("no such level");
  const auto layout = TableLayoutData::load(level->tableMeshNumb);
  if (!layout) return state.SkipWithError("no layout");
  std::vector<ShotBall> balls{{"WhiteBall", layout->whiteBallPos}};
  for (int i = 0; i < level->totalBalls; ++i)
    balls.push_back({std::to_string(level->ballNumb[i]), layout->markers[level->ballPos[i]]});
  const ShotPlanner planner(physicsLayout(*layout));
  std::mt19937_64 rng(1);
  int simulated = 0;
  for (auto _ : state) {
    const PlannedShot p = planner.plan(balls, BotSkill{}, rng);
    simulated += p.simulated;
  }
  state.counters["candidates"] = double(simulated) / double(state.iterations());
  state.SetLabel("level " + std::to_string(number) + ", " + std::to_string(level->totalBalls) +
                 " balls");
}
BENCHMARK(BM_PlanOpeningShot)->Arg(1)->Arg(11)->Arg(40)->Unit(benchmark::kMillisecond);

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
  state.counters["ms_per_planned_shot"] = shots > 0 ? planMs / shots : 0;
  state.counters["shots"] = double(shots) / double(state.iterations());
  state.SetLabel("level " + std::to_string(number));
}
BENCHMARK(BM_PlayLevelHeadless)->Arg(1)->Arg(11)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
