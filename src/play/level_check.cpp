/*
 * Checks table layouts and level files and gathers the faults as text in a CheckReport, so one run
 * can list many of them instead of stopping at the first. checkContent drives the run: it loads
 * the layouts, passes the readable ones to checkLayout, then hands the same list to checkLevel for
 * the tutorial and the numbered levels, whose table and marker indices are looked up in it.
 * checkLayout works by geometry: distances from a ball's centre to the solids, the cue ball's
 * free-spot search, and a flood over a grid of ball positions.
 */
#include "play/level_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <set>

namespace p8 {
namespace {

// Slack for coordinates written with three decimals.
constexpr float kTolerance = 2e-3f;
// Grid step of the reachability search, in world units.
constexpr float kGrid = 0.04f;

std::string fmt(Vec2 p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.3f, %.3f)", p.x, p.y);
  return buf;
}

// The smallest signedDistance from p to a solid: a ball of radius R centred at p fits when the
// result is at least R. With no solids it stays at 1e9, so any position counts as free.
float clearance(const std::vector<LayoutShape>& solids, Vec2 p) {
  float best = 1e9f;
  for (const LayoutShape& s : solids) best = std::min(best, signedDistance(s, p));
  return best;
}

bool insideCloth(const TableLayoutData& t, Vec2 p, float margin) {
  const Vec2 h = t.clothSize * 0.5f;
  return std::fabs(p.x - t.clothCenter.x) <= h.x - margin + kTolerance &&
         std::fabs(p.y - t.clothCenter.y) <= h.y - margin + kTolerance;
}

// Ball-centre positions reachable from the start spot without overlapping a solid. Cells
// whose ball would touch a pocket trigger end the walk there (the ball drops).
struct Reach {
  int nx = 0, ny = 0;
  Vec2 origin;
  std::vector<char> state;  // 0 blocked or unvisited, 1 reached
  bool reached(Vec2 p) const {
    int ix = static_cast<int>(std::lround((p.x - origin.x) / kGrid));
    int iy = static_cast<int>(std::lround((p.y - origin.y) / kGrid));
    // The marker may sit between cells: any reached neighbour within one cell counts.
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        int x = ix + dx, y = iy + dy;
        // The bounds are tested before the index is used: x = -1 would otherwise read the last
        // cell of the row before.
        if (x >= 0 && y >= 0 && x < nx && y < ny && state[y * nx + x]) return true;
      }
    return false;
  }
};

