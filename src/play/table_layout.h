// A table layout as the game scene builds it: the cushions, pockets, field obstacles, ball
// markers and start spot of one table, read from data/tables/layoutNN.json. The game scene
// builds its tables from these and the level checker validates them; the format is in
// docs/tables.md. (The physics module reads the same files into its own TableLayout.)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace p8 {

// A solid or trigger shape in the table plane: a box (centre, full size, turn about z in
// degrees) or a circle (a sphere collider of that radius).
struct LayoutShape {
  enum class Kind { Box, Circle };
  Kind kind = Kind::Box;
  Vec2 center;
  Vec2 size;         // boxes: full width and height
  float radius = 0;  // circles
  float angle = 0;   // boxes: degrees about +z
};

struct LayoutPocket {
  Vec2 center;
  float radius = 0;  // of the trigger sphere; a ball is potted when it overlaps it
  std::string kind;  // "corner" or "side": only the look differs
};

struct LayoutTriangle {
  Vec2 center;
  float angle = 0;  // degrees; 180 points the apex towards -x
  float side = 0;   // outer side length
};

struct TableLayoutData {
  std::string name;
  std::string description;
  float ballRadius = 0.19f;
  Vec2 clothCenter;
  Vec2 clothSize;
  float cushionDepth = 0.45f;
  std::vector<LayoutShape> cushions;     // solid, tagged "bumper"
  std::vector<LayoutShape> frame;        // solid backs of the pocket cavities
  std::vector<LayoutShape> obstacles;    // solid posts and bars in the field, tagged "bumper"
  std::vector<LayoutShape> handBumpers;  // triggers tagged "bumper" for the cue ball in hand
  std::vector<LayoutPocket> pockets;     // triggers tagged "Pot"
  std::vector<Vec2> markers;             // ball spots, in the order levels index them
  Vec2 whiteBallPos;                     // the object tagged "WhiteBallPos"
  Vec2 trayLanding;                      // landing point in the potted-ball tray (tray-local)
  std::optional<LayoutTriangle> triangle;

  // The solids a ball collides with: cushions, frame and obstacles.
  std::vector<LayoutShape> solids() const;

  // Reads a layout from JSON text; `source` names it in the log. Nothing on any error.
  static std::optional<TableLayoutData> parse(std::string_view json, std::string_view source);
  // Loads resource "tables/layoutNN" (NN two digits); nothing (logged) when missing or bad.
  static std::optional<TableLayoutData> load(int index);
  static std::string resourceName(int index);
};

// Every layout from index 0 up to the first missing file. A present but malformed file stops
// the list too (logged), so indices never shift.
std::vector<TableLayoutData> loadAllLayouts();

// Distance from point p to the shape's outline, negative inside.
float signedDistance(const LayoutShape& s, Vec2 p);

}  // namespace p8
