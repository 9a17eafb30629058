/*
 * Assembles widget trees out of scene objects, rectangles and components, and hands back a
 * reference to the main component so the caller can go on adjusting it. The builders stack: a
 * button starts as an image, and an image starts as a placed rectangle. The slider and the scroll
 * view start from a bare rectangle and hang their parts below it. Insets derived from the given
 * size are worked out once, so resizing a root later stretches its parts through their anchors but
 * leaves those insets as they were.
 */
#include "platform/ui_kit.h"

namespace p8::ui {

Canvas& canvas(std::string name, int sortingOrder) {
  SceneObject& o = SceneObject::create(std::move(name));
  auto& c = o.addComponent<Canvas>();
  c.setSortingOrder(sortingOrder);
  return c;
}

RectTransform& rect(SceneObject* parent, std::string name, Vec2 anchor, Vec2 size,
                    Vec2 anchoredPosition) {
  RectTransform& r = createRect(std::move(name), parent);
  // The anchor doubles as the pivot, so with {0, 1} an offset of {20, -20} puts the upper-left
  // corner 20 in and 20 down from the parent's.
  r.place(anchor, size, anchoredPosition);
  return r;
}

Image& image(SceneObject* parent, std::string name, std::string_view sprite, Color color,
             Vec2 anchor, Vec2 size, Vec2 anchoredPosition) {
  RectTransform& r = rect(parent, std::move(name), anchor, size, anchoredPosition);
  auto& img = r.object().addComponent<Image>();
  // With no name the image keeps a null sprite and is painted as a plain rectangle of its colour.
  if (!sprite.empty()) img.setSprite(sprite);
  img.setColor(color);
  if (img.sprite()) {
    const auto& b = img.sprite()->border;
    // One non-zero border is enough; left as Simple, the sprite would be stretched whole and its
    // corners distorted.
    if (b[0] || b[1] || b[2] || b[3]) img.setType(ImageType::Sliced);
  }
  return img;
}

Text& text(SceneObject* parent, std::string name, std::string value, int size, Color color,
           Vec2 anchor, Vec2 rectSize, Vec2 anchoredPosition, TextAnchor alignment, bool bold) {
  RectTransform& r = rect(parent, std::move(name), anchor, rectSize, anchoredPosition);
  auto& t = r.object().addComponent<Text>();
  t.setText(std::move(value));
  t.setFontSize(size);
  t.setColor(color);
  t.setAlignment(alignment);
  if (bold) t.setStyle(FontStyle::Bold);
  // Graphics are raycast targets by default; turned off here so the text does not catch the
  // pointer meant for what lies behind it.
  t.setRaycastTarget(false);
  return t;
}

Button& button(SceneObject* parent, std::string name, std::string label, Color face, Vec2 anchor,
               Vec2 size, Vec2 anchoredPosition, int labelSize) {
  Image& img = image(parent, std::move(name), "ui/Button", face, anchor, size, anchoredPosition);
  img.setDropShadow({0, 0, 0, 0.40f}, {0, -6}, 22);
  SceneObject& o = img.object();
  auto& b = o.addComponent<Button>();
  // The label sits on the face, above the darker lip along the bottom edge.
  const float lip = size.y * 8.f / 92.f;
  RectTransform& lr = createRect("Label", &o);
  lr.stretch(10, lip, 10, 0);
  auto& t = lr.object().addComponent<Text>();
  t.setText(std::move(label));
  t.setFontSize(labelSize);
  t.setStyle(FontStyle::Bold);
  t.setAlignment(TextAnchor::MiddleCenter);
  t.setColor(palette::kWhite);
  t.shadowColor = {0, 0, 0, 0.35f};
  t.shadowOffset = {0, -2};
  t.setRaycastTarget(false);
  return b;
}

Slider& slider(SceneObject* parent, std::string name, Color fill, Vec2 anchor, Vec2 size,
               Vec2 anchoredPosition, float value) {
  RectTransform& root = rect(parent, std::move(name), anchor, size, anchoredPosition);
  SceneObject& o = root.object();
  const float h = size.y;
  auto& bg = createRect("Background", &o);
  bg.stretch(0, h * 0.2f, 0, h * 0.2f);
  auto& bgImg = bg.object().addComponent<Image>();
  bgImg.setSprite("ui/Inset");
  // Set by hand because setSprite leaves the type alone; only image() picks slicing from the
  // borders.
  bgImg.setType(ImageType::Sliced);
  bgImg.setColor(palette::kTrack);

  // The fill ends under the knob's centre, which travels half a knob in from each end.
  auto& area = createRect("Fill Area", &o);
  area.stretch(h * 0.5f, h * 0.2f + 3, h * 0.5f, h * 0.2f + 3);
  auto& fr = createRect("Fill", &area.object());
  fr.setAnchors({0, 0}, {1, 1});
  // Reaches back past the area's left edge only. For h = 40 the area starts 20 in; the fill is 17
  // wider and shifted left by 8.5, so it begins 3 in from the slider's edge and its right end
  // stays on its anchor.
  fr.setSizeDelta({h * 0.5f - 3, 0});
  fr.setAnchoredPosition({-(h * 0.5f - 3) * 0.5f, 0});
  fr.setPivot({0.5f, 0.5f});
  auto& fillImg = fr.object().addComponent<Image>();
  fillImg.setSprite("ui/Pill");
  fillImg.setType(ImageType::Sliced);
  fillImg.setColor(fill);

  auto& handleArea = createRect("Handle Slide Area", &o);
  handleArea.stretch(h * 0.5f, 0, h * 0.5f, 0);
  auto& hr = createRect("Handle", &handleArea.object());
  hr.setAnchors({0, 0}, {0, 1});
  // The anchors already span the full height, so 6 more gives h + 6 both ways: a square knob, 46
  // by 46 for h = 40.
  hr.setSizeDelta({h + 6, 6});
  auto& knob = hr.object().addComponent<Image>();
  knob.setSprite("ui/Knob");
  knob.setColor(palette::kWhite);

  auto& s = o.addComponent<Slider>();
  s.setTargetGraphic(&knob);
  s.setFillRect(&fr);
  s.setHandleRect(&hr);
  s.pressedScale = 1;  // the knob darkens when held; the track stays put
  s.setValueWithoutNotify(value);
  return s;
}

ScrollRect& scrollView(SceneObject* parent, std::string name, LayoutAxis axis, Vec2 anchor,
                       Vec2 size, Vec2 anchoredPosition, float spacing, float padding) {
  RectTransform& root = rect(parent, std::move(name), anchor, size, anchoredPosition);
  SceneObject& o = root.object();
  auto& vp = createRect("Viewport", &o);
  vp.stretch();
  vp.object().addComponent<RectMask2D>();
  // Clear but hit by the pointer, so a drag on the gaps between items scrolls too.
  vp.object().addComponent<Image>().setColor({1, 1, 1, 0});

  auto& content = createRect("Content", &vp.object());
  auto& g = content.object().addComponent<LayoutGroup>();
  g.axis = axis;
  g.spacing = spacing;
  g.paddingLeft = g.paddingRight = g.paddingTop = g.paddingBottom = padding;
  g.fitContent = true;
  if (axis == LayoutAxis::Vertical) {
    // Width follows the viewport, while the height is sizeDelta.y alone; the pivot on the top edge
    // makes added height extend downwards.
    content.setAnchors({0, 1}, {1, 1});
    content.setPivot({0.5f, 1});
    content.setSizeDelta({0, 0});
    content.setAnchoredPosition({0, 0});
    g.childAlignment = TextAnchor::UpperCenter;
  } else {
    // The same turned sideways: height follows the viewport, and added width extends to the right
    // from the left edge.
    content.setAnchors({0, 0}, {0, 1});
    content.setPivot({0, 0.5f});
    content.setSizeDelta({0, 0});
    content.setAnchoredPosition({0, 0});
    g.childAlignment = TextAnchor::MiddleLeft;
  }
  auto& s = o.addComponent<ScrollRect>();
  s.setViewport(&vp);
  s.setContent(&content);
  s.horizontal = axis == LayoutAxis::Horizontal;
  s.vertical = axis == LayoutAxis::Vertical;
  return s;
}

}  // namespace p8::ui
