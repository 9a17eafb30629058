// Tweens of interface targets the level screens animate: an image's alpha and fill amount, a
// canvas group's alpha. Each is killed with its target component.
#pragma once

#include "platform/tween.h"

namespace p8 {
class CanvasGroup;
class Image;
}  // namespace p8

namespace p8::uitween {

Tween fade(Image& image, float alpha, float duration);
Tween fillAmount(Image& image, float amount, float duration);
Tween fade(CanvasGroup& group, float alpha, float duration);

}  // namespace p8::uitween
