// Resource names cannot leave the data folder; missing and malformed files are reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/resources.h"
#include "platform/services.h"

namespace p8 {
namespace {

// Checks the gates in front of outside input, and the repeatable random source. Names and
// addresses go first to the predicate that judges them, then one bad value goes to the call that
// would act on it, to show that it refuses too. The loading test points the global data folder at
// a scratch folder and resets it afterwards.
TEST(Resources, NamesThatTryToLeaveTheDataFolderAreRefused) {
  for (const char* bad : {"../secret", "Levels/../../etc/passwd", "/etc/passwd", "Levels//Level1",
                          "..", "./Levels/Level1", "C:/x", "Levels\\Level1", ""})
    EXPECT_FALSE(Resources::isSafeName(bad)) << bad;
  // Dots are refused only as a whole path segment, so "a..b" passes; an extension is allowed too.
  for (const char* good : {"Levels/Level3", "Levels/Tutorial", "tables/table0.json", "a..b"})
    EXPECT_TRUE(Resources::isSafeName(good)) << good;
  EXPECT_FALSE(Resources::loadText("../CMakeLists.txt"));
}

TEST(Resources, LoadsByNameAndReportsMissingOrMalformedFiles) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "p8-resources-test";
  fs::create_directories(dir / "Levels");
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // loaded.
  std::ofstream(dir / "Levels/Level3.json") << R"({"Time": 60})";
  std::ofstream(dir / "Levels/Broken.json") << R"({"Time": )";
  Resources::setDataDir(dir.string());
  auto j = Resources::loadJson("Levels/Level3");
  ASSERT_TRUE(j);
  EXPECT_EQ((*j)["Time"], 60);
  // Malformed JSON gives an empty result, just as a missing file does, so callers need one check.
  EXPECT_FALSE(Resources::loadJson("Levels/Broken"));
  EXPECT_FALSE(Resources::loadJson("Levels/Level99"));
  Resources::setDataDir("");
  fs::remove_all(dir);
}

TEST(Services, OnlyWebAddressesAreOpened) {
  // The scheme matches in either case, but something must follow it, and spaces or quotes rule the
  // address out.
  EXPECT_TRUE(Application::isWebAddress("https://example.org/privacy"));
  EXPECT_TRUE(Application::isWebAddress("HTTP://example.org"));
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://", "ftp://x",
                          "https://a b", "https://x\"; rm -rf /", "example.org"})
    EXPECT_FALSE(Application::isWebAddress(bad)) << bad;
  EXPECT_FALSE(Application::openURL("file:///etc/passwd"));
}

TEST(Services, RandomIsRepeatableFromItsSeed) {
  Random::seed(42);
  float a = Random::value();
  int b = Random::range(0, 100);
  Random::seed(42);
  // The draws must repeat in the same order and kind as after the first seeding, since each one
  // advances the shared generator.
  EXPECT_EQ(a, Random::value());
  EXPECT_EQ(b, Random::range(0, 100));
  for (int i = 0; i < 1000; ++i) {
    float v = Random::range(2.f, 3.f);
    EXPECT_GE(v, 2.f);
    EXPECT_LE(v, 3.f);
  }
}

}  // namespace
}  // namespace p8
