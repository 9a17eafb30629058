// The log file: SDL_Log lines land in it with a time stamp, each run keeps the one before as
// FILE.1, an unwritable place leaves logging on stderr only, and the default path follows
// P8_LOG and XDG_STATE_HOME.
#include "platform/log_file.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/read_file.h"

namespace p8 {
namespace {

namespace fs = std::filesystem;

using test::readFile;

// Exercises the process-wide log file through real files in a scratch folder. Each fixture test
// opens a log there, writes through SDL_Log, closes it and reads the result back from disk. The
// default path test needs no folder: it changes environment variables, asks for the path after
// each change and puts the old values back. Since the log and the environment are shared by the
// whole process, every test has to leave them as it found them.
class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder. The
    // folder is cleared but not created, which leaves that to open().
    dir_ = fs::temp_directory_path() / ("p8_log_test_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override {
    // Closed before the folder is removed, also when a failed ASSERT left the test early.
    LogFile::close();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(LogFileTest, EachRunStartsAFileAndKeepsThePreviousOne) {
  const fs::path file = dir_ / "nested" / "game.log";
  ASSERT_TRUE(LogFile::open(file.string()));  // makes the folders
  EXPECT_EQ(LogFile::path(), file.string());
  SDL_Log("first run %d", 1);
  LogFile::close();
  EXPECT_EQ(LogFile::path(), "");
  SDL_Log("after close: stderr only");

  // Opening the same path again moves the first run's file to game.log.1 and begins an empty one.
  ASSERT_TRUE(LogFile::open(file.string()));
  SDL_Log("second run");
  LogFile::close();

  const std::string previous = readFile(file.string() + ".1"), current = readFile(file);
  EXPECT_NE(previous.find("first run 1\n"), std::string::npos) << previous;
  EXPECT_EQ(previous.find("after close"), std::string::npos);
  EXPECT_EQ(current.find("first run"), std::string::npos) << current;
  // "HH:MM:SS message"
  ASSERT_GE(current.size(), 9u);
  EXPECT_EQ(current[2], ':');
  EXPECT_EQ(current[5], ':');
  // The stamp takes eight characters and a space, so the message begins at index 9. Equality also
  // shows that the file holds this single line.
  EXPECT_EQ(current.substr(9), "second run\n");
}

TEST_F(LogFileTest, AnUnwritablePlaceLeavesTheLogOnStderr) {
  fs::create_directories(dir_);
  { std::ofstream(dir_ / "blocker") << "a file where a folder should be"; }
  // A regular file stands where the folder is needed, so creating the folder fails whatever the
  // user's permissions.
  EXPECT_FALSE(LogFile::open((dir_ / "blocker" / "game.log").string()));
  EXPECT_EQ(LogFile::path(), "");
  EXPECT_FALSE(LogFile::open(""));
  SDL_Log("still logs");  // through SDL's own output, no crash
}

TEST(LogFileDefault, FollowsTheEnvironment) {
  const char* saved[] = {std::getenv("P8_LOG"), std::getenv("XDG_STATE_HOME"), std::getenv("HOME")};
  // Copies are needed because changing the environment may invalidate the pointers from getenv;
  // those serve afterwards only to tell unset from empty.
  const std::string keep[] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "",
                              saved[2] ? saved[2] : ""};
  ::unsetenv("P8_LOG");
  ::setenv("XDG_STATE_HOME", "/state", 1);
  ::setenv("HOME", "/home/player", 1);
  EXPECT_EQ(LogFile::defaultPath(), "/state/PocketEight/pocket-eight.log");
  ::setenv("XDG_STATE_HOME", "relative/ignored", 1);
  EXPECT_EQ(LogFile::defaultPath(), "/home/player/.local/state/PocketEight/pocket-eight.log");
  ::unsetenv("HOME");
  EXPECT_EQ(LogFile::defaultPath(), "");
  ::setenv("P8_LOG", "/tmp/chosen.log", 1);
  EXPECT_EQ(LogFile::defaultPath(), "/tmp/chosen.log");
  const char* names[] = {"P8_LOG", "XDG_STATE_HOME", "HOME"};
  // The names follow the order of the saved values. A variable that was unset is removed again,
  // not set to an empty string.
  for (int i = 0; i < 3; ++i)
    saved[i] ? ::setenv(names[i], keep[i].c_str(), 1) : ::unsetenv(names[i]);
}

}  // namespace
}  // namespace p8
