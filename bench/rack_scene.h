// The game scene for a benchmark, headless on a fresh in-memory store: layout 0 with the balls
// `numbers` on markers 0, 1, 2, ... (a rack from its apex at marker 0), the cue ball on its
// start spot. `prepare` sets stored values before the scene loads.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/resources.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "play/game_controller.h"
#include "play/global_variable.h"
#include "scenes/game_scene.h"
#include "shell/stored_keys.h"

namespace p8::bench {

inline std::unique_ptr<App> openRackScene(const std::vector<int>& numbers,
                                          const std::function<void()>& prepare = {}) {
  PlayerPrefs::open(Store::kMemoryPath);
  AppOptions o;
  o.mode = RunMode::Headless;
  auto app = std::make_unique<App>(o);
  Resources::setDataDir(P8_SOURCE_DATA_DIR);
  AudioSystem::get();
  registerGameScene();
  std::string pos = "[", nums = "[";
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    pos += (i ? "," : "") + std::to_string(i);
    nums += (i ? "," : "") + std::to_string(numbers[i]);
  }
  const auto file = std::filesystem::temp_directory_path() / "p8_bench_rack_level.json";
  std::ofstream(file) << R"({"remainingLives":9,"tableMeshNumb":0,"tableNumber":0,"Time":0,)"
                      << R"("totalBalls":)" << numbers.size() << R"(,"hasTriangle":true,)"
                      << R"("ballPos":)" << pos << R"(],"ballNumb":)" << nums << "]}";
  stored::markTutorialStarted();
  if (prepare) prepare();
  GlobalVariable::gameLevel = 4;
  GameController::levelFileOverride = file.string();
  SceneManager::loadScene("GameScene");
  app->runFrames(3);
  return app;
}

}  // namespace p8::bench
