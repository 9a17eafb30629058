// Tweens of interface values: graphic colour and alpha, canvas-group alpha, image fill amount
// and a layout rectangle's anchored position. Each is killed with its target; graphic and
// group tweens use the component as their id (Tweens::kill(&image)), anchored-position tweens
// the transform (tween::killAll(rect.transform())).
#pragma once

#include "platform/tween.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_rect.h"

namespace p8::tween {

// The scales a popping panel tweens between: shown (flat in z, as the interface draws) and gone.
inline constexpr Vec3 kShown{1, 1, 0};
inline constexpr Vec3 kHidden{0, 0, 0};


Tween color(Graphic& g, Color end, float duration);
Tween fade(Graphic& g, float alpha, float duration);
Tween fade(CanvasGroup& g, float alpha, float duration);
Tween fillAmount(Image& image, float amount, float duration);
Tween anchorPosTo(RectTransform& r, Vec2 end, float duration);
Tween anchorPosX(RectTransform& r, float x, float duration);
Tween anchorPosY(RectTransform& r, float y, float duration);
Tween sizeTo(RectTransform& r, Vec2 sizeDelta, float duration);

}  // namespace p8::tween
