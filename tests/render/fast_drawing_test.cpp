// The software renderer's shortcuts (the kept bottom layer, solid fills, baked turns, whole
// pixels, no clear under the background) against drawing every call through SDL as it comes:
// the same frames, pixel for pixel, but for edges moved by at most one pixel.
#include "fast_drawing.h"

#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/scenes.h"
#include "platform/time.h"

namespace p8 {
void registerShowcaseScene();

namespace {

TEST(FastDrawing, ShowcaseFramesMatchTheReferenceWhileTheBreakRolls) {
  AppOptions o;
  o.mode = RunMode::Offscreen;
  App app(o);
  app.setClock(std::make_unique<VirtualClock>());  // the same frames however loaded
  registerShowcaseScene();
  SceneManager::loadScene("Showcase");
  app.runFrames(20);
  int partialFrames = 0;
  for (int round = 0; round < 4; ++round) {
    app.runFrames(7);
    partialFrames += RenderSystem::get().stats().redrawn < 1;
    const FrameDiff d = compareWithReference();
    // SDL turns a picture by resampling its edges half a pixel over; the baked turn is exact.
    // That leaves a few faint edge pixels of the turned rails, nothing more.
    EXPECT_LE(d.offByMore, kDesignWidth * kDesignHeight / 1000)
        << "round " << round << ": " << d.describe();
    EXPECT_LE(d.worst, 32) << "round " << round << ": " << d.describe();
  }
  EXPECT_GT(partialFrames, 0) << "no frame was drawn in part";
}

}  // namespace
}  // namespace p8