// Breadth-first walk over the grid. pocketReached is sized before the early return, so the caller
// can index it even when the walk does not begin.
Reach flood(const TableLayoutData& t, std::vector<bool>& pocketReached) {
  const auto solids = t.solids();
  const float R = t.ballRadius;
  // The grid runs past the cloth by this much on each side, so a pocket centred on or somewhat
  // beyond the cloth's edge still has cells around it.
  const float ext = t.cushionDepth + 1.0f;
  Reach r;
  r.origin = t.clothCenter - t.clothSize * 0.5f - Vec2(ext, ext);
  // The cast drops the fraction and the + 1 counts the cell at the origin: 7.02 units make 175.5
  // steps, hence 176 cells, numbered 0 to 175.
  r.nx = static_cast<int>((t.clothSize.x + 2 * ext) / kGrid) + 1;
  r.ny = static_cast<int>((t.clothSize.y + 2 * ext) / kGrid) + 1;
  r.state.assign(static_cast<std::size_t>(r.nx * r.ny), 0);
  std::vector<char> seen(r.state.size(), 0);
  pocketReached.assign(t.pockets.size(), false);

  auto cellPos = [&](int x, int y) { return r.origin + Vec2(x * kGrid, y * kGrid); };
  auto free = [&](Vec2 p) { return clearance(solids, p) >= R - kTolerance; };
  std::deque<std::pair<int, int>> queue;
  const int sx = static_cast<int>(std::lround((t.whiteBallPos.x - r.origin.x) / kGrid));
  const int sy = static_cast<int>(std::lround((t.whiteBallPos.y - r.origin.y) / kGrid));
  // The cell nearest the start spot is tested, not the spot itself. If it is off the grid or
  // blocked, nothing is marked, and checkLayout reports each pocket and marker as unreachable.
  if (sx < 0 || sy < 0 || sx >= r.nx || sy >= r.ny || !free(cellPos(sx, sy))) return r;
  queue.emplace_back(sx, sy);
  seen[sy * r.nx + sx] = 1;
  while (!queue.empty()) {
    auto [x, y] = queue.front();
    queue.pop_front();
    const Vec2 p = cellPos(x, y);
    // Set before the pocket test, so a cell where the ball drops still counts as reached although
    // the walk does not go on from it.
    r.state[y * r.nx + x] = 1;
    bool potted = false;
    // There is no break: a cell that touches two pockets marks both.
    for (std::size_t i = 0; i < t.pockets.size(); ++i)
      if ((p - t.pockets[i].center).length() < t.pockets[i].radius + R) {
        pocketReached[i] = true;
        potted = true;
      }
    if (potted) continue;
    const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (auto& d : dirs) {
      int qx = x + d[0], qy = y + d[1];
      if (qx < 0 || qy < 0 || qx >= r.nx || qy >= r.ny) continue;
      char& s = seen[qy * r.nx + qx];
      if (s) continue;
      // Marked before the clearance test, so a cell enters the queue at most once and a blocked
      // one is not measured again from its other neighbours.
      s = 1;
      if (free(cellPos(qx, qy))) queue.emplace_back(qx, qy);
    }
  }
  return r;
}

}  // namespace

// With a marker exactly on the start spot and no other near, p moves four times and stops 0.4 to
// the left, the first distance not below 0.38. The inner break ends only the marker scan; it then
// starts over, because a step away from one marker can bring p close to one already passed.
Vec2 freeSpotWithAllMarkers(const TableLayoutData& t) {
  Vec2 p = t.whiteBallPos;
  // Same rule as the cue-ball placement: restart the scan after every move.
  for (int guard = 0; guard < 10000; ++guard) {
    bool moved = false;
    for (Vec2 m : t.markers)
      if ((m - p).length() < 0.38f) {
        p.x -= 0.1f;
        moved = true;
        break;
      }
    if (!moved) break;
  }
  return p;
}

