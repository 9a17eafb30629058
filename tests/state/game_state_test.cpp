// The game-wide record and the stored keys' defaults on a fresh store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/app.h"
#include "platform/store.h"
#include "play/game_manager.h"
#include "play/global_game_handler.h"
#include "shell/player_prefs_extra.h"
#include "shell/stored_keys.h"

namespace p8 {
namespace {

// Three separate tests cover state that is not tied to one scene: the single game record, the
// static shot flags and the keys in the persistent store. The record and the flags are shared by
// the whole process, so the record test clears by hand what its reset leaves set. The store test
// works on a database in its own temporary folder and depends on its order: defaults are read
// before the first write, the setters are checked through raw key reads, and erasing comes last.
TEST(GameManager, IsOneRecordAndResetClearsOnlyThePlayState) {
  GameManager& gm = GameManager::Instance();
  EXPECT_EQ(&gm, &GameManager::Instance());

  App app;
  SceneObject& white = SceneObject::create("WhiteBall");
  SceneObject& hand = SceneObject::create("Hand");
  gm.offlineMode = true;
  gm.hasCueInHand = true;
  gm.showTargetLines = true;
  gm.whiteBall = &white;
  gm.balls = {&white};
  gm.ballHand = &hand;

  gm.resetAllData();
  EXPECT_FALSE(gm.offlineMode);
  EXPECT_FALSE(gm.hasCueInHand);
  EXPECT_TRUE(gm.showTargetLines);
  EXPECT_EQ(gm.whiteBall.get(), &white);
  // Fatal on failure, because balls[0] is read further down and indexing an empty vector is
  // undefined.
  ASSERT_EQ(gm.balls.size(), 1u);
  EXPECT_EQ(gm.ballHand.get(), &hand);

  // The record outlives the scene's objects without dangling.
  destroy(white);
  // The handles are checked only after a whole frame has run, not straight after destroy().
  app.frame();
  EXPECT_EQ(gm.whiteBall.get(), nullptr);
  // The destroyed ball's entry reads as null, so code that walks the list has to expect null
  // entries.
  EXPECT_EQ(gm.balls[0].get(), nullptr);
  EXPECT_EQ(gm.ballHand.get(), &hand);
  // The record outlives this test, and resetAllData() leaves these members alone, so they are
  // emptied here.
  gm.balls.clear();
  gm.ballHand.reset();
  gm.showTargetLines = false;
}

TEST(GlobalGameHandler, ClearAllClearsEveryFlag) {
  // All four flags start true, so one that clearAll() skipped would still be true below.
  GlobalGameHandler::isShoot = GlobalGameHandler::isballPocket = true;
  GlobalGameHandler::isBumper = GlobalGameHandler::WhiteBallPoted = true;
  GlobalGameHandler::clearAll();
  EXPECT_FALSE(GlobalGameHandler::isShoot || GlobalGameHandler::isballPocket ||
               GlobalGameHandler::isBumper || GlobalGameHandler::WhiteBallPoted);
}

TEST(StoredKeys, FreshStoreMeansFirstRunAtLevelOneWithNothingOwned) {
  char tmpl[] = "/tmp/p8-keys-XXXXXX";
  // mkdtemp replaces the X's in place, which is why tmpl is a writable array; afterwards it holds
  // the real path.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  PlayerPrefs::open(std::string(tmpl) + "/store.db");

  EXPECT_TRUE(stored::isFirstRun());
  EXPECT_EQ(stored::reachLevel(), 1);
  EXPECT_EQ(stored::score(), 0);
  EXPECT_EQ(stored::startedCount(), 0);
  EXPECT_EQ(stored::soundVolume(), 0.f);
  EXPECT_EQ(stored::musicVolume(), 0.f);
  EXPECT_EQ(stored::bg(), 0);
  EXPECT_EQ(stored::cue(), 0);
  EXPECT_EQ(stored::mapX(), 0.f);

  // Every accessor writes the catalogue's key with its type.
  stored::setScore(40);
  stored::setStartedCount(35);
  stored::setReachLevel(3);
  stored::markTutorialStarted();
  stored::setSoundVolume(0.5f);
  stored::setMusicVolume(0.25f);
  stored::setBg(2);
  stored::setCue(4);
  stored::markPlayedLevel(1);
  stored::setWin(0);
  stored::setMapPosition(2.5f, -1.f);
  // Read by literal key, since a misspelled key shared by a setter and its getter would pass a
  // round trip through stored::.
  EXPECT_EQ(PlayerPrefs::getInt("Score"), 40);
  EXPECT_EQ(PlayerPrefs::getInt("StartedCount"), 35);
  EXPECT_EQ(PlayerPrefs::getInt("ReachLevel"), 3);
  EXPECT_EQ(PlayerPrefs::getInt("firstGameRun"), 1);
  EXPECT_EQ(PlayerPrefs::getFloat("SoundVolume"), 0.5f);
  EXPECT_EQ(PlayerPrefs::getFloat("MusicVolume"), 0.25f);
  EXPECT_EQ(PlayerPrefs::getInt("Bg"), 2);
  EXPECT_EQ(PlayerPrefs::getInt("Cue"), 4);
  EXPECT_EQ(PlayerPrefs::getInt("PlayedLevel1"), 1);
  // Win was stored as 0, which a read with a default of 0 could not tell from an absent key.
  EXPECT_TRUE(PlayerPrefs::hasKey("Win"));
  EXPECT_EQ(PlayerPrefs::getFloat("X"), 2.5f);
  EXPECT_EQ(PlayerPrefs::getFloat("Y"), -1.f);

  // A hand-edited level 0 still leaves level 1 open.
  PlayerPrefs::setInt("ReachLevel", 0);
  EXPECT_EQ(stored::reachLevel(), 1);

  // Erasing brings back the first-run state, the list of owned cues included.
  stored::setReachLevel(3);
  PlayerPrefsExtra::SetList(stored::kOwnedCues, {0, 4});
  ClearPlayerPrefs().clear();
  EXPECT_TRUE(stored::isFirstRun());
  EXPECT_EQ(stored::reachLevel(), 1);
  EXPECT_EQ(stored::score(), 0);
  EXPECT_EQ(stored::soundVolume(), 0.f);
  EXPECT_EQ(stored::bg(), 0);
  EXPECT_EQ(stored::cue(), 0);
  EXPECT_TRUE(PlayerPrefsExtra::GetList(stored::kOwnedCues).empty());
  EXPECT_FALSE(PlayerPrefs::hasKey("PlayedLevel1"));

  PlayerPrefs::close();
  std::filesystem::remove_all(tmpl);
}

}  // namespace
}  // namespace p8
