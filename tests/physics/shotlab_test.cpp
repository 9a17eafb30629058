// The shot lab's JSON: the examples in data/shots run and report in their units; malformed
// shots are refused with a reason.
#include <gtest/gtest.h>

#include <cmath>

#include "shots.h"

namespace p8 {
namespace {

// Throws instead of using ASSERT_*, which needs a function returning void; gtest reports the
// exception as a failure of the calling test.
nlohmann::json runExample(const std::string& name) {
  auto j = Resources::loadJson("shots/" + name);
  if (!j) throw std::runtime_error("missing example " + name);
  std::string error;
  // The directory is passed along because a shot may name its table by a path relative to its own
  // file.
  auto shotSpec = parseShot(*j, Resources::dataDir() + "/shots", &error);
  // The order matters: readShotTable works on the spec that parseShot returned, and the short
  // circuit keeps an empty optional from being dereferenced.
  if (!shotSpec || !readShotTable(*shotSpec, &error)) throw std::runtime_error(name + ": " + error);
  return shotResultToJson(runShot(*shotSpec), *shotSpec);
}

// The 45° stun cut, in metres: the object ball leaves at 45° (0.5°), the cue ball 88.57° away,
// speeds in m/s, one ball-ball event.
TEST(ShotLab, CutExampleReportsInMetres) {
  nlohmann::json r = runExample("cut_45");
  EXPECT_EQ(r["units"], "si");
  const auto& cue = r["balls"][0];
  const auto& object = r["balls"][1];
  EXPECT_NEAR(object["after_first_contact"]["direction_deg"].get<double>(), 45.0, 0.5);
  // With restitution 0.95 the cue ball keeps (1 - 0.95) / 2 = 0.025 of its speed along the line of
  // centres and all of its speed across it. At 45° the two parts start equal, so it leaves at
  // atan(1 / 0.025) = 88.57° from that line, which is the object ball's direction.
  EXPECT_NEAR(object["after_first_contact"]["direction_deg"].get<double>() -
                  cue["after_first_contact"]["direction_deg"].get<double>(),
              88.57, 0.05);
  // 2 m/s less 0.26 s of sliding friction, times cos 45°.
  const double atContact = 2.0 - 0.2 * 9.81 * r["events"][0]["time"].get<double>();
  // The object ball takes (1 + 0.95) / 2 = 0.975 of the cue ball's speed along the line of
  // centres. For contact at 0.26 s that is about 1.49 * 0.707 * 0.975 = 1.03 m/s.
  EXPECT_NEAR(object["after_first_contact"]["speed"].get<double>(),
              atContact * std::cos(45 * kDeg2Rad) * (1 + 0.95) / 2, 0.01);
  ASSERT_EQ(r["events"].size(), 1u);
  EXPECT_EQ(r["events"][0]["type"], "ball");
  EXPECT_TRUE(cue["first_roll_time"].is_number());
  EXPECT_LT(std::hypot(cue["final_pos"][0].get<double>(), cue["final_pos"][1].get<double>()), 10.0);
}

// The break example loads its table from a path relative to the shot and plays to rest.
TEST(ShotLab, BreakExampleUsesItsTable) {
  nlohmann::json r = runExample("break");
  int cushions = 0, pockets = 0;
  for (auto& e : r["events"]) {
    // Each comparison is a bool that adds 0 or 1 to its count.
    cushions += e["type"] == "cushion";
    pockets += e["type"] == "pocket";
  }
  EXPECT_GT(cushions, 5);
  EXPECT_TRUE(r["escaped"].empty());
  EXPECT_LT(r["simulated_time"].get<double>(), 30.0);
  EXPECT_GT(r["substeps"].get<int>(), 0);
  int potted = 0;
  // A ball that was not potted has a null pocket. Counting the others gives a second tally, taken
  // from the balls and not from the events, and the two must agree: one pocket event for each
  // potted ball.
  for (auto& b : r["balls"]) potted += !b["pocket"].is_null();
  EXPECT_EQ(potted, pockets);
}

TEST(ShotLab, MalformedShotsAreRefusedWithAReason) {
  // The members of a valid shot without the outer braces, so that a case can put one bad member in
  // front of them and close the object itself.
  const std::string ok =
      R"("balls": [{"id": "cue", "pos": [0, 0]}], "strike": {"velocity": [1, 0]}, "max_time": 2)";
  struct Case {
    std::string json, reason;
  };
  const Case cases[] = {
      {"[]", "JSON object"},
      {R"({"units": "furlongs", )" + ok + "}", "units"},
      {R"({"strike": {"velocity": [1, 0]}, "max_time": 2})", "balls"},
      {R"({"balls": [{"pos": [0, 0]}], "strike": {"velocity": [1, 0]}, "max_time": 2})", "id"},
      {R"({"balls": [{"id": "a", "pos": [0]}], "strike": {"velocity": [1, 0]}, "max_time": 2})",
       "pos"},
      {R"({"balls": [{"id": "a", "pos": [0, 0]}, {"id": "a", "pos": [1, 0]}], "strike": {"velocity": [1, 0]}, "max_time": 2})",
       "two balls"},
      {R"({"balls": [{"id": "a", "pos": [0, 0]}], "strike": {"kick": 1}, "max_time": 2})",
       "velocity"},
      {R"({"balls": [{"id": "a", "pos": [0, 0]}], "strike": {"velocity": [1, 0]}})", "max_time"},
      {R"({"balls": [{"id": "a", "pos": [0, 0]}], "strike": {"velocity": [1, 0]}, "max_time": -1})",
       "max_time"},
      {R"({"table": "no/such/table.json", )" + ok + "}", "cannot be read"},
      {R"({"physics": {"sliding_friction": "lots"}, )" + ok + "}", "sliding_friction"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto shot = parseShot(nlohmann::json::parse(c.json), ".", &error);
    // A refusal may come from either stage, and both write to the same error string. The table is
    // read only if the shot parsed.
    EXPECT_FALSE(shot && readShotTable(*shot, &error)) << c.json;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << " -> " << error;
  }
  std::string error;
  // Shows that the shared members are accepted on their own, so the refusals of the cases built on
  // them come from the member added in front.
  EXPECT_TRUE(parseShot(nlohmann::json::parse("{" + ok + "}"), ".", &error)) << error;
}

TEST(ShotLab, MalformedLayoutsAreRefusedWithAReason) {
  // Each pair is a layout text and a fragment its error must contain.
  const char* cases[][2] = {
      {R"({"cushions": [{"center": [0, 0], "size": [1, -1]}]})", "size must be > 0"},
      {R"({"pockets": [{"center": [0, 0]}]})", "radius"},
      {R"({"obstacles": [{"shape": "star", "center": [0, 0]}]})", "shape must be"},
      {R"({"cloth": {"center": [0, 0]}})", "size"},
      {R"({"units": "furlongs"})", "units"},
  };
  for (auto& c : cases) {
    std::string error;
    // ShotLab use lets a layout leave out its cloth, yet a cloth that is given must still be
    // complete, as the case with only a center shows.
    EXPECT_FALSE(TableLayoutData::parse(c[0], "case", LayoutUse::ShotLab, &error)) << c[0];
    EXPECT_NE(error.find(c[1]), std::string::npos) << error;
  }
}

// A bare shot-lab layout in metres: lengths become world units, unnamed shapes are called by
// their list and place, and the game refuses such a layout for want of a cloth and markers.
TEST(ShotLab, ShotLabLayoutsMayBeBareAndInMetres) {
  const char* bare = R"({"units": "si", "cushions": [{"center": [1, 0], "size": [0.05, 1]},
      {"name": "post", "shape": "circle", "center": [0, 1], "radius": 0.1}],
      "pockets": [{"center": [0, 0], "radius": 0.05}]})";
  std::string error;
  auto layout = TableLayoutData::parse(bare, "bare", LayoutUse::ShotLab, &error);
  ASSERT_TRUE(layout) << error;
  const TableLayout t = physicsLayout(*layout);
  EXPECT_FALSE(t.hasCloth);
  // The two entries of the "cushions" list part ways by shape: the box stays a cushion and the
  // circle becomes a post.
  ASSERT_EQ(t.cushions.size(), 1u);
  // The center was given as 1 metre, so in world units it equals the scale factor itself.
  EXPECT_NEAR(t.cushions[0].center.x, kWorldPerMetre, 1e-4);
  // The layout gives no ball radius, so the standard one applies.
  EXPECT_NEAR(t.ballRadius, kBallRadius, 1e-6);
  // Places count from 0 within the shape's own list, so the first unnamed pocket is likewise
  // "pocket 0".
  EXPECT_EQ(t.cushions[0].name, "cushion 0");
  ASSERT_EQ(t.posts.size(), 1u);
  EXPECT_EQ(t.posts[0].name, "post");
  EXPECT_NEAR(t.posts[0].radius, 0.1 * kWorldPerMetre, 1e-4);
  EXPECT_EQ(t.pockets.at(0).name, "pocket 0");
  // The same text is parsed again with only the use changed, so the refusal comes from what the
  // game demands and not from the layout's syntax.
  EXPECT_FALSE(TableLayoutData::parse(bare, "bare", LayoutUse::Game, &error));
  EXPECT_NE(error.find("cloth"), std::string::npos) << error;
}

}  // namespace
}  // namespace p8
