// A headless app with the game's data, a fresh in-memory store and the game-wide values reset,
// and a watch that runs frames until the active scene changes and says when it did, on both
// clocks. Headless frames are 1/60 s of real time; at the project's time scale of 2 that is
// 1/30 s of game time.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../support/scene_input.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/resources.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "platform/ui_canvas.h"
#include "platform/ui_rect.h"
#include "play/game_controller.h"
#include "play/global_variable.h"

namespace p8 {

class ShellTest : public ::testing::Test {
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
    ASSERT_EQ(Time::timeScale(), 2.f) << "the clock checks below rely on it";
    Resources::setDataDir(P8_SOURCE_DATA_DIR);
    AudioSystem::get();
  }
  void TearDown() override {
    app.reset();
    GameController::levelFileOverride.reset();
    GlobalVariable::replayTutorial = false;
    PlayerPrefs::close();
  }

  // When the active scene last changed, on both clocks.
  struct Change {
    std::string to;
    double real = -1;  // seconds of real time from the start of the watch
    double game = -1;  // seconds of game time
  };
  // Runs frames until the active scene is `to` (a fresh build of it, when it is already the
  // active one), at most `limit` seconds of real time.
  Change runUntilScene(const std::string& to, double limit = 30) {
    const double real0 = Time::unscaledTime(), game0 = Time::time();
    const std::string from = SceneManager::activeSceneName();
    int builds = 0;
    SceneManager& sm = app->scenes();
    sm.onLoaded.push_back([&builds](const std::string&) { ++builds; });
    const std::size_t hook = sm.onLoaded.size() - 1;
    Change c;
    while (Time::unscaledTime() - real0 < limit) {
      app->frame();
      if (builds > 0 && SceneManager::activeSceneName() == to) {
        c = {to, Time::unscaledTime() - real0, Time::time() - game0};
        break;
      }
    }
    sm.onLoaded[hook] = [](const std::string&) {};
    return c;
  }
  void runReal(double seconds) { app->runSeconds(seconds); }
  void runGame(double seconds) { app->runSeconds(seconds / Time::timeScale()); }

  void tap(const Transform& t) { test::tapCentre(*app, t); }

  std::unique_ptr<App> app;
};

}  // namespace p8
