// The game binary's command line against bad values and places it cannot write: a clear message
// and a non-zero exit, never a silent success or an abort.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../support/read_file.h"
#include "../support/shell_quote.h"
#include "platform/store.h"
#include "scenes/bot_play.h"

namespace p8 {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

using test::readFile;

using test::quoted;

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/p8-cli-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs the game headless with `args` (the store in memory unless an argument names one).
  // `env` goes before the command (as `env -u NAME` or NAME=VALUE words).
  Outcome run(const std::vector<std::string>& args, const std::string& env = {}) {
    std::string cmd = (env.empty() ? "" : "env " + env + " ") + quoted(P8_GAME);
    for (const std::string& a : args) cmd += " " + quoted(a);
    cmd += " >" + quoted((dir_ / "out").string()) + " 2>" + quoted((dir_ / "err").string());
    Outcome r;
    const int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readFile(dir_ / "out");
    r.err = readFile(dir_ / "err");
    return r;
  }

  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
  }

  fs::path dir_;
};

TEST_F(CommandLineTest, RefusesValuesThatWouldRunForeverOrPickAnotherStore) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      // --frames ends the run should the value be taken.
      {{"--headless", "--frames", "300", "--seconds", "inf"}, "--seconds takes a finite number"},
      {{"--headless", "--frames", "300", "--seconds", "-inf"}, "--seconds takes a finite number"},
      {{"--headless", "--frames", "300", "--seconds", "nan"}, "--seconds takes a finite number"},
      {{"--headless", "--frames", "1", "--store", ""}, "--store needs a file name"},
      {{"--headless", "--frames", "1", "--data-dir", ""}, "--data-dir needs a folder name"},
      // An empty name writes nothing: the run must not end as a success.
      {{"--headless", "--frames", "1", "--screenshot", ""}, "--screenshot needs a file name"},
      {{"--headless", "--frames", "1", "--dump-state", ""}, "--dump-state needs a file name"},
      // Seconds are decimal: not hexadecimal, no leading space.
      {{"--headless", "--frames", "300", "--seconds", "0x10"}, "--seconds takes a finite number"},
      {{"--headless", "--frames", "300", "--seconds", " 3"}, "--seconds takes a finite number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome r = run(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// A long unknown scene or option name is quoted by its start, not printed whole.
TEST_F(CommandLineTest, UnknownNamesAreQuotedCutShort) {
  const std::string longName(100000, 'S');
  for (const auto& args : {std::vector<std::string>{"--headless", "--scene", longName},
                           std::vector<std::string>{"--headless", "--" + longName}}) {
    const Outcome r = run(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.find(std::string(100, 'S')), std::string::npos) << r.err.substr(0, 400);
    EXPECT_NE(r.err.find("SSSS..."), std::string::npos) << r.err.substr(0, 400);
  }
}

// --won-level at the int limit, on a store already there, neither overflows (the reached level
// stays at the limit: every level open) nor touches the coins.
TEST_F(CommandLineTest, WonLevelAtTheIntLimitKeepsTheLimit) {
  const std::string store = (dir_ / "store.db").string(), dump = (dir_ / "dump.json").string();
  {
    auto s = Store::open(store);
    s->setInt("ReachLevel", 2147483647);
    s->setInt("Score", 100);
  }
  const Outcome r = run({"--headless", "--frames", "3", "--store", store, "--won-level",
                         "2147483647", "--dump-state", dump});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string text = readFile(dump);
  EXPECT_NE(text.find("\"ReachLevel\": 2147483647"), std::string::npos) << text.substr(0, 2000);
  EXPECT_NE(text.find("\"coins\": 100"), std::string::npos);
}

// /dev/full takes the open and fails only when the data is flushed: that failure used to be
// reported as success.
TEST_F(CommandLineTest, FailedWritesToAFullDeviceExitNonZero) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  Outcome r = run({"--headless", "--frames", "2", "--dump-state", "/dev/full"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("could not write the state to /dev/full"), std::string::npos) << r.err;

  r = run({"--headless", "--frames", "2", "--screenshot", "/dev/full"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out.find("screenshot:"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("could not write the screenshot"), std::string::npos) << r.err;
}

// Keys and texts are bytes in the store; the dump writes what is not UTF-8 as U+FFFD instead of
// aborting with an empty file.
TEST_F(CommandLineTest, DumpStateWritesStoredTextThatIsNotUtf8) {
  const std::string store = (dir_ / "store.db").string();
  {
    auto s = Store::open(store);
    s->setString("name\xff", "text\xfe\x80 end");
    s->setInt("\xc3", 3);
    s->setInt("Score", 4);
  }
  const std::string dump = (dir_ / "state.json").string();
  const Outcome r = run({"--headless", "--frames", "2", "--store", store, "--dump-state", dump});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const auto j = nlohmann::json::parse(readFile(dump), nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << readFile(dump);
  const auto& stored = j["store"];
  EXPECT_EQ(stored["Score"], 4);
  EXPECT_EQ(stored["name\xef\xbf\xbd"], "text\xef\xbf\xbd\xef\xbf\xbd end");
  EXPECT_EQ(stored["\xef\xbf\xbd"], 3);
}

// A data folder that is missing or empty is said once, by its name, and the loads that then
// fail (every picture, sound, font, level and the layer matrix) add nothing to it.
TEST_F(CommandLineTest, MissingOrEmptyDataFolderIsSaidOnce) {
  fs::create_directory(dir_ / "empty");
  for (const fs::path& data : {dir_ / "missing", dir_ / "empty"}) {
    SCOPED_TRACE(data.string());
    const Outcome r = run({"--offscreen", "--seconds", "7", "--data-dir", data.string()});
    EXPECT_EQ(count(r.err, "data folder '" + data.string() + "'"), 1) << r.err;
    // The start-up line names the folder too; no other line does.
    EXPECT_EQ(count(r.err, data.string()), 2) << r.err;
    for (const char* more :
         {"not found", "cannot load", "no file", "no layer matrix", "no level files", "no font"})
      EXPECT_EQ(count(r.err, more), 0) << more << "\n" << r.err;
  }
}

// Started for a window where there is no display, the game says so and stops instead of
// running unseen; SDL_VIDEODRIVER asking for no display on purpose still runs.
TEST_F(CommandLineTest, AWindowWithNoDisplayIsRefusedAloud) {
  const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
  const Outcome r = run({"--seconds", "20", "--frames", "600"}, noDisplay);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("no display to open a window on"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--offscreen"), std::string::npos) << r.err;
  EXPECT_EQ(count(r.err, "scene: "), 0) << "no scene should have run:\n" << r.err;

  const Outcome asked = run({"--frames", "3"}, noDisplay + " SDL_VIDEODRIVER=dummy");
  EXPECT_EQ(asked.exitCode, 0) << asked.err;
}

// A level asked for on the command line that cannot be played leaves for the menu as in the
// game, and the run ends with status 3 so that automation can tell.
TEST_F(CommandLineTest, ALevelThatCannotBePlayedEndsWithStatusThree) {
  { std::ofstream(dir_ / "broken.json") << "{ not a level"; }
  const std::vector<std::string> cases[] = {
      {"--level", "999"},
      {"--level-file", (dir_ / "missing.json").string()},
      {"--level-file", (dir_ / "broken.json").string()},
  };
  for (const auto& asked : cases) {
    SCOPED_TRACE(asked.back());
    std::vector<std::string> args = {
        "--headless", "--seconds", "2", "--store", ":memory:", "--data-dir", P8_SOURCE_DATA_DIR};
    args.insert(args.end(), asked.begin(), asked.end());
    const Outcome r = run(args);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("the level asked for could not be played"), std::string::npos) << r.err;
  }
  const Outcome playable = run({"--headless", "--seconds", "2", "--store", ":memory:", "--data-dir",
                                P8_SOURCE_DATA_DIR, "--level", "2"});
  EXPECT_EQ(playable.exitCode, 0) << playable.err;
}

// The shared bot run (what the level benchmark and the bot's tests play) plays a level as the
// command line's --headless --bot does: the same shots, frames, result and exit status; only
// the CPU times differ.
TEST_F(CommandLineTest, TheSharedBotRunPlaysWhatTheCommandLinePlays) {
  const Outcome r = run({"--headless", "--level", "11", "--bot", "average", "--seed", "2",
                         "--store", ":memory:", "--data-dir", P8_SOURCE_DATA_DIR});
  const auto line = r.out.find("bot: ");
  ASSERT_NE(line, std::string::npos) << r.out << r.err;
  auto binary = nlohmann::json::parse(r.out.substr(line + 5, r.out.find('\n', line) - line - 5),
                                      nullptr, false);
  ASSERT_FALSE(binary.is_discarded()) << r.out;

  BotPlay play;
  play.level = 11;
  play.skill = *BotSkill::parse("average");
  play.seed = 2;
  play.dataDir = P8_SOURCE_DATA_DIR;
  BotPlayed shared = playLevelWithBot(play);
  ASSERT_TRUE(shared.status.has_value()) << shared.report.dump();
  EXPECT_EQ(*shared.status, r.exitCode);

  auto withoutCpu = [](nlohmann::json& j) {
    j.erase("planCpuMs");
    for (auto& shot : j["shotLog"]) shot.erase("cpuMs");
  };
  withoutCpu(binary);
  withoutCpu(shared.report);
  ASSERT_GE(binary["shotLog"].size(), 2u) << binary.dump();
  EXPECT_EQ(shared.report, binary);
}

}  // namespace
}  // namespace p8
