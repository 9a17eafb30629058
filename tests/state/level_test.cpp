// Level files: the good form, files that are missing or malformed, and the name rule.
#include "play/level.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/resources.h"
#include "platform/store.h"
#include "play/global_variable.h"
#include "shell/stored_keys.h"

namespace p8 {
namespace {

namespace fs = std::filesystem;

// Checks how level text becomes a Level, first from strings and then from files, and how the name
// of the level to load is chosen. kGood is the common base: it is parsed whole, altered one field
// at a time through withField, and written to disk by the file tests. LevelFiles points the
// process-wide data folder at a temporary one and restores it afterwards, so Level::load finds
// just what a test wrote, except where the shipped levels are wanted. The name test combines the
// stored first-run mark with GlobalVariable::gameLevel.
constexpr const char* kGood = R"({
  "remainingLives": 5, "tableMeshNumb": 1, "tableNumber": 2, "Time": 90.5,
  "totalBalls": 3, "hasTriangle": true, "ballPos": [0, 4, 7, 9], "ballNumb": [1, 2, 8, 3]
})";

TEST(LevelParse, ReadsEveryField) {
  const auto level = Level::parse(kGood, "good");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->remainingLives, 5);
  EXPECT_EQ(level->tableMeshNumb, 1);
  EXPECT_EQ(level->tableNumber, 2);
  EXPECT_EQ(level->Time, 90.5f);
  EXPECT_EQ(level->totalBalls, 3);
  EXPECT_TRUE(level->hasTriangle);
  EXPECT_EQ(level->ballPos, (std::vector<std::int32_t>{0, 4, 7, 9}));  // extra entries kept
  EXPECT_EQ(level->ballNumb, (std::vector<std::int32_t>{1, 2, 8, 3}));

  // An integer time limit, no balls, empty lists, unknown members ignored.
  const auto empty = Level::parse(
      R"({"remainingLives":0,"tableMeshNumb":0,"tableNumber":0,"Time":60,"totalBalls":0,)"
      R"("hasTriangle":false,"ballPos":[],"ballNumb":[],"note":"x"})",
      "empty");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Time, 60.f);
  EXPECT_TRUE(empty->ballPos.empty());
  // No time limit at all is a level without a countdown, not a broken file.
  auto untimed = Level::parse(
      R"({"remainingLives":3,"tableMeshNumb":0,"tableNumber":0,"Time":-10,"totalBalls":0,)"
      R"("hasTriangle":false,"ballPos":[],"ballNumb":[]})",
      "untimed");
  ASSERT_TRUE(untimed);
  // A negative time is kept as written, not clamped to 0, while negative lives, ball counts and
  // table numbers are refused below.
  EXPECT_EQ(untimed->Time, -10.f);
}

// kGood with one field replaced (or removed, for a null replacement text).
std::string withField(const std::string& field, const char* value) {
  nlohmann::json j = nlohmann::json::parse(kGood);
  if (value) {
    // The replacement is itself JSON text, so "\"90\"" puts in a string where "90" would put in a
    // number.
    j[field] = nlohmann::json::parse(value);
  } else {
    j.erase(field);
  }
  return j.dump();
}

TEST(LevelParse, RefusesMalformedDefinitions) {
  const struct {
    const char* field;
    const char* value;  // nullptr: field removed
  } cases[] = {
      {"remainingLives", nullptr},
      {"Time", nullptr},
      {"ballNumb", nullptr},
      {"remainingLives", "-1"},
      {"totalBalls", "-3"},
      {"tableMeshNumb", "-1"},
      {"tableNumber", "-2"},
      {"Time", "\"90\""},
      {"Time", "true"},
      {"Time", "1e300"},  // not a finite float
      {"remainingLives", "2.5"},
      {"remainingLives", "3.0"},
      {"remainingLives", "\"3\""},
      {"remainingLives", "true"},
      {"totalBalls", "4294967299"},  // wraps to 3 in 32 bits
      {"hasTriangle", "1"},
      {"hasTriangle", "\"true\""},
      {"ballPos", "3"},
      {"ballPos", "[0, \"4\", 7]"},
      {"ballPos", "[0, -4, 7]"},
      {"ballPos", "[0, 4]"},  // fewer than totalBalls
      {"ballNumb", "[1, 2]"},
      {"ballNumb", "[1, 0, 8]"},
      {"ballNumb", "[1, 16, 8]"},
      {"ballNumb", "[1, 2.5, 8]"},
      {"ballNumb", "{\"a\": 1}"},
  };
  for (const auto& c : cases) {
    // Just one field differs from kGood, which ties the refusal to it. With ballNumb "[1, 16, 8]"
    // the list is still long enough for totalBalls 3, so it is the 16, outside 1 to 15, that
    // fails.
    const std::string text = withField(c.field, c.value);
    EXPECT_FALSE(Level::parse(text, "case")) << text;
  }
  // Whole texts this time: empty, not JSON, JSON whose top level is no object, and an object cut
  // off before its closing brace.
  for (const char* text : {"", "not json", "[1, 2]", "42", "null", R"({"remainingLives": 5)"}) {
    EXPECT_FALSE(Level::parse(text, "case")) << text;
  }
}

class LevelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/p8-levels-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ / "Levels");
    // Read before the override on the next line, or the real folder would be lost to TearDown.
    savedDataDir_ = Resources::dataDir();
    Resources::setDataDir(dir_.string());
  }
  void TearDown() override {
    Resources::setDataDir(savedDataDir_);
    fs::remove_all(dir_);
  }
  // The name is relative to the temporary folder, and its parent must exist because ofstream
  // creates no folders. The stream is a temporary, so the file is flushed and closed when the
  // statement ends.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
  }
  fs::path dir_;
  std::string savedDataDir_;
};

TEST_F(LevelFiles, LoadsByResourceNameAndRefusesMissingOrBadFiles) {
  write("Levels/Level3.json", kGood);
  write("Levels/Level4.json", withField("ballNumb", "[1]"));
  write("Levels/Level5.json", "\x89PNG not a level");
  // A valid level placed outside Levels, so the refusal of "../secret" below comes from the name
  // and not from the content.
  write("secret.json", kGood);

  const auto level = Level::load("Levels/Level3");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->ballNumb[2], 8);
  EXPECT_FALSE(Level::load("Levels/Level4"));
  EXPECT_FALSE(Level::load("Levels/Level5"));
  EXPECT_FALSE(Level::load("Levels/Level99"));
  EXPECT_FALSE(Level::load("Levels/../secret"));  // names stay inside the data folder
}

TEST_F(LevelFiles, TheShippedLevelsAllLoad) {
  // SetUp has switched to the temporary folder, so the real one is put back before loading.
  Resources::setDataDir(savedDataDir_);
  const fs::path shipped = fs::path(savedDataDir_) / "Levels";
  int count = 0;
  // With an error code a missing folder gives an empty loop instead of an exception, and the count
  // of 0 then skips the test.
  std::error_code ec;
  for (auto& e : fs::directory_iterator(shipped, ec)) {
    if (e.path().extension() != ".json") continue;
    ++count;
    // Level::load takes a name without extension: Level3.json is asked for as "Levels/Level3".
    EXPECT_TRUE(Level::load("Levels/" + e.path().stem().string())) << e.path();
  }
  if (count == 0) GTEST_SKIP() << "no level files in " << shipped;
}

TEST(LevelName, TutorialOnFirstRunElseNumberedLevel) {
  // On a first run the number is ignored, here 7.
  EXPECT_EQ(levelResourceName(true, 7), "Levels/Tutorial");
  EXPECT_EQ(levelResourceName(false, 1), "Levels/Level1");
  EXPECT_EQ(levelResourceName(false, 12), "Levels/Level12");

  // From the store and the hand-over value, as the game scene asks.
  char tmpl[] = "/tmp/p8-name-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  PlayerPrefs::open(std::string(tmpl) + "/store.db");
  // Set before the first query, so the tutorial result shows that the first-run state wins over a
  // chosen level.
  GlobalVariable::gameLevel = 4;
  EXPECT_EQ(currentLevelResourceName(), "Levels/Tutorial");  // fresh store: first run
  stored::markTutorialStarted();
  EXPECT_EQ(currentLevelResourceName(), "Levels/Level4");
  ClearPlayerPrefs().clear();  // erasing the store brings the tutorial back
  EXPECT_EQ(currentLevelResourceName(), "Levels/Tutorial");
  PlayerPrefs::close();
  // gameLevel is shared by the whole process, so the 4 must not reach later tests.
  GlobalVariable::gameLevel = 0;
  fs::remove_all(tmpl);
}

}  // namespace
}  // namespace p8
