// A table layout: the cushions, pockets, field obstacles, ball markers and start spot of one
// table, read from data/tables/layoutNN.json. This is the one reader of layout files: the
// game scene and the showcase build their tables from it, the level checker validates it, and
// the shot lab and the physics tests hand its physics part (physicsLayout) to the shot runner.
// The format is in docs/tables.md.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/physics_shot.h"

namespace p8 {

// A solid or trigger shape in the table plane: a box (centre, full size, turn about z in
// degrees) or a circle (a sphere collider of that radius).
struct LayoutShape {
  enum class Kind { Box, Circle };
  Kind kind = Kind::Box;
  Vec2 center;
  Vec2 size;           // boxes: full width and height
  float radius = 0;    // circles
  float angle = 0;     // boxes: degrees about +z
  std::string name{};  // optional; the shot lab's events name the shape by it
};

struct LayoutPocket {
  Vec2 center;
  float radius = 0;    // of the trigger sphere; a ball is potted when it overlaps it
  std::string kind;    // "corner" or "side": only the look differs
  std::string name{};  // optional, as for shapes
};

// What a layout is read for. The game needs every field the scene builds from; a layout made
// for the shot lab may leave out the cloth, the cushions, the pockets, the markers and the
// start spot (an open cloth, a bare table).
enum class LayoutUse { Game, ShotLab };

struct LayoutTriangle {
  Vec2 center;
  float angle = 0;  // degrees; 180 points the apex towards -x
  float side = 0;   // outer side length
};

struct TableLayoutData {
  std::string name;
  std::string description;
  float ballRadius = 0.19f;
  bool hasCloth = true;  // only a shot-lab layout may have none: then no ball escapes
  Vec2 clothCenter;
  Vec2 clothSize;
  float cushionDepth = 0.45f;
  std::vector<LayoutShape> cushions;     // solid, tagged "bumper"
  std::vector<LayoutShape> frame;        // solid backs of the pocket cavities
  std::vector<LayoutShape> obstacles;    // solid posts and bars in the field, tagged "bumper"
  std::vector<LayoutShape> handBumpers;  // triggers tagged "bumper" for the cue ball in hand
  std::vector<LayoutPocket> pockets;     // triggers tagged "Pot"
  std::vector<LayoutShape> speedUps;     // triggers in pocket mouths: a burst for a ball going in
  std::vector<Vec2> markers;             // ball spots, in the order levels index them
  Vec2 whiteBallPos;                     // the object tagged "WhiteBallPos"
  Vec2 trayLanding;                      // landing point in the potted-ball tray (tray-local)
  std::optional<LayoutTriangle> triangle;

  // The solids a ball collides with: cushions, frame and obstacles.
  std::vector<LayoutShape> solids() const;

  // Reads a layout from JSON text; `source` names it in the message. Nothing on any error:
  // the reason goes to `error` when given, else to the log. "units": "si" at the top means
  // every length is in metres; they are turned into world units.
  static std::optional<TableLayoutData> parse(std::string_view json, std::string_view source,
                                              LayoutUse use = LayoutUse::Game,
                                              std::string* error = nullptr);
  // Loads resource "tables/layoutNN" (NN two digits); nothing (logged) when missing or bad.
  static std::optional<TableLayoutData> load(int index);
  // Reads a layout file by path (the shot lab's "table"); nothing with `error` set on failure.
  static std::optional<TableLayoutData> loadFile(const std::string& path, LayoutUse use,
                                                 std::string* error);
  static std::string resourceName(int index);
};

// Every layout from index 0 up to the first missing file, by index. A file that cannot be read,
// or (with `refuseUnplayable`) one the layout checker refuses, such as a speed-up volume under
// a ball's spot, is an empty entry, logged with its fault: only the levels on it are lost, and
// the indices of the later layouts stay.
std::vector<std::optional<TableLayoutData>> loadAllLayouts(bool refuseUnplayable = true);

// The parts of a layout the physics uses, for the shot runner: cushions, frame and box
// obstacles as solid boxes, round obstacles as posts, and the pockets. Shapes without a name
// are called by their list and place in it ("cushion 0", "frame 2", "obstacle 1", "pocket 3").
TableLayout physicsLayout(const TableLayoutData& layout);

// Reads the layout file a shot names (ShotSpec::tableFile) into shot.table; true when there
// is none. On failure `error` says which file and why.
bool readShotTable(ShotSpec& shot, std::string* error);

// Distance from point p to the shape's outline, negative inside.
float signedDistance(const LayoutShape& s, Vec2 p);

}  // namespace p8