void checkLayout(const TableLayoutData& t, const std::string& where, CheckReport& report,
                 bool reach) {
  const float R = t.ballRadius;
  const auto solids = t.solids();
  if (t.cushions.empty()) report.error(where, "no cushions");
  if (t.pockets.empty()) report.error(where, "no pockets");
  if (static_cast<int>(t.markers.size()) < kMinMarkers)
    report.error(where, "has " + std::to_string(t.markers.size()) + " markers, a full rack needs " +
                            std::to_string(kMinMarkers));

  // Gives the first reason a ball cannot rest at p, or an empty string when there is none. The
  // slack works both ways: it lets a ball sit 0.002 too close to a solid, but asks for 0.002 more
  // room beside a pocket.
  auto spotProblem = [&](Vec2 p) -> std::string {
    if (!insideCloth(t, p, R)) return "is not on the cloth";
    if (clearance(solids, p) < R - kTolerance) return "overlaps a cushion or obstacle";
    for (const LayoutPocket& pk : t.pockets)
      if ((p - pk.center).length() < pk.radius + R + kTolerance) return "overlaps a pocket";
    return {};
  };
  for (std::size_t i = 0; i < t.markers.size(); ++i) {
    const std::string m = "marker " + std::to_string(i) + " " + fmt(t.markers[i]);
    if (auto why = spotProblem(t.markers[i]); !why.empty()) report.error(where, m + " " + why);
    // j starts after i, so an overlapping pair is reported once, under its lower index. With R =
    // 0.19, centres closer than 0.378 count as overlapping.
    for (std::size_t j = i + 1; j < t.markers.size(); ++j)
      if ((t.markers[i] - t.markers[j]).length() < 2 * R - kTolerance)
        report.error(where, m + " overlaps marker " + std::to_string(j));
    if ((t.markers[i] - t.whiteBallPos).length() < 2 * R - kTolerance)
      report.error(where, m + " overlaps the cue ball's start spot");
  }
  if (auto why = spotProblem(t.whiteBallPos); !why.empty())
    report.error(where, "the cue ball's start spot " + why);

  // The search looks at markers alone, not at cushions or pockets, so the place where it stops has
  // to pass the same test as the other spots.
  const Vec2 spot = freeSpotWithAllMarkers(t);
  if (auto why = spotProblem(spot); !why.empty())
    report.error(where, "with every marker taken the free-spot search ends at " + fmt(spot) +
                            ", which " + why);

  if (reach) {
    std::vector<bool> pocketReached;
    const Reach reached = flood(t, pocketReached);
    for (std::size_t i = 0; i < t.pockets.size(); ++i)
      if (!pocketReached[i])
        report.error(where, "pocket " + std::to_string(i) + " " + fmt(t.pockets[i].center) +
                                " cannot be reached from the cue ball's start spot");
    for (std::size_t i = 0; i < t.markers.size(); ++i)
      if (!reached.reached(t.markers[i]))
        report.error(where, "marker " + std::to_string(i) + " is cut off from the cue ball");
  }

  // Speed-up volumes sit in a pocket's mouth, where a ball about to drop passes, and away from
  // every ball spot, so no resting ball is flung.
  for (std::size_t i = 0; i < t.speedUps.size(); ++i) {
    const LayoutShape& s = t.speedUps[i];
    const std::string v = "speed-up " + std::to_string(i) + " " + fmt(s.center);
    // Radius of a circle around the volume. For a box it is half the diagonal, so 0.6 by 0.8 gives
    // 0.5, whichever way the box is turned.
    const float extent = s.kind == LayoutShape::Kind::Circle ? s.radius : 0.5f * s.size.length();
    bool atPocket = false;
    for (const LayoutPocket& pk : t.pockets)
      if ((s.center - pk.center).length() <= pk.radius + R + extent) atPocket = true;
    if (!atPocket) report.error(where, v + " is not in a pocket's mouth");
    for (std::size_t k = 0; k < t.markers.size(); ++k)
      if (signedDistance(s, t.markers[k]) < R)
        report.error(where, v + " reaches marker " + std::to_string(k));
    if (signedDistance(s, t.whiteBallPos) < R)
      report.error(where, v + " reaches the cue ball's start spot");
  }

  // A trigger belongs to a cushion when their centres match within the slack; size is not
  // compared. The break counts a cushion once even if several triggers share its centre, so
  // covered cannot exceed the number of cushions and the unsigned subtraction below cannot wrap.
  std::size_t covered = 0;
  for (const LayoutShape& s : t.cushions) {
    for (const LayoutShape& h : t.handBumpers)
      if ((h.center - s.center).length() < kTolerance) {
        ++covered;
        break;
      }
  }
  if (covered < t.cushions.size())
    report.error(where, std::to_string(t.cushions.size() - covered) +
                            " cushions have no hand-placement trigger");
}

