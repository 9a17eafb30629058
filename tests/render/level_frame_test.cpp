// A level drawn off-screen with the software renderer's shortcuts matches the same frame drawn
// call by call, while the fade-in runs and once the table is still (its bottom then kept).
#include "level_frame.h"

#include <gtest/gtest.h>

#include "fast_drawing.h"

namespace p8 {
namespace {

TEST(LevelFrame, MatchesTheReferenceThroughTheFadeAndAtRest) {
  LevelFrameRun run(true);
  int kept = 0;
  // Black, the fade out of black, the wipe opening over the table, and at rest.
  for (int frames : {3, 3, 60, 14, 15, 95, 40, 90}) {
    run.app().runFrames(frames);
    kept += RenderSystem::get().stats().redrawn < 1;
    const FrameDiff d = compareWithReference();
    EXPECT_TRUE(d.within()) << "after " << frames << " more frames: " << d.describe();
  }
  EXPECT_GT(kept, 0) << "no frame was drawn in part";
}

}  // namespace
}  // namespace p8
