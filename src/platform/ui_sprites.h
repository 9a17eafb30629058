// The interface's stock sprites: rounded panels, raised buttons, pills, knobs, soft shadows and
// frames, drawn by code (anti-aliased, white so that an image's colour tints them) and
// nine-sliced where they stretch. A file data/textures/ui/<Name>.png of the same name
// replaces the drawn one (keeping the drawn one's borders unless the file is a different size).
//
//   "Panel"   rounded rectangle, corner radius 24 px, borders 28
//   "Button"  raised rounded rectangle: light top, darker lip at the bottom, borders 30/34
//   "Pill"    capsule (fully round ends), borders 20
//   "Knob"    shaded disc with a soft rim, not sliced
//   "Circle"  flat disc, not sliced
//   "Shadow"  soft blurred rounded rectangle for drop shadows, borders 44
//   "Frame"   rounded outline 5 px wide, borders 28 (selection markers)
//   "Inset"   rounded rectangle darker at the top, for tracks and wells, borders 20
//   "Glow"    radial soft glow, not sliced
//   "Star"    five-pointed star, not sliced
//   "Lock"    padlock glyph, not sliced
//   "Check"   tick mark, not sliced
#pragma once

#include <string_view>

#include "platform/render.h"

namespace p8 {

// The stock sprite of that name (cached); null for an unknown name.
SpriteRef uiSprite(std::string_view name);

}  // namespace p8
