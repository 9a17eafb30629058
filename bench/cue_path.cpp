// One prediction of the cue ball's path after contact, as the guide makes it when the aim, the
// spin or the power changes: a copy of the game's world with a full rack, the shot played on it
// by the shot's rules until the path is as long as the object ball's line. On the real game
// scene, headless.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cue/cue_ball_path.h"
#include "cue/cue_controller.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/resources.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "play/game_controller.h"
#include "play/global_variable.h"
#include "scenes/game_scene.h"
#include "shell/stored_keys.h"

namespace {

using namespace p8;
namespace fs = std::filesystem;

// The game scene on layout 0 with all fifteen balls racked on markers 0..14.
std::unique_ptr<App> openRack() {
  PlayerPrefs::open(Store::kMemoryPath);
  AppOptions o;
  o.mode = RunMode::Headless;
  auto app = std::make_unique<App>(o);
  Resources::setDataDir(P8_SOURCE_DATA_DIR);
  AudioSystem::get();
  registerGameScene();
  std::string pos = "[", nums = "[";
  for (int i = 0; i < 15; ++i) {
    pos += (i ? "," : "") + std::to_string(i);
    nums += (i ? "," : "") + std::to_string(i + 1);
  }
  const fs::path file = fs::temp_directory_path() / "p8_cue_path_level.json";
  std::ofstream(file) << R"({"remainingLives":9,"tableMeshNumb":0,"tableNumber":0,"Time":0,)"
                      << R"("totalBalls":15,"hasTriangle":true,"ballPos":)" << pos
                      << R"(],"ballNumb":)" << nums << "]}";
  stored::markTutorialStarted();
  stored::setGuideCuePath(true);
  GlobalVariable::gameLevel = 4;
  GameController::levelFileOverride = file.string();
  SceneManager::loadScene("GameScene");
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
