// The shipped table layouts and level files are playable, and the checker that says so catches
// the faults it is there for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "../log_capture.h"
#include "platform/resources.h"
#include "play/game_content.h"
#include "play/level.h"
#include "play/level_check.h"

namespace p8 {
namespace {

// Runs the content checker in both directions: over the real data directory, where the report must
// stay empty, and over a small table and level built here and spoiled in one way per case, where
// the message for that fault must turn up. A report is flattened to one string, which serves both
// as failure text and as the text searched for the expected phrase. The parser and the loader are
// fed raw JSON instead. The data directory is state shared between tests, so the test that points
// it at a temporary copy sets it back.
std::string joined(const CheckReport& r) {
  std::string s;
  for (const auto& e : r.errors) s += e + "\n";
  return s;
}

TEST(Content, ShippedLayoutsAndLevelsPassTheChecker) {
  Resources::setDataDir(P8_SOURCE_DATA_DIR);
  const CheckReport report = checkContent(content::kTableSpriteCount, content::kMinNumberedLevels);
  EXPECT_TRUE(report.ok()) << joined(report);
  const auto layouts = loadAllLayouts();
  // Ten entries make index 9 valid, and the loop below stops the test at a missing layout before
  // anything dereferences it.
  ASSERT_GE(layouts.size(), 10u);
  for (const auto& t : layouts) ASSERT_TRUE(t.has_value());
  EXPECT_EQ(layouts[9]->name, "Tutorial");
  // The variety the level curve relies on: both sizes, fewer pockets, posts in the field.
  bool small = false, fourPockets = false, obstacles = false, open = false;
  for (const auto& t : layouts) {
    // A flag stays set once one layout shows the feature, so different layouts may supply
    // different features.
    small = small || t->clothSize.x < 11.f;
    fourPockets = fourPockets || t->pockets.size() == 4;
    obstacles = obstacles || !t->obstacles.empty();
    open = open || !t->triangle;
  }
  EXPECT_TRUE(small && fourPockets && obstacles && open);

  // Every layout but the tutorial's is played by some numbered level, so the map has the
  // variety of all of them (a layout no level uses is a fault of the set).
  std::set<int> used;
  // A level that fails to load adds nothing to the set, so a layout used by that level alone shows
  // up below as unplayed.
  const int levels = countLevelFiles();
  for (int n = 1; n <= levels; ++n)
    if (const auto level = Level::load(levelResourceName(false, n)))
      used.insert(level->tableMeshNumb);
  for (int i = 0; i < static_cast<int>(layouts.size()); ++i)
    if (i != 9) {
      EXPECT_EQ(used.count(i), 1u) << "no level plays layout " << i;
    }
}

// A small hand-made table: 6 x 3 cloth, corner pockets, two markers.
TableLayoutData miniTable() {
  // The cloth spans -3 to 3 by -1.5 to 1.5. The cushions start exactly at its edge (1.725 - 0.45 /
  // 2 = 1.5) and stop short of the corners, the long ones at x = 2.4 and the short ones at y =
  // 0.9, which leaves 0.6 on both sides of a corner as the pocket's mouth.
  TableLayoutData t;
  t.clothCenter = {0, 0};
  t.clothSize = {6, 3};
  auto box = [](Vec2 c, Vec2 s) {
    LayoutShape b;
    b.center = c;
    b.size = s;
    return b;
  };
  t.cushions = {box({0, 1.725f}, {4.8f, 0.45f}), box({0, -1.725f}, {4.8f, 0.45f}),
                box({-3.225f, 0}, {0.45f, 1.8f}), box({3.225f, 0}, {0.45f, 1.8f})};
  t.frame = {box({0, 2.1f}, {7.5f, 0.3f}), box({0, -2.1f}, {7.5f, 0.3f}),
             box({-3.6f, 0}, {0.3f, 3.9f}), box({3.6f, 0}, {0.3f, 3.9f})};
  for (LayoutShape c : t.cushions) {
    // c is a copy, so the cushion keeps its size while its trigger reaches 0.03 further on each
    // side.
    c.size = c.size + Vec2(0.06f, 0.06f);
    t.handBumpers.push_back(c);
  }
  for (Vec2 p :
       {Vec2(-2.97f, -1.47f), Vec2(2.97f, -1.47f), Vec2(-2.97f, 1.47f), Vec2(2.97f, 1.47f)})
    t.pockets.push_back({p, 0.33f, "corner"});
  // Rows of five, 0.4 apart, start at (0.5, -0.8); i = 6, for example, lands at (0.9, -0.4).
  for (int i = 0; i < kMinMarkers; ++i)
    t.markers.push_back({0.5f + 0.4f * (i % 5), -0.8f + 0.4f * (i / 5)});
  t.whiteBallPos = {-1.5f, 0};
  return t;
}

LayoutShape speedUp(Vec2 at) {
  LayoutShape s;
  s.kind = LayoutShape::Kind::Circle;
  s.center = at;
  s.radius = 0.2f;
  return s;
}

TEST(Content, LayoutFaultsAreReported) {
  // expect is a phrase from the message the fault must produce, or null when the layout must pass.
  // spoil is a plain function pointer, so its lambdas cannot capture.
  struct Case {
    const char* name;
    void (*spoil)(TableLayoutData&);
    const char* expect;
  };
  const Case cases[] = {
      {"sound", [](TableLayoutData&) {}, nullptr},
      {"marker on a post",
       [](TableLayoutData& t) {
         LayoutShape post;
         post.kind = LayoutShape::Kind::Circle;
         post.center = t.markers[0] + Vec2(0.3f, 0);
         post.radius = 0.2f;
         t.obstacles.push_back(post);
       },
       "overlaps a cushion or obstacle"},
      {"marker off the cloth",
       [](TableLayoutData& t) {
         // The centre is still 0.05 inside the cloth edge at 1.5, so the check has to count the
         // ball's size and not just its centre.
         t.markers[0] = {0, 1.45f};
       },
       "is not on the cloth"},
      {"markers overlap", [](TableLayoutData& t) { t.markers[1] = t.markers[0] + Vec2(0.3f, 0); },
       "overlaps marker"},
      {"marker in a pocket",
       [](TableLayoutData& t) {
         // This is 0.38 from the pocket centre at (2.97, -1.47), outside its radius of 0.33; the
         // overlap comes from the size of the ball on the marker.
         t.markers[2] = {2.7f, -1.2f};
       },
       "overlaps a pocket"},
      {"pocket walled off",
       [](TableLayoutData& t) {
         // The bar is centred in the gap between the ends of the bottom and right cushions, 0.52
         // from the pocket's centre.
         LayoutShape wall;
         wall.center = {2.6f, -1.1f};
         wall.size = {1.2f, 0.1f};
         wall.angle = -45.f;
         t.obstacles.push_back(wall);
       },
       "cannot be reached"},
      {"too few markers", [](TableLayoutData& t) { t.markers.resize(5); }, "a full rack needs"},
      {"no room left of the start spot",
       [](TableLayoutData& t) {
         // Adds markers at x = -2.7, -2.31, -1.92 and -1.53, a row that ends right beside the
         // start spot at -1.5.
         for (float x = -2.7f; x < -1.2f; x += 0.39f) t.markers.push_back({x, 0});
       },
       "free-spot search"},
      {"cushion without trigger", [](TableLayoutData& t) { t.handBumpers.pop_back(); },
       "no hand-placement trigger"},
      {"speed-up in a pocket's mouth",
       [](TableLayoutData& t) {
         // The same distance of 0.52 from the pocket's centre counts as its mouth, so this layout
         // must pass.
         t.speedUps.push_back(speedUp({2.6f, -1.1f}));
       },
       nullptr},
      {"speed-up out in the field",
       [](TableLayoutData& t) {
         t.speedUps.push_back(speedUp({0, 0.8f}));
       },
       "is not in a pocket's mouth"},
      {"speed-up over a marker",
       [](TableLayoutData& t) {
         // The volume's place is a valid mouth, mirrored from the case above. The marker is 0.36
         // away, beyond the volume's radius of 0.2, yet a ball resting there is reached.
         t.markers.push_back({2.3f, 0.9f});
         t.speedUps.push_back(speedUp({2.6f, 1.1f}));
       },
       "reaches marker"},
  };
  for (const Case& c : cases) {
    TableLayoutData t = miniTable();
    c.spoil(t);
    CheckReport r;
    checkLayout(t, "mini", r);
    if (!c.expect) {
      EXPECT_TRUE(r.ok()) << c.name << "\n" << joined(r);
    } else {
      // A spoiled table may break several rules at once, so the case asks for its own message and
      // tolerates others.
      EXPECT_NE(joined(r).find(c.expect), std::string::npos) << c.name << "\n" << joined(r);
    }
  }
}

TEST(Content, LevelFaultsAreReported) {
  // With a single layout and a sprite count of 3 passed to the checker, layout index 1 and sprite
  // index 3 below are the first invalid values.
  const std::vector<std::optional<TableLayoutData>> layouts = {miniTable()};
  auto good = [] {
    Level l;
    l.remainingLives = 3;
    l.Time = 60;
    l.totalBalls = 3;
    // The two lists run in parallel: ball i has number ballNumb[i] and stands on marker
    // ballPos[i].
    l.ballPos = {0, 1, 2};
    l.ballNumb = {1, 8, 2};
    return l;
  };
  struct Case {
    const char* name;
    void (*spoil)(Level&);
    const char* expect;
  };
  const Case cases[] = {
      {"sound", [](Level&) {}, nullptr},
      {"extra entries beyond totalBalls are not read", [](Level& l) { l.ballNumb.push_back(8); },
       nullptr},
      {"no eight ball",
       [](Level& l) {
         l.ballNumb = {1, 2, 3};
       },
       "no ball numbered 8"},
      {"eight ball only past totalBalls",
       [](Level& l) {
         // Both lists are longer than totalBalls, which stays 3, so the 8 in the fourth place does
         // not count.
         l.ballNumb = {1, 2, 3, 8};
         l.ballPos = {0, 1, 2, 3};
       },
       "no ball numbered 8"},
      {"number twice",
       [](Level& l) {
         // An 8 is present, so the repeated number is what has to be reported.
         l.ballNumb = {8, 8, 2};
       },
       "used twice"},
      {"one marker, two balls",
       [](Level& l) {
         l.ballPos = {1, 1, 2};
       },
       "holds two balls"},
      {"marker past the layout", [](Level& l) { l.ballPos[2] = 15; }, "does not exist"},
      {"layout index", [](Level& l) { l.tableMeshNumb = 1; }, "is not a table layout"},
      {"sprite index", [](Level& l) { l.tableNumber = 3; }, "is not a table sprite"},
      {"no lives", [](Level& l) { l.remainingLives = 0; }, "at least one life"},
  };
  for (const Case& c : cases) {
    Level l = good();
    c.spoil(l);
    CheckReport r;
    checkLevel(l, "lvl", layouts, 3, r);
    if (!c.expect) {
      EXPECT_TRUE(r.ok()) << c.name << "\n" << joined(r);
    } else {
      EXPECT_NE(joined(r).find(c.expect), std::string::npos) << c.name << "\n" << joined(r);
    }
  }
}

TEST(Content, LayoutParserRefusesBrokenFiles) {
  EXPECT_FALSE(TableLayoutData::parse("{", "t"));
  EXPECT_FALSE(TableLayoutData::parse(R"({"cloth":{"center":[0,0],"size":[6,3]}})", "t"));
  // The sections absent from the text above are given here, but the cushion has a height of -1.
  EXPECT_FALSE(TableLayoutData::parse(
      R"({"cloth":{"center":[0,0],"size":[6,3]},"cushions":[{"center":[0,0],"size":[1,-1]}],
          "pockets":[],"markers":[],"whiteBallPos":[0,0]})",
      "t"));
  // Triggers, frame, speed-ups and the triangle flag are left out, so the parser must treat them
  // as optional. An obstacle given by a radius instead of a size becomes a circle.
  auto ok = TableLayoutData::parse(
      R"({"cloth":{"center":[0,0],"size":[6,3]},"cushions":[{"center":[0,0],"size":[1,1]}],
          "obstacles":[{"center":[1,1],"radius":0.3}],
          "pockets":[{"center":[3,1.5],"radius":0.3}],"markers":[[1,0]],"whiteBallPos":[-1,0]})",
      "t");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->obstacles[0].kind, LayoutShape::Kind::Circle);
  EXPECT_FALSE(ok->triangle);
}

