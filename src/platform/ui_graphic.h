// Interface graphics: the base of everything a canvas draws (colour, alpha, raycast target),
// and the image: a sprite or a plain colour, simple, nine-sliced or filled (horizontal,
// vertical or radial over 360 degrees), optionally keeping the sprite's aspect.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/render.h"
#include "platform/ui_rect.h"

namespace p8 {

class Canvas;

// Where a graphic draws this frame, handed over by its canvas.
struct UIPaint {
  DrawContext& dc;
  Mat4 toScreen;               // the element's own space (canvas pixels) to screen points
  Color multiply{1, 1, 1, 1};  // canvas groups' alpha and a button's tint
  float rasterScale = 1;       // target pixels per canvas pixel, for sharp text
  Vec2 screen(Vec3 local) const { return toScreen.multiplyPoint(local).xy(); }
};

class Graphic : public Component {
 public:
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  float alpha() const { return color_.a; }
  void setAlpha(float a) { color_.a = a; }
  // Whether the pointer can hit it (the event system only sees raycast targets).
  bool raycastTarget() const { return raycastTarget_; }
  void setRaycastTarget(bool on) { raycastTarget_ = on; }

  RectTransform& rectTransform() const { return rectOf(object()); }
  // The canvas whose tree holds this graphic, or null.
  Canvas* canvas() const;
  // The product of the alphas of the canvas groups above (and on) this object.
  float groupAlpha() const;
  // The colour as drawn: own colour with the groups' alpha (a button's tint not included).
  Color drawnColor() const;

  // Draws into p.dc; the canvas calls it in hierarchy order.
  virtual void paint(UIPaint& p) = 0;

  void awake() override { rectOf(object()); }

 protected:
  Graphic() = default;
  Graphic(const Graphic& o) : Component(o), color_(o.color_), raycastTarget_(o.raycastTarget_) {}
  Color color_{1, 1, 1, 1};
  bool raycastTarget_ = true;
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Fill origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
// Radial360 0 bottom, 1 right, 2 top, 3 left.

class Image : public Clonable<Image, Graphic> {
 public:
  Image() = default;
  Image(const Image& o);

  const SpriteRef& sprite() const { return sprite_; }
  void setSprite(SpriteRef s) { sprite_ = std::move(s); }
  // By texture name (data/textures/<name>.png); "ui/<Name>" picks an interface sprite
  // (ui_sprites.h), drawn by code unless data/textures/ui/<Name>.png replaces it.
  void setSprite(std::string_view textureName);
  // Null: the plain colour.

  ImageType type() const { return type_; }
  void setType(ImageType t) { type_ = t; }
  FillMethod fillMethod() const { return fillMethod_; }
  void setFillMethod(FillMethod m) { fillMethod_ = m; }
  int fillOrigin() const { return fillOrigin_; }
  void setFillOrigin(int o) { fillOrigin_ = o; }
  bool fillClockwise() const { return fillClockwise_; }
  void setFillClockwise(bool on) { fillClockwise_ = on; }
  float fillAmount() const { return fillAmount_; }
  void setFillAmount(float f) { fillAmount_ = clamp01(f); }
  bool preserveAspect() const { return preserveAspect_; }
  void setPreserveAspect(bool on) { preserveAspect_ = on; }
  // Nine-slice borders are drawn at sprite pixels x this (smaller corners below 1).
  float pixelsPerUnitMultiplier() const { return borderScale_; }
  void setPixelsPerUnitMultiplier(float m) { borderScale_ = m > 0.01f ? m : 0.01f; }

  // The image's material (the shine sweep reads "_ShineLocation"): its own copy on first use.
  Material& material();
  const MaterialRef& sharedMaterial() const { return material_; }
  void setMaterial(MaterialRef m) {
    material_ = std::move(m);
    ownMaterial_ = false;
  }

  // A soft shadow painted under the image (the stock "Shadow" sprite), so it moves, scales and
  // fades with it. Alpha 0 (the default) draws none.
  void setDropShadow(Color color, Vec2 offset = {0, -8}, float spread = 34) {
    shadowColor_ = color;
    shadowOffset_ = offset;
    shadowSpread_ = spread;
  }
  Color dropShadowColor() const { return shadowColor_; }

  // Sizes the rectangle to the sprite's pixels.
  void setNativeSize();
  // The part of the rectangle the sprite covers once its aspect is kept, in local space.
  Rect drawnRect() const;

  void paint(UIPaint& p) override;

 private:
  void paintFilled(UIPaint& p, Rect r, Color c);
  void paintShadow(UIPaint& p, Rect r, float alpha);
  SpriteRef sprite_;
  ImageType type_ = ImageType::Simple;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  int fillOrigin_ = 0;
  bool fillClockwise_ = true;
  float fillAmount_ = 1;
  bool preserveAspect_ = false;
  float borderScale_ = 1;
  MaterialRef material_;
  bool ownMaterial_ = false;
  Color shadowColor_{0, 0, 0, 0};
  Vec2 shadowOffset_{0, -8};
  float shadowSpread_ = 34;
};

// The loaded sprite for Image::setSprite's names.
SpriteRef uiLoadSprite(std::string_view name);

}  // namespace p8
