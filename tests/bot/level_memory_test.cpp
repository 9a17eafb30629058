// Memory over a long session: twenty levels played one after another in one off-screen run,
// from the menu through the map, Next and the play window's PLAY as a player goes, must not
// leave the process more than a tenth bigger than it was after the first level. Every scene load
// decodes its images on worker threads; the memory they allocate must go back once the scene is let
// go.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "scenes/bot_play.h"

namespace {

using namespace p8;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(LevelMemory, TwentyLevelsInOneRunKeepTheResidentSizeOfTheFirst) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' allocator keeps freed memory on purpose";
  std::vector<double> mib;
  LevelsPlay play;
  play.dataDir = P8_SOURCE_DATA_DIR;
  play.afterLevel = [&](int level, const BotPlayed& r) {
    mib.push_back(double(residentBytes()) / (1024.0 * 1024.0));
    std::printf("level %2d: %s in %ld frames, resident %.1f MiB\n", level,
                r.status == LevelBot::kWon ? "won" : "not won", r.frames, mib.back());
  };
  ASSERT_EQ(playLevelsInOneRun(play), 20);
  ASSERT_EQ(mib.size(), 20u);
  EXPECT_GT(mib.front(), 0);
  EXPECT_LE(mib.back(), mib.front() * 1.10)
      << "after level 1: " << mib.front() << " MiB, after level 20: " << mib.back() << " MiB";
}

}  // namespace
