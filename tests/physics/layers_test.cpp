// The layer matrix: the project's rules as data/physics_layers.json states them, and what the
// reader does with files that are not right.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/physics_config.h"

namespace p8 {
namespace {

// Bit n stands for layer n, so {0, 8} gives 1 + 256 = 257. The shift is unsigned so that layer 31
// fits, and an index outside 0..31 would be an undefined shift. Order and repeats do not matter,
// since the bits are ORed.
std::uint32_t bits(std::initializer_list<int> layers) {
  std::uint32_t m = 0;
  for (int l : layers) m |= 1u << l;
  return m;
}

// The named layers' rows (docs/physics.md has the reasons), restricted to the named layers.
TEST(Layers, ProjectMatrixHasTheDocumentedRows) {
  const LayerMatrix m = LayerMatrix::project();
  // Masking both sides of the checks below to these layers keeps the rows independent of how
  // unnamed layers are set to collide.
  const std::uint32_t named = bits({0, 8, 9, 10, 11, 12, 13, 14, 16});
  EXPECT_EQ(m.mask(0) & named, bits({0, 8, 10, 11}));
  EXPECT_EQ(m.mask(8) & named, bits({0, 8, 9, 10}));
  EXPECT_EQ(m.mask(9) & named, bits({8, 10}));
  EXPECT_EQ(m.mask(10) & named, bits({0, 8, 9, 10}));
  EXPECT_EQ(m.mask(11) & named, bits({0}));
  EXPECT_EQ(m.mask(12) & named, bits({16}));
  EXPECT_EQ(m.mask(13) & named, bits({13, 14}));
  EXPECT_EQ(m.mask(14) & named, bits({13}));
  EXPECT_EQ(m.mask(16) & named, bits({12}));
  // Symmetry is checked over all 32 layers, with no mask, so it also covers the rows not spelled
  // out above.
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b) EXPECT_EQ(m.collides(a, b), m.collides(b, a)) << a << "," << b;
  EXPECT_EQ(m.find("CueBall"), kLayerCueBall);
  EXPECT_EQ(m.find("Pocket"), kLayerPocket);
  EXPECT_EQ(m.find("ObjectBall"), kLayerObjectBall);
  EXPECT_EQ(m.find("CueBallAimed"), kLayerCueBallAimed);
  EXPECT_EQ(m.find("HandGuard"), kLayerHandGuard);
  EXPECT_EQ(m.find("PottedBall"), kLayerPottedBall);
  EXPECT_EQ(m.find("Tray"), kLayerTray);
  EXPECT_EQ(m.find("CueBallInHand"), kLayerCueBallInHand);
  // A layer's number written as text is accepted as well as a name; a name that matches nothing
  // gives -1.
  EXPECT_EQ(m.find("16"), 16);
  EXPECT_EQ(m.find("Nowhere"), -1);
}

TEST(Layers, MalformedFilesAreRefusedWithAReason) {
  struct Case {
    const char* json;
    // A fragment looked for anywhere in the error, so the wording around it may change.
    const char* reason;
  };
  const Case cases[] = {
      {R"([1, 2])", "not a JSON object"},
      {R"({"names": {"40": "Far"}})", "not 0..31"},
      {R"({"rules": [{"layer": "Ghost", "collidesWith": []}]})", "unknown layer 'Ghost'"},
      {R"({"names": {"3": "A", "4": "B"},
           "rules": [{"layer": "A", "collidesWith": ["B"]}, {"layer": "B", "collidesWith": []}]})",
       "disagree"},
      {R"({"names": {"3": "A"}, "rules": [{"layer": "A", "collidesWith": ["A"]},
                                          {"layer": "A", "collidesWith": []}]})",
       "two rules"},
      {R"({"rules": [{"layer": 3}]})", "needs"},
  };
  // Each text must itself be valid JSON: the parse throws on bad syntax, and the test would then
  // fail before fromJson is reached.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LayerMatrix::fromJson(nlohmann::json::parse(c.json), &error)) << c.json;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::string error;
  // The wildcard takes in layers that have neither a name nor a rule, such as 30 here.
  auto m = LayerMatrix::fromJson(
      nlohmann::json::parse(R"({"rules": [{"layer": 5, "collidesWith": ["*"]}]})"), &error);
  ASSERT_TRUE(m) << error;
  EXPECT_TRUE(m->collides(5, 30));
}

}  // namespace
}  // namespace p8