// One broken layout file costs the game that layout only: the later ones keep their indices,
// the log names the fault, and a layout the checker forbids (a speed-up volume under a ball's
// spot, which flings the resting ball off) is refused by the same rules.
TEST(Content, ABrokenLayoutLosesOnlyItself) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's copy.
  const fs::path data = fs::temp_directory_path() / ("p8_layouts_" + std::to_string(getpid()));
  fs::create_directories(data / "tables");
  for (const auto& e : fs::directory_iterator(fs::path(P8_SOURCE_DATA_DIR) / "tables"))
    fs::copy_file(e.path(), data / "tables" / e.path().filename());
  std::ifstream in(data / "tables" / "layout04.json", std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::string underMarker = good;
  {
    auto j = nlohmann::json::parse(good);
    // The outer braces make a list of one object, whose centre is exactly the first marker's
    // position.
    j["speedUps"] = {{{"center", j["markers"][0]}, {"radius", 0.3}}};
    underMarker = j.dump();
  }
  // The first text needs its explicit length of 9, because a string built from a plain literal
  // would end at the leading NUL.
  const struct {
    const char* name;
    std::string text;
    const char* fault;
  } cases[] = {
      {"NUL and garbage after the JSON", good + std::string("\0\x01garbage", 9), "NUL byte"},
      {"a syntax error", good.substr(0, good.size() / 2), "is not valid JSON (at byte"},
      {"not an object", "[1, 2]", "is not a JSON object"},
      {"speed-up under a marker", underMarker, "reaches marker 0"},
  };
  Resources::setDataDir(data.string());
  // Counted while the copy is intact, as the size to hold when one file is broken.
  const std::size_t count = loadAllLayouts().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // layouts are loaded.
    std::ofstream(data / "tables" / "layout04.json", std::ios::binary | std::ios::trunc) << c.text;
    testing::LogCapture log;
    const auto layouts = loadAllLayouts();
    ASSERT_EQ(layouts.size(), count);
    for (std::size_t i = 0; i < layouts.size(); ++i) EXPECT_EQ(layouts[i].has_value(), i != 4) << i;
    // One fault gives one log line; a second line would mean that another layout suffered too or
    // that the fault was told twice.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("tables/layout04"), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(c.fault), std::string::npos) << log.lines()[0];
  }
  // The directory setting outlives this test, so it must leave the copy before the copy is
  // deleted.
  Resources::setDataDir(P8_SOURCE_DATA_DIR);
  fs::remove_all(data);
}

}  // namespace
}  // namespace p8
