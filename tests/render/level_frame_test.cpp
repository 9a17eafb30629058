// A level drawn off-screen with the software renderer's shortcuts matches the same frame drawn
// call by call, while the fade-in runs and once the table is still (its bottom then kept).
#include <gtest/gtest.h>

#include "fast_drawing.h"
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
namespace {

TEST(LevelFrame, MatchesTheReferenceThroughTheFadeAndAtRest) {
  PlayerPrefs::open(Store::kMemoryPath);
  stored::markTutorialStarted();
  GlobalVariable::gameLevel = 3;
  {
    AppOptions o;
    o.mode = RunMode::Offscreen;
    App app(o);
    app.setClock(std::make_unique<VirtualClock>());  // the same frames however loaded
    Resources::setDataDir(P8_SOURCE_DATA_DIR);
    AudioSystem::get();
    registerGameScene();
    SceneManager::loadScene("GameScene");
    int kept = 0;
    // Black, the fade out of black, the wipe opening over the table, and at rest.
    for (int frames : {3, 3, 60, 14, 15, 95, 40, 90}) {
      app.runFrames(frames);
      kept += RenderSystem::get().stats().redrawn < 1;
      const FrameDiff d = compareWithReference();
      EXPECT_LE(d.offByMore, kDesignWidth * kDesignHeight / 1000) << d.describe();
      EXPECT_LE(d.worst, 32) << d.describe();
    }
    EXPECT_GT(kept, 0) << "no frame was drawn in part";
  }
  PlayerPrefs::close();
}

}  // namespace
}  // namespace p8
