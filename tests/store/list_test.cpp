// The stored int-list format and its reading of texts that are not in it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../log_capture.h"
#include "platform/store.h"
#include "shell/player_prefs_extra.h"

namespace p8 {
namespace {

class StoredListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/p8-list-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    PlayerPrefs::open((dir_ / "store.db").string());
  }
  void TearDown() override {
    PlayerPrefs::close();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(StoredListTest, WritesTheCompactFormAndReadsItBack) {
  const struct {
    std::vector<std::int32_t> list;
    const char* text;
  } cases[] = {
      {{}, R"({"list":[]})"},
      {{0, 4}, R"({"list":[0,4]})"},
      {{2, 3, 7}, R"({"list":[2,3,7]})"},
      {{7, 2, 7}, R"({"list":[7,2,7]})"},  // order and repeats kept
      {{-2147483647 - 1, 2147483647}, R"({"list":[-2147483648,2147483647]})"},
  };
  for (const auto& c : cases) {
    PlayerPrefsExtra::SetList("ownedCues", c.list);
    EXPECT_EQ(PlayerPrefs::getString("ownedCues"), c.text);
    EXPECT_EQ(PlayerPrefsExtra::GetList("ownedCues"), c.list) << c.text;
  }
  PlayerPrefs::close();  // and from the file, after a restart
  PlayerPrefs::open((dir_ / "store.db").string());
  EXPECT_EQ(PlayerPrefsExtra::GetList("ownedCues"),
            (std::vector<std::int32_t>{-2147483648, 2147483647}));
}

TEST_F(StoredListTest, AbsentKeyIsAnEmptyList) {
  EXPECT_TRUE(PlayerPrefsExtra::GetList("ownedCues").empty());
  EXPECT_FALSE(PlayerPrefs::hasKey("ownedCues"));  // reading writes nothing
}

TEST_F(StoredListTest, TextInAnyOtherShapeReadsAsEmpty) {
  const char* texts[] = {
      "",
      "not json",
      R"({"list":[1,2)",
      "[1,2,3]",
      R"({"items":[1]})",
      R"({"list":"1,2"})",
      R"({"list":null})",
      R"({"list":[1,2.5]})",
      R"({"list":[1,2.0]})",
      R"({"list":[true]})",
      R"({"list":["3"]})",
      R"({"list":[[1]]})",
      R"({"list":[2147483648]})",
      R"({"list":[-2147483649]})",
      R"({"list":[18446744073709551615]})",
  };
  for (const char* t : texts) {
    PlayerPrefs::setString("ownedCues", t);
    EXPECT_TRUE(PlayerPrefsExtra::GetList("ownedCues").empty()) << t;
  }
  PlayerPrefs::setInt("ownedCues", 3);  // a number under a list key
  EXPECT_TRUE(PlayerPrefsExtra::GetList("ownedCues").empty());

  // Spaces and members we do not write are still read.
  PlayerPrefs::setString("ownedCues", R"( { "list" : [ 1 , 5 ] , "note" : 0 } )");
  EXPECT_EQ(PlayerPrefsExtra::GetList("ownedCues"), (std::vector<std::int32_t>{1, 5}));
}

// A stored text nested 100,000 deep (which overflowed the stack when its entry was quoted) or
// holding a huge entry reads as empty with one short log line.
TEST_F(StoredListTest, DeepOrHugeTextsReadAsEmptyWithAShortReason) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string huge = "\"" + std::string(1 << 20, 'x') + "\"";
  for (const std::string& t :
       {R"({"list":)" + deep + "}", R"({"list":[)" + deep + "]}", R"({"list":[)" + huge + "]}"}) {
    PlayerPrefs::setString("ownedCues", t);
    testing::LogCapture log;
    EXPECT_TRUE(PlayerPrefsExtra::GetList("ownedCues").empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_LT(log.lines()[0].size(), 200u) << log.lines()[0].substr(0, 300);
  }
}

}  // namespace
}  // namespace p8
