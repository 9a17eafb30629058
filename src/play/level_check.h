// Validation of the game's content: every table layout is playable (markers clear of the
// cushions and of each other, every pocket reachable, room for the cue ball's free-spot search)
// and every level file fits the rules of the level format and the layouts it names. Used by the
// levelcheck tool and by the content test.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "play/level.h"
#include "play/table_layout.h"

namespace p8 {

struct CheckReport {
  std::vector<std::string> errors;
  std::vector<std::string> notes;  // facts worth printing, not faults
  bool ok() const { return errors.empty(); }
  void error(std::string where, std::string what) {
    errors.push_back(std::move(where) + ": " + std::move(what));
  }
};

// The smallest number of markers a layout carries: a full rack.
inline constexpr int kMinMarkers = 15;

// `reach` adds the flood that proves every pocket and marker reachable (the slow part, left out
// when the game checks a layout at each scene start).
void checkLayout(const TableLayoutData& layout, const std::string& where, CheckReport& report,
                 bool reach = true);

// Rules for one level: counts, ball numbers 1..15 unique with an eight ball among the balls in
// play, marker and table indices valid, lives and balls at least 1, balls on distinct markers.
// An empty entry of `layouts` is a layout that could not be read.
void checkLevel(const Level& level, const std::string& where,
                const std::vector<std::optional<TableLayoutData>>& layouts, int tableSpriteCount,
                CheckReport& report);

// The whole data folder: every layout, "Levels/Tutorial" and "Levels/Level1" … up to the last
// consecutive file; `minLevels` numbered levels must exist.
CheckReport checkContent(int tableSpriteCount, int minLevels);

// Where the cue ball ends when the start spot is searched free with a ball on every marker
// (the free-spot search walks left in steps of 0.1 until no ball is within 0.38).
Vec2 freeSpotWithAllMarkers(const TableLayoutData& layout);

}  // namespace p8
