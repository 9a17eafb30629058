// Physics figures: one fixed step with 16 balls rolling at medium speed on the Classic table,
// and a full 15-ball break at 12 m/s played to rest (CPU time, substeps, simulated time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "platform/physics_shot.h"
#include "play/table_layout.h"

namespace {

const p8::TableLayoutData& classic() {
  static const auto layout = p8::TableLayoutData::load(0);
  if (!layout) {
    std::fprintf(stderr, "bench: data/tables/layout00.json is missing or malformed\n");
    std::abort();
  }
  return *layout;
}

p8::ShotSpec tableShot() {
  p8::ShotSpec shotSpec;
  shotSpec.table = p8::physicsLayout(classic());
  return shotSpec;
}

p8::ShotSpec breakShot() {
  p8::ShotSpec shotSpec = tableShot();
  shotSpec.balls.push_back({"cue", classic().whiteBallPos});
  for (int i = 0; i < 15; ++i)
    shotSpec.balls.push_back({std::to_string(i + 1), classic().markers.at(std::size_t(i))});
  shotSpec.velocity = {static_cast<float>(12.0 * p8::kWorldPerMetre), 0.02f, 0};
  shotSpec.maxTime = 60;
  return shotSpec;
}

// 16 balls on a 4x4 grid, each rolling at 1.4 m/s in its own direction; the time of one
// fixed step, averaged over the first ten steps of fresh tables (manual timing, so building
// the table is not counted).
void BM_FixedStep16BallsMedium(benchmark::State& state) {
  p8::ShotSpec shotSpec = tableShot();
  for (int i = 0; i < 16; ++i)
    shotSpec.balls.push_back({std::to_string(i), {-4.5f + 3.f * (i % 4), -3.f + 1.4f * (i / 4)}});
  shotSpec.maxTime = 1e3f;
  const float v = static_cast<float>(1.4 * p8::kWorldPerMetre);
  std::int64_t substeps = 0, steps = 0;
  for (auto _ : state) {
    p8::ShotRunner runner(shotSpec);
    for (int i = 0; i < 16; ++i) {
      const float a = 0.7f + 2.1f * i;
      const p8::Vec3 vel{v * std::cos(a), v * std::sin(a), 0};
      runner.sim().setVelocity(runner.ball(i), vel);
      runner.sim().setAngularVelocity(runner.ball(i),
                                      {vel.y / p8::kBallRadius, -vel.x / p8::kBallRadius, 0});
    }
    const auto before = runner.sim().totalSubsteps();
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < 10; ++k) runner.sim().step(0.02f);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count() / 10);
    substeps += runner.sim().totalSubsteps() - before;
    steps += 10;
  }
  state.counters["substeps_per_step"] = static_cast<double>(substeps) / static_cast<double>(steps);
}
BENCHMARK(BM_FixedStep16BallsMedium)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BreakToRest(benchmark::State& state) {
  const p8::ShotSpec shotSpec = breakShot();
  double substeps = 0, simulated = 0, n = 0;
  for (auto _ : state) {
    p8::ShotResult r = p8::runShot(shotSpec);
    benchmark::DoNotOptimize(r.balls.data());
    substeps += static_cast<double>(r.substeps);
    simulated += r.simulatedTime;
    ++n;
  }
  state.counters["substeps"] = substeps / n;
  state.counters["simulated_s"] = simulated / n;
}
BENCHMARK(BM_BreakToRest)->Unit(benchmark::kMillisecond);

// A cue ball struck for 0.02 s of play on a fresh table: almost all of it is building the
// world, which a bot weighing many candidate shots pays for every one.
void BM_ShortShotFreshWorld(benchmark::State& state) {
  p8::ShotSpec shotSpec = breakShot();
  shotSpec.maxTime = 0.02f;
  for (auto _ : state) {
    p8::ShotResult r = p8::runShot(shotSpec);
    benchmark::DoNotOptimize(r.balls.data());
  }
}
BENCHMARK(BM_ShortShotFreshWorld)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
