// The ground every scene test stands on: a headless app with the game's data, a fresh in-memory
// store and the game-wide values reset, the two clocks, a finger and an ear on the sound service.
// Headless frames are 1/60 s of real time; at the project's time scale of 2 that is 1/30 s of
// game time, so every wait says which clock it uses.
//
// GameSceneFixture adds the game scene and a scratch folder for the level files it opens.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/resources.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "platform/time.h"
#include "play/game_controller.h"
#include "play/global_variable.h"
#include "scene_input.h"
#include "scenes/game_scene.h"
#include "scenes/scenario_runner.h"
#include "shell/sound_manager.h"
#include "shell/stored_keys.h"

namespace p8::test {

class HeadlessSceneFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;  // real seconds per headless frame

  void SetUp() override {
    PlayerPrefs::open(Store::kMemoryPath);
    GlobalVariable::gameLevel = 0;
    GlobalVariable::reachedLevel = 0;
    GlobalVariable::gameIsWin = false;
    GlobalVariable::replayTutorial = false;
    GameController::levelFileOverride.reset();
    AppOptions o;
    o.mode = RunMode::Headless;
    app = std::make_unique<App>(o);
    ASSERT_EQ(Time::timeScale(), 2.f) << "the clock checks rely on it";
    Resources::setDataDir(P8_SOURCE_DATA_DIR);
    AudioSystem::get();
  }
  void TearDown() override {
    app.reset();
    GameController::levelFileOverride.reset();
    GlobalVariable::replayTutorial = false;
    PlayerPrefs::close();
  }

  void runReal(double seconds) { app->runSeconds(seconds); }
  void runGame(double seconds) { app->runSeconds(seconds / Time::timeScale()); }

  // A finger on the middle of an interface element, through the same input path as a touch.
  void tap(const Transform& t) { tapCentre(*app, t); }

  // Whether sound service source `source` is playing sound number `sound`.
  static bool plays(int source, int sound) {
    const SoundManager& sm = *SoundManager::instance;
    const AudioSource& s = *sm.AS[static_cast<std::size_t>(source)];
    return s.isPlaying() && s.clip() == sm.gameSounds[static_cast<std::size_t>(sound)];
  }

  std::unique_ptr<App> app;
};

class GameSceneFixture : public HeadlessSceneFixture {
 protected:
  void SetUp() override {
    HeadlessSceneFixture::SetUp();
    registerGameScene();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("p8_" + std::string(info->test_suite_name()) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    HeadlessSceneFixture::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // A level on layout `layout` with ball `numbers[i]` on marker `markers[i]` (on markers 0, 1,
  // 2, ... when none are given).
  static std::string levelJson(int lives, int layout, double time, const std::vector<int>& numbers,
                               std::vector<int> markers = {}) {
    if (markers.empty())
      for (std::size_t i = 0; i < numbers.size(); ++i) markers.push_back(static_cast<int>(i));
    std::string pos = "[", nums = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      pos += (i ? "," : "") + std::to_string(markers[i]);
      nums += (i ? "," : "") + std::to_string(numbers[i]);
    }
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  R"({"remainingLives":%d,"tableMeshNumb":%d,"tableNumber":0,"Time":%g,)"
                  R"("totalBalls":%zu,"hasTriangle":false,"ballPos":%s],"ballNumb":%s]})",
                  lives, layout, time, numbers.size(), pos.c_str(), nums.c_str());
    return buf;
  }
  // Writes `text` to a file in the scratch folder; its path.
  std::string writeFile(const std::string& text, const std::string& name = "level.json") {
    const std::filesystem::path p = dir / name;
    std::ofstream(p) << text;
    return p.string();
  }

  // Opens the game scene as level `number` on this level definition, the tutorial already played.
  GameController& openLevel(const std::string& json, int number) {
    stored::markTutorialStarted();
    GlobalVariable::gameLevel = number;
    GameController::levelFileOverride = writeFile(json);
    return openGameScene();
  }
  GameController& openGameScene() {
    SceneManager::loadScene("GameScene");
    app->runFrames(2);  // build, then start
    EXPECT_NE(GameController::instance, nullptr);
    return *GameController::instance;
  }

  // Plays scenario steps (a JSON array) through the runner until it is done: its exit status,
  // -1 for steps that do not parse, -2 when still running after `maxFrames`.
  int play(const std::string& steps, int maxFrames = 20000) {
    std::string why;
    auto r = ScenarioRunner::parse(R"({"steps":)" + steps + "}", "", &why);
    EXPECT_TRUE(r) << why;
    if (!r) return -1;
    for (int i = 0; i < maxFrames; ++i) {
      if (auto rc = r->beforeFrame()) return *rc;
      app->frame();
    }
    return -2;
  }

  std::filesystem::path dir;
};

}  // namespace p8::test
