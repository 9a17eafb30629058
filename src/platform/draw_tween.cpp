/*
 * Builds each tween from a getter and a setter over one property of a drawing target and hands
 * them to Tweens::to with the end value and duration. The lambdas hold a bare pointer to the
 * target, so its life() goes along to tie the tween to it.
 */
#include "platform/draw_tween.h"

namespace p8::tween {

Tween fade(SpriteDrawer& s, float alpha, float duration) {
  SpriteDrawer* p = &s;
  return Tweens::to<float>(
      s.life(), p, [p] { return p->alpha(); }, [p](float a) { p->setAlpha(a); }, alpha, duration);
}

Tween color(SpriteDrawer& s, Color end, float duration) {
  SpriteDrawer* p = &s;
  return Tweens::to<Color>(
      s.life(), p, [p] { return p->color(); }, [p](Color c) { p->setColor(c); }, end, duration);
}

Tween materialFloat(Material& m, std::string_view prop, float end, float duration) {
  Material* p = &m;
  // Resolved once here, so the getter and setter work by id and need no name lookup when called.
  const int id = Shader::propertyToID(prop);
  return Tweens::to<float>(
      m.life(), p, [p, id] { return p->getFloat(id); }, [p, id](float v) { p->setFloat(id, v); },
      end, duration);
}

Tween materialColor(Material& m, Color end, float duration) {
  Material* p = &m;
  return Tweens::to<Color>(
      m.life(), p, [p] { return p->color; }, [p](Color c) { p->color = c; }, end, duration);
}

Tween materialOffset(Material& m, Vec2 end, float duration) {
  Material* p = &m;
  return Tweens::to<Vec2>(
      m.life(), p, [p] { return p->mainTextureOffset; }, [p](Vec2 v) { p->mainTextureOffset = v; },
      end, duration);
}

}  // namespace p8::tween
