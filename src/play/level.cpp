/*
 * Turns level JSON into a Level whose ball lists cover at least totalBalls entries, or into
 * nothing plus a log line. Level::load fetches the text and hands it to Level::parse, which pulls
 * the fields through a Reader and then compares list lengths with totalBalls. The Reader's error
 * text is the shared state: once it is set, later reads give defaults, so parse can read all
 * fields before testing it. The remaining functions build resource names and count the numbered
 * files.
 */
#include "play/level.h"

#include <SDL.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/json_text.h"
#include "platform/resources.h"
#include "play/global_variable.h"
#include "shell/stored_keys.h"

namespace p8 {
namespace {

using nlohmann::json;

// A level is one object holding lists of numbers; the slack is for members we ignore. Deeper
// files are refused before any tree is built.
constexpr int kMaxDepth = 8;

// Ball numbers select textures 1..15; anything else would index past the texture list.
constexpr std::int32_t kLowestBall = 1;
constexpr std::int32_t kHighestBall = 15;

// Collects the first problem found, so the log says exactly what is wrong with the file.
class Reader {
 public:
  // Keeps a reference, so the JSON tree must outlive the Reader; parse holds it in `parsed` until
  // it returns.
  explicit Reader(const json& root) : root_(root) {}
  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }

  // Returns null both for a missing name and after an earlier failure, so callers fall back to
  // zero, false or an empty list.
  const json* field(const char* name) {
    if (!ok()) return nullptr;
    auto it = root_.find(name);
    if (it == root_.end()) {
      error_ = std::string("field \"") + name + "\" is missing";
      return nullptr;
    }
    return &*it;
  }

  static bool asInt32(const json& v, std::int32_t* out) {
    // JSON true, 2.5 and "3" are not integers; 2.0 is written by no tool we use, so is refused.
    if (v.is_number_unsigned()) {
      // Large unsigned values have to be caught before the signed read below: 18446744073709551615
      // taken as int64 would become -1 and look like a valid number.
      if (v.get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max()) return false;
    } else if (v.is_number_integer()) {
      const auto n = v.get<std::int64_t>();
      if (n < std::numeric_limits<std::int32_t>::min() ||
          n > std::numeric_limits<std::int32_t>::max()) {
        return false;
      }
    } else {
      return false;
    }
    *out = static_cast<std::int32_t>(v.get<std::int64_t>());
    return true;
  }

  std::int32_t count(const char* name) {
    std::int32_t n = 0;
    if (const json* v = field(name)) {
      if (!asInt32(*v, &n)) {
        fail(name, "must be a 32-bit integer");
      } else if (n < 0) {
        fail(name, "must not be negative");
      }
    }
    return n;
  }

  float seconds(const char* name) {
    float s = 0.f;
    if (const json* v = field(name)) {
      if (!v->is_number()) {
        fail(name, "must be a number");
      } else {
        // The finite test follows the narrowing to float because 1e39 is a finite double but
        // exceeds the float range.
        s = v->get<float>();
        // A time of zero or less is allowed: such a level has no countdown.
        if (!std::isfinite(s)) fail(name, "must be a finite number");
      }
    }
    return s;
  }

  bool flag(const char* name) {
    const json* v = field(name);
    if (v && !v->is_boolean()) fail(name, "must be true or false");
    return v && v->is_boolean() && v->get<bool>();
  }

  std::vector<std::int32_t> ints(const char* name, std::int32_t lo, std::int32_t hi) {
    std::vector<std::int32_t> out;
    const json* v = field(name);
    if (!v) return out;
    if (!v->is_array()) {
      fail(name, "must be an array of integers");
      return out;
    }
    for (const json& e : *v) {
      std::int32_t n = 0;
      if (!asInt32(e, &n)) {
        fail(name, "must hold only 32-bit integers, found " + jsonExcerpt(e));
        // A bad entry discards the whole list, and the recorded error keeps parse from taking the
        // empty result for a real one.
        return {};
      }
      if (n < lo || n > hi) {
        fail(name, "entry " + std::to_string(n) + " is outside " + std::to_string(lo) + ".." +
                       std::to_string(hi));
        return {};
      }
      out.push_back(n);
    }
    return out;
  }

  void fail(const char* name, const std::string& what) {
    if (ok()) error_ = std::string("field \"") + name + "\" " + what;
  }

 private:
  const json& root_;
  std::string error_;
};

}  // namespace

std::optional<Level> Level::parse(std::string_view text, std::string_view source) {
  // A string_view need not end in a zero byte, which the %s in the log calls requires.
  const std::string where(source);
  std::string why;
  const std::optional<json> parsed = parseJsonText(text, kMaxDepth, &why);
  if (!parsed) {
    SDL_Log("level '%s' %s; no level loaded", where.c_str(), why.c_str());
    return std::nullopt;
  }
  const json& root = *parsed;
  if (!root.is_object()) {
    SDL_Log("level '%s' is not a JSON object; no level loaded", where.c_str());
    return std::nullopt;
  }

  Reader r(root);
  Level level;
  level.remainingLives = r.count("remainingLives");
  level.tableMeshNumb = r.count("tableMeshNumb");
  level.tableNumber = r.count("tableNumber");
  level.Time = r.seconds("Time");
  level.totalBalls = r.count("totalBalls");
  level.hasTriangle = r.flag("hasTriangle");
  // The upper bound stays open here because the number of markers depends on the table layout;
  // checkLevel compares the indices with it.
  level.ballPos = r.ints("ballPos", 0, std::numeric_limits<std::int32_t>::max());
  level.ballNumb = r.ints("ballNumb", kLowestBall, kHighestBall);
  // The lengths are compared once the fields have been read without error, when totalBalls is
  // known to be non-negative and the cast cannot wrap. With totalBalls 3, a ballPos of two entries
  // is refused, while a fourth entry is accepted and kept.
  if (r.ok()) {
    // The rack reads entries 0 .. totalBalls-1 of both lists.
    const auto need = static_cast<std::size_t>(level.totalBalls);
    if (level.ballPos.size() < need) {
      r.fail("ballPos", "has " + std::to_string(level.ballPos.size()) + " entries, totalBalls is " +
                            std::to_string(need));
    } else if (level.ballNumb.size() < need) {
      r.fail("ballNumb", "has " + std::to_string(level.ballNumb.size()) +
                             " entries, totalBalls is " + std::to_string(need));
    }
  }
  if (!r.ok()) {
    SDL_Log("level '%s' is malformed: %s; no level loaded", where.c_str(), r.error().c_str());
    return std::nullopt;
  }
  return level;
}

std::optional<Level> Level::load(std::string_view resourceName) {
  const std::optional<std::string> text = Resources::loadText(resourceName);
  if (!text) {
    SDL_Log("level '%s' could not be read; no level loaded", std::string(resourceName).c_str());
    return std::nullopt;
  }
  return parse(*text, resourceName);
}

std::string levelResourceName(bool firstRun, int levelNumber) {
  if (firstRun) return "Levels/Tutorial";
  return "Levels/Level" + std::to_string(levelNumber);
}

int countLevelFiles() {
  // With Level1, Level2 and Level4 present, the probes for 1 and 2 succeed, 3 fails and the result
  // is 2, so Level4 is not counted.
  int n = 0;
  while (Resources::exists(levelResourceName(false, n + 1) + ".json")) ++n;
  return n;
}

std::string currentLevelResourceName() {
  return levelResourceName(stored::isFirstRun(), GlobalVariable::gameLevel);
}

}  // namespace p8
