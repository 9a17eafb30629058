// One prediction of the cue ball's path after contact, as the guide makes it when the aim, the
// spin or the power changes: a copy of the game's world with a full rack, the shot played on it
// by the shot's rules until the path is as long as the object ball's line. On the real game
// scene, headless.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cue/cue_ball_path.h"
#include "cue/cue_controller.h"
#include "rack_scene.h"

namespace {

using namespace p8;

// The game scene on layout 0 with all fifteen balls racked on markers 0..14, the guide drawing
// the cue ball's path.
std::unique_ptr<App> openRack() {
  std::vector<int> numbers;
  for (int n = 1; n <= 15; ++n) numbers.push_back(n);
  auto app = bench::openRackScene(numbers, [] { stored::setGuideCuePath(true); });
  app->runSeconds(2);
  return app;
}

// Arguments: the cut on the rack's apex (degrees) and the power.
void BM_PredictCueBallPath(benchmark::State& state) {
  const float cut = float(state.range(0));
  const int power = int(state.range(1));
  auto app = openRack();
  CueController& cc = *CueController::instance;
  CueBallPath& path =
      *SceneObject::find("TargetLine")->findChild("CuePath")->getComponent<CueBallPath>();
  // The apex ball (marker 0) lies straight ahead of the cue ball, 6 units on.
  const float d = 6.f;
  cc.setCueAngle(std::asin(2 * kBallRadius * std::sin(cut * kDeg2Rad) / d) * kRad2Deg);
  app->runFrames(2);
  const ShotRequest shot = *cc.strikeRequest(power);
  const Vec2 ring = cc.endPosition.xy();
  const float length = 3 * (cc.hitInfo->object->transform().position().xy() - ring).length();
  std::size_t points = 0;
  for (auto _ : state) {
    const std::vector<Vec2> p = predictCuePath(path.worldNow(), shot, ring, length);
    points = p.size();
    benchmark::DoNotOptimize(p.data());
  }
  state.counters["points"] = double(points);
  state.SetLabel("cut " + std::to_string(int(cut)) + " deg, power " + std::to_string(power) +
                 ", 15 balls");
  app.reset();
  PlayerPrefs::close();
}
BENCHMARK(BM_PredictCueBallPath)
    ->Args({0, 2})
    ->Args({0, 10})
    ->Args({30, 25})
    ->Args({60, 50})
    ->Args({0, 50})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
