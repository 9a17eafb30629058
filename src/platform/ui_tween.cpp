#include "platform/ui_tween.h"

namespace p8::tween {

namespace {
// The component's token: gone when the rectangle or its object is.
std::shared_ptr<Life> objectLife(RectTransform& r) { return r.life(); }
}  // namespace

Tween color(Graphic& g, Color end, float duration) {
  Graphic* p = &g;
  return Tweens::to<Color>(
      g.life(), &g, [p] { return p->color(); }, [p](Color c) { p->setColor(c); }, end, duration);
}

Tween fade(Graphic& g, float alpha, float duration) {
  Graphic* p = &g;
  return Tweens::to<float>(
      g.life(), &g, [p] { return p->alpha(); }, [p](float a) { p->setAlpha(a); }, alpha, duration);
}

Tween fade(CanvasGroup& g, float alpha, float duration) {
  CanvasGroup* p = &g;
  return Tweens::to<float>(
      g.life(), &g, [p] { return p->alpha(); }, [p](float a) { p->setAlpha(a); }, alpha, duration);
}

Tween fillAmount(Image& image, float amount, float duration) {
  Image* p = &image;
  return Tweens::to<float>(
      image.life(), &image, [p] { return p->fillAmount(); }, [p](float f) { p->setFillAmount(f); },
      clamp01(amount), duration);
}

Tween anchorPosTo(RectTransform& r, Vec2 end, float duration) {
  RectTransform* p = &r;
  return Tweens::to<Vec2>(
      objectLife(r), &r.transform(), [p] { return p->anchoredPosition(); },
      [p](Vec2 v) { p->setAnchoredPosition(v); }, end, duration);
}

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
  RectTransform* p = &r;
  return Tweens::to<Vec2>(
      objectLife(r), &r.transform(), [p] { return p->sizeDelta(); },
      [p](Vec2 v) { p->setSizeDelta(v); }, sizeDelta, duration);
}

}  // namespace p8::tween
