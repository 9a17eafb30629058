// Tweens of drawing targets: sprite drawer colour and alpha, material floats, colours and
// texture offsets. Each is killed with its target (the drawer's object, or the material).
#pragma once

#include <string_view>

#include "platform/render.h"
#include "platform/sprite.h"
#include "platform/tween.h"

namespace p8::tween {

Tween fade(SpriteDrawer& s, float alpha, float duration);
Tween color(SpriteDrawer& s, Color end, float duration);
// Tweens a float property ("_ShineLocation") of a material from its current value.
Tween materialFloat(Material& m, std::string_view prop, float end, float duration);
Tween materialColor(Material& m, Color end, float duration);
Tween materialOffset(Material& m, Vec2 end, float duration);

}  // namespace p8::tween
