// Builds the scene objects of a table layout (docs/tables.md): the marker container (first
// child), the start spot tagged "WhiteBallPos", cushions and posts tagged "bumper", pocket
// triggers tagged "Pot", the hand-placement triggers, and the drawing of rails, cushions,
// pockets and sights. Also the layout's pocket set and rack triangle, which live beside it.
#pragma once

#include <memory>

#include "platform/object.h"
#include "platform/render.h"
#include "play/table_layout.h"

namespace p8 {

class SpriteDrawer;

// Depths of the table: balls in play have their centres on the ball plane; the cloth lies one
// radius behind it (+z is into the table).
inline constexpr float kBallPlaneZ = 0.f;
inline constexpr float kClothZ = kBallPlaneZ + 0.19f;
// Depth of the colliders' boxes: a ball's height and a little more either side.
inline constexpr float kColliderDepth = 0.6f;

// Fits the shared cloth drawer to this layout and paints its cushions with the same cloth
// whenever the layout is switched on.
class ClothFit : public Clonable<ClothFit> {
 public:
  SpriteDrawer* cloth = nullptr;
  Vec2 center;
  Vec2 size;
  std::vector<SpriteDrawer*> cushions;  // drawn with the cloth, darker
  void onEnable() override;
};

struct BuiltTable {
  SceneObject* layout = nullptr;      // tableObject entry; child 0 is the marker container
  SceneObject* triangle = nullptr;    // Triangle entry (inactive)
  SceneObject* pots = nullptr;        // TablesPots entry (inactive)
  SceneObject* landing = nullptr;     // potedBallsPos entry, under the tray
  SceneObject* whiteStart = nullptr;  // the cue ball's start spot (tagged "WhiteBallPos")
};

// Builds layout `index` under `parent` (inactive); the pocket set and the triangle go under
// `parent` too, the landing point under `tray`.
BuiltTable buildTable(const TableLayoutData& layout, int index, SceneObject& parent,
                      SceneObject& tray, SpriteDrawer& cloth);

}  // namespace p8
