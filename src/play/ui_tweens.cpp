#include "play/ui_tweens.h"

#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"

namespace p8::uitween {

Tween fade(Image& image, float alpha, float duration) {
  Image* p = &image;
  return Tweens::to<float>(image.life(), p, [p] { return p->alpha(); },
                           [p](float a) { p->setAlpha(a); }, alpha, duration);
}

Tween fillAmount(Image& image, float amount, float duration) {
  Image* p = &image;
  // Its own id, so a fade of the same image does not kill a fill and the other way round.
  return Tweens::to<float>(image.life(), &p->sharedMaterial(), [p] { return p->fillAmount(); },
                           [p](float f) { p->setFillAmount(f); }, amount, duration);
}

Tween fade(CanvasGroup& group, float alpha, float duration) {
  CanvasGroup* p = &group;
  return Tweens::to<float>(group.life(), p, [p] { return p->alpha(); },
                           [p](float a) { p->setAlpha(a); }, alpha, duration);
}

}  // namespace p8::uitween
