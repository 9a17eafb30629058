// The level-proving bot: whole levels played headless by the strong bot as `--headless --bot
// strong --seed 1` plays them, its planning included, as a multiple of real time on one core,
// and the CPU of one planned shot.
#include <benchmark/benchmark.h>

#include "scenes/bot_play.h"

namespace {

using namespace p8;

// A level from its first frame to its result window, the strong bot at the cue.
void BM_PlayLevelHeadless(benchmark::State& state) {
  const int number = int(state.range(0));
  double cpu = 0, played = 0, planMs = 0;
  int shots = 0;
  for (auto _ : state) {
    BotPlay play;
    play.level = number;
    play.seed = 1;
    play.dataDir = P8_SOURCE_DATA_DIR;
    const BotPlayed r = playLevelWithBot(play);
    cpu += r.cpuSeconds;
    played += double(r.frames) / 60.0;
    planMs += r.report.value("planCpuMs", 0.0);
    shots += r.report.value("shots", 0);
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
