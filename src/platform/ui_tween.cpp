/*
 * Connects interface values to the shared tween engine. Each function hands the engine a life
 * token, an id, a way to read the value and a way to write it, then the end value and duration.
 * Graphics and canvas groups are their own id, while rectangle tweens use the transform, so
 * killing by transform reaches position and size tweens together.
 */
#include "platform/ui_tween.h"

namespace p8::tween {

namespace {
// The component's token: gone when the rectangle or its object is.
std::shared_ptr<Life> objectLife(RectTransform& r) { return r.life(); }
}  // namespace

Tween color(Graphic& g, Color end, float duration) {
  return Tweens::property(g.life(), &g, &g, &Graphic::color, &Graphic::setColor, end, duration);
}

Tween fade(Graphic& g, float alpha, float duration) {
  return Tweens::property(g.life(), &g, &g, &Graphic::alpha, &Graphic::setAlpha, alpha, duration);
}

Tween fade(CanvasGroup& g, float alpha, float duration) {
  return Tweens::property(g.life(), &g, &g, &CanvasGroup::alpha, &CanvasGroup::setAlpha, alpha,
                          duration);
}

// The end value is clamped before the tween starts, so asking for 1.5 runs towards 1 over the
// whole duration.
Tween fillAmount(Image& image, float amount, float duration) {
  return Tweens::property(image.life(), &image, &image, &Image::fillAmount, &Image::setFillAmount,
                          clamp01(amount), duration);
}

Tween anchorPosTo(RectTransform& r, Vec2 end, float duration) {
  return Tweens::property(objectLife(r), &r.transform(), &r, &RectTransform::anchoredPosition,
                          &RectTransform::setAnchoredPosition, end, duration);
}

// Reads and writes x alone, so a separate y tween can run alongside. The lambdas hold a raw
// pointer and rely on the life token to end the tween with the rectangle.
Tween anchorPosX(RectTransform& r, float x, float duration) {
  RectTransform* p = &r;
  return Tweens::to<float>(
      objectLife(r), &r.transform(), [p] { return p->anchoredPosition().x; },
      [p](float v) { p->setAnchoredX(v); }, x, duration);
}

Tween anchorPosY(RectTransform& r, float y, float duration) {
  RectTransform* p = &r;
  return Tweens::to<float>(
      objectLife(r), &r.transform(), [p] { return p->anchoredPosition().y; },
      [p](float v) { p->setAnchoredY(v); }, y, duration);
}

Tween sizeTo(RectTransform& r, Vec2 sizeDelta, float duration) {
  return Tweens::property(objectLife(r), &r.transform(), &r, &RectTransform::sizeDelta,
                          &RectTransform::setSizeDelta, sizeDelta, duration);
}

}  // namespace p8::tween
