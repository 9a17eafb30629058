// The level and table layout readers against mutations of the shipped files: whatever the
// bytes, each either gives a record the game can rely on or refuses with one log line that
// names the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "../log_capture.h"
#include "play/level.h"
#include "play/table_layout.h"

namespace p8 {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> shippedFiles(const char* folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(P8_SOURCE_DATA_DIR) / folder, ec)) {
    if (e.path().extension() != ".json") continue;
    std::ifstream in(e.path(), std::ios::binary);
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::sort(out.begin(), out.end());  // the same order, and so the same mutants, every run
  return out;
}

// One random edit of the kinds that break readers: single bytes, cuts, copies, pieces of
// another file, and values at the edges of what the fields take.
class Mutator {
 public:
  Mutator(std::uint32_t seed, const std::vector<std::string>& corpus)
      : rng_(seed), corpus_(corpus) {}

  std::string mutate(std::string s) {
    // Mostly one edit, so that many mutants are still levels and the checks on them run too.
    const int edits = pick(4) == 0 ? 2 + pick(3) : 1;
    for (int e = 0; e < edits; ++e) edit(s);
    return s;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::size_t at(const std::string& s) { return s.empty() ? 0 : pick(int(s.size()) + 1); }

  void edit(std::string& s) {
    static const char* const kTokens[] = {"[",
                                          "]",
                                          "{",
                                          "}",
                                          "\"",
                                          ",",
                                          ":",
                                          "\\",
                                          "-",
                                          "0",
                                          "1e30",
                                          "-1",
                                          "1.5",
                                          "0.001",
                                          "2.0",
                                          "4294967299",
                                          "-2147483649",
                                          "9223372036854775808",
                                          "1e400",
                                          "NaN",
                                          "true",
                                          "null",
                                          "\"8\"",
                                          "\"\\u0000\"",
                                          "\xff",
                                          "\xc3\x28",
                                          "\xef\xbb\xbf",
                                          "[[[[[[[[[[",
                                          "]]]]]]]]]]",
                                          "\"ballPos\":[0],",
                                          "\"Time\":",
                                          "\"totalBalls\":16,",
                                          "\"remainingLives\":2147483647,"};
    const std::size_t p = at(s);
    switch (pick(8)) {
      case 0:  // flip one bit
        if (!s.empty()) s[std::min(p, s.size() - 1)] ^= static_cast<char>(1 << pick(8));
        break;
      case 1:  // any byte, NUL included
        s.insert(p, 1, static_cast<char>(pick(256)));
        break;
      case 2: {  // cut a piece out
        const std::size_t n = std::min<std::size_t>(pick(24), s.size() - std::min(p, s.size()));
        s.erase(std::min(p, s.size()), n);
        break;
      }
      case 3: {  // repeat a piece
        const std::size_t from = std::min(p, s.size());
        const std::string piece = s.substr(from, pick(32));
        s.insert(at(s), piece);
        break;
      }
      case 4: {  // a piece of another level
        const std::string& other = corpus_[pick(int(corpus_.size()))];
        const std::size_t from = at(other);
        s.insert(p, other.substr(std::min(from, other.size()), pick(48)));
        break;
      }
      case 5:  // cut the end off
        s.resize(p);
        break;
      case 6: {  // nest far too deep, anywhere or as an entry of a list
        const std::size_t depth = 1000 + pick(100000);
        const std::size_t list = s.find(pick(2) ? "\"ballPos\"" : "\"ballNumb\"");
        const std::size_t open = list == std::string::npos ? list : s.find('[', list);
        if (open == std::string::npos || pick(2)) {
          s.insert(p, std::string(depth, '['));
        } else {
          s.insert(open + 1, std::string(depth, '[') + "1" + std::string(depth, ']') + ",");
        }
        break;
      }
      default: {  // a token where a number or a bracket was
        const std::string token = kTokens[pick(int(std::size(kTokens)))];
        const std::size_t n = std::min<std::size_t>(pick(4), s.size() - std::min(p, s.size()));
        s.replace(std::min(p, s.size()), n, token);
        break;
      }
    }
  }

  std::mt19937 rng_;
  const std::vector<std::string>& corpus_;
};

TEST(LevelFuzz, MutatedShippedLevelsGiveAUsableLevelOrOneClearRefusal) {
  const std::vector<std::string> corpus = shippedFiles("Levels");
  if (corpus.empty()) GTEST_SKIP() << "no shipped level files";
  constexpr int kMutants = 4000;
  Mutator mutator(20261223, corpus);
  int accepted = 0, refused = 0;
  for (int i = 0; i < kMutants; ++i) {
    const std::string text = mutator.mutate(corpus[static_cast<std::size_t>(i) % corpus.size()]);
    testing::LogCapture log;
    const auto level = Level::parse(text, "mutant");
    const auto lines = log.lines();
    if (level) {
      ++accepted;
      // Only a whole JSON text is a level, and the level holds what the text says.
      ASSERT_EQ(text.find('\0'), std::string::npos) << "mutant " << i << " read past a NUL";
      const auto j = nlohmann::json::parse(text, nullptr, false);
      ASSERT_FALSE(j.is_discarded());
      ASSERT_EQ(j["remainingLives"], level->remainingLives);
      ASSERT_EQ(j["totalBalls"], level->totalBalls);
      ASSERT_EQ(j["Time"].get<float>(), level->Time);
      ASSERT_EQ(j["ballPos"], level->ballPos);
      ASSERT_EQ(j["ballNumb"], level->ballNumb);
      // What the rack and the countdown rely on.
      ASSERT_TRUE(lines.empty()) << lines[0];
      ASSERT_GE(level->remainingLives, 0);
      ASSERT_GE(level->tableMeshNumb, 0);
      ASSERT_GE(level->tableNumber, 0);
      ASSERT_GE(level->totalBalls, 0);
      ASSERT_TRUE(std::isfinite(level->Time));
      ASSERT_GE(level->ballPos.size(), static_cast<std::size_t>(level->totalBalls));
      ASSERT_GE(level->ballNumb.size(), static_cast<std::size_t>(level->totalBalls));
      for (std::int32_t n : level->ballNumb) ASSERT_TRUE(n >= 1 && n <= 15) << n;
      for (std::int32_t p : level->ballPos) ASSERT_GE(p, 0);
    } else {
      ++refused;
      ASSERT_EQ(lines.size(), 1u) << "mutant " << i;
      ASSERT_EQ(lines[0].rfind("level 'mutant' ", 0), 0u) << lines[0];
      ASSERT_NE(lines[0].find("no level loaded"), std::string::npos) << lines[0];
      ASSERT_LT(lines[0].size(), 240u) << lines[0].substr(0, 300);
    }
  }
  // Both outcomes are exercised, or the mutations say nothing.
  EXPECT_GT(accepted, kMutants / 50);
  EXPECT_GT(refused, kMutants / 2);
}

TEST(LayoutFuzz, MutatedShippedLayoutsGiveALayoutOrOneClearRefusal) {
  const std::vector<std::string> corpus = shippedFiles("tables");
  if (corpus.empty()) GTEST_SKIP() << "no shipped layout files";
  constexpr int kMutants = 1500;
  Mutator mutator(20270104, corpus);
  int accepted = 0, refused = 0;
  for (int i = 0; i < kMutants; ++i) {
    std::string text = mutator.mutate(corpus[static_cast<std::size_t>(i) % corpus.size()]);
    // Every tenth: a whole layout with bytes after it, behind a NUL or not.
    if (i % 10 == 0)
      text = corpus[static_cast<std::size_t>(i) % corpus.size()] +
             (i % 20 ? std::string("\0garbage", 8) : std::string("garbage"));
    testing::LogCapture log;
    const auto layout = TableLayoutData::parse(text, "mutant");
    const auto lines = log.lines();
    if (layout) {
      ++accepted;
      ASSERT_EQ(text.find('\0'), std::string::npos) << "mutant " << i << " read past a NUL";
      ASSERT_FALSE(nlohmann::json::parse(text, nullptr, false).is_discarded()) << "mutant " << i;
      ASSERT_TRUE(lines.empty()) << lines[0];
      ASSERT_GT(layout->ballRadius, 0.f);
      ASSERT_GT(layout->clothSize.x, 0.f);
      ASSERT_FALSE(layout->pockets.empty());
    } else {
      ++refused;
      ASSERT_EQ(lines.size(), 1u) << "mutant " << i;
      ASSERT_EQ(lines[0].rfind("table layout 'mutant' ", 0), 0u) << lines[0];
      ASSERT_NE(lines[0].find("not loaded"), std::string::npos) << lines[0];
      ASSERT_LT(lines[0].size(), 240u) << lines[0].substr(0, 300);
      if (text.find('\0') != std::string::npos) {
        ASSERT_NE(lines[0].find("NUL"), std::string::npos) << lines[0];
      }
    }
  }
  EXPECT_GT(accepted, kMutants / 50);
  EXPECT_GT(refused, kMutants / 2);
}

}  // namespace
}  // namespace p8
