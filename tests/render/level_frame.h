// Level 3 of a player past the tutorial, drawn off-screen and built up to its first frame:
// the frame the level's screenshot test checks and the frame benchmark times. The store is
// in memory and closed after the app is gone.
#pragma once

#include <memory>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/resources.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "platform/time.h"
#include "play/global_variable.h"
#include "scenes/game_scene.h"
#include "shell/stored_keys.h"

namespace p8 {

class LevelFrameRun {
 public:
  // virtualClock: the same frames however loaded the machine is (tests).
  explicit LevelFrameRun(bool virtualClock, int level = 3) : store_(level) {
    AppOptions o;
    o.mode = RunMode::Offscreen;
    app_ = std::make_unique<App>(o);
    if (virtualClock) app_->setClock(std::make_unique<VirtualClock>());
    Resources::setDataDir(P8_SOURCE_DATA_DIR);
    AudioSystem::get();
    registerGameScene();
    SceneManager::loadScene("GameScene");
  }
  App& app() { return *app_; }

 private:
  struct Store {
    explicit Store(int level) {
      PlayerPrefs::open(p8::Store::kMemoryPath);
      stored::markTutorialStarted();
      GlobalVariable::gameLevel = level;
    }
    ~Store() { PlayerPrefs::close(); }
  } store_;
  std::unique_ptr<App> app_;  // gone before the store closes
};

}  // namespace p8