void checkLevel(const Level& level, const std::string& where,
                const std::vector<std::optional<TableLayoutData>>& layouts, int tableSpriteCount,
                CheckReport& report) {
  if (level.remainingLives < 1) report.error(where, "needs at least one life");
  if (level.totalBalls < 1) report.error(where, "needs at least one object ball");
  if (level.totalBalls > 15) report.error(where, "has more than 15 object balls");
  if (level.tableNumber < 0 || level.tableNumber >= tableSpriteCount)
    report.error(where, "tableNumber " + std::to_string(level.tableNumber) +
                            " is not a table sprite (0.." + std::to_string(tableSpriteCount - 1) +
                            ")");
  // Stays null when the index is out of range or the layout could not be read; the marker-range
  // test is then skipped while the other rules still run.
  const TableLayoutData* layout = nullptr;
  if (level.tableMeshNumb < 0 || level.tableMeshNumb >= static_cast<int>(layouts.size()))
    report.error(where, "tableMeshNumb " + std::to_string(level.tableMeshNumb) +
                            " is not a table layout (0.." + std::to_string(layouts.size() - 1) +
                            ")");
  else if (const auto& l = layouts[static_cast<std::size_t>(level.tableMeshNumb)])
    layout = &*l;
  else
    report.error(where, "table layout " + std::to_string(level.tableMeshNumb) +
                            " cannot be read (see the log line above)");

  // A negative totalBalls becomes 0 here; cast directly to an unsigned size it would turn into a
  // huge count.
  const auto n = static_cast<std::size_t>(std::max(0, level.totalBalls));
  if (level.ballPos.size() < n || level.ballNumb.size() < n) {
    report.error(where, "fewer ballPos or ballNumb entries than totalBalls");
    // The loop below indexes both lists up to n, so it must not run when either is shorter.
    return;
  }
  std::set<int> numbers, spots;
  bool eight = false;
  // Entries past totalBalls are ignored. With totalBalls 3 and ballNumb 1, 2, 3, 8 the eight is
  // not in play, and the level is reported as one that cannot be won.
  for (std::size_t i = 0; i < n; ++i) {
    const int num = level.ballNumb[i];
    if (num < 1 || num > 15)
      report.error(where, "ball number " + std::to_string(num) + " outside 1..15");
    if (!numbers.insert(num).second)
      report.error(where, "ball number " + std::to_string(num) + " used twice");
    eight = eight || num == 8;
    const int pos = level.ballPos[i];
    if (!spots.insert(pos).second)
      report.error(where, "marker " + std::to_string(pos) + " holds two balls");
    if (layout && (pos < 0 || pos >= static_cast<int>(layout->markers.size())))
      report.error(where, "marker " + std::to_string(pos) + " does not exist on layout " +
                              std::to_string(level.tableMeshNumb) + " (" +
                              std::to_string(layout->markers.size()) + " markers)");
  }
  if (!eight) report.error(where, "no ball numbered 8 among the balls in play: it cannot be won");
}

CheckReport checkContent(int tableSpriteCount, int minLevels) {
  CheckReport report;
  // Every rule is reported here, so the layouts are read without the game's refusal.
  const auto layouts = loadAllLayouts(/*refuseUnplayable=*/false);
  if (layouts.size() < 10)
    report.error("tables", "found " + std::to_string(layouts.size()) +
                               " layouts; the tutorial needs index 9");
  // An unreadable layout keeps its empty place in the list, so i remains the number that levels
  // give in tableMeshNumb.
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    const std::string name = TableLayoutData::resourceName(static_cast<int>(i));
    if (layouts[i])
      checkLayout(*layouts[i], name, report);
    else
      report.error(name, "cannot be read (see the log line above)");
  }
  report.notes.push_back(std::to_string(layouts.size()) + " table layouts");

  auto one = [&](const std::string& name) {
    auto level = Level::load(name);
    if (!level) {
      report.error(name, "missing or malformed (see the log line above)");
      return;
    }
    checkLevel(*level, name, layouts, tableSpriteCount, report);
  };
  one("Levels/Tutorial");
  // The count ends at the first gap: with Level1, Level2 and Level4 present it is 2, and Level4 is
  // not checked.
  const int count = countLevelFiles();
  for (int n = 1; n <= count; ++n) one(levelResourceName(false, n));
  if (count < minLevels)
    report.error("Levels", "found " + std::to_string(count) +
                               " numbered levels, expected at least " + std::to_string(minLevels));
  report.notes.push_back(std::to_string(count) + " numbered levels and the tutorial");
  return report;
}

}  // namespace p8
