/*
 * Builds the interface objects of a scene in code: each builder creates its objects under a given
 * parent, adds and sets up their components, and hands back what the caller is likely to need
 * next. `node` places a rectangle, `image` and `text` put a graphic on one, and the buttons,
 * sliders, setting rows, panels and lists are composed from these. Graphics made by `image` and
 * `text` ignore the pointer, so a composite turns that back on for the parts meant to be pressed
 * or dragged. Nothing is kept between calls; behaviour comes in as callbacks. Creation order
 * matters, because later siblings draw over earlier ones.
 */
#include "scenes/scene_ui.h"

#include "platform/sprite.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "platform/ui_widgets.h"
#include "play/notfication_manager.h"
#include "play/notice_toasts.h"
#include "shell/setting_choice.h"
#include "shell/stored_keys.h"

namespace p8::sceneui {

SceneObject& at(const std::string& name, SceneObject* parent, Vec3 world) {
  SceneObject& o = SceneObject::create(name, parent);
  o.transform().setPosition(world);
  return o;
}

SpriteDrawer& worldSprite(SceneObject& o, std::string_view tex, Vec2 size, const char* layer,
                          int order, Color c) {
  auto& s = o.addComponent<SpriteDrawer>(Sprite::load(tex), c);
  s.setSize(size);
  s.setSortingLayerName(layer);
  s.setSortingOrder(order);
  return s;
}

RectTransform& node(const std::string& name, SceneObject& parent, Vec2 anchor, Vec2 size,
                    Vec2 pos) {
  RectTransform& r = createRect(name, &parent);
  r.place(anchor, size, pos);
  return r;
}

Image& image(const std::string& name, SceneObject& parent, std::string_view tex, Vec2 anchor,
             Vec2 size, Vec2 pos, Color color) {
  RectTransform& r = node(name, parent, anchor, size, pos);
  auto& img = r.object().addComponent<Image>();
  // With an empty `tex` no sprite is set and the image is left with its colour alone.
  if (!tex.empty()) img.setSprite(tex);
  img.setColor(color);
  img.setRaycastTarget(false);
  // Slicing keeps a sprite's borders undistorted at any size. The test needs the slash, so
  // "ui_ball_8" and "toast_bg" are not sliced, and `substr` from 0 is valid even on an empty name.
  if (tex.substr(0, 3) == "ui/" && tex != "ui/Knob" && tex != "ui/Circle" && tex != "ui/Star")
    img.setType(ImageType::Sliced);
  return img;
}

// Unlike `image`, this does not settle whether the cover takes the pointer, so callers set it
// themselves: `windowRoot` turns it on, `wipe` off.
Image& fullScreen(const std::string& name, SceneObject& parent, Color color) {
  RectTransform& r = createRect(name, &parent);
  r.stretch();
  auto& img = r.object().addComponent<Image>();
  img.setSprite("white");
  img.setColor(color);
  return img;
}

Text& text(const std::string& name, SceneObject& parent, const std::string& s, int px, Vec2 anchor,
           Vec2 size, Vec2 pos, TextAnchor align, bool bold, Color color) {
  RectTransform& r = node(name, parent, anchor, size, pos);
  auto& t = r.object().addComponent<Text>();
  t.setText(s);
  t.setFontSize(px);
  t.setAlignment(align);
  t.setFont(bold ? "DejaVuSans-Bold" : "DejaVuSans");
  t.setColor(color);
  // Lines do not break at the box's width, so `size` must leave room for the longest string.
  t.setWrap(false);
  t.shadowColor = {0, 0, 0, 0.45f};
  t.shadowOffset = {0, -2};
  t.setRaycastTarget(false);
  return t;
}

Button& roundButton(const std::string& name, SceneObject& parent, std::string_view icon,
                    Vec2 anchor, float size, Vec2 pos, std::function<void()> onClick) {
  Image& img = image(name, parent, icon, anchor, {size, size}, pos);
  img.setRaycastTarget(true);
  auto& b = img.object().addComponent<Button>();
  // `onClick` must hold a function: calling an empty `std::function` throws when the button is
  // pressed.
  b.onClick.addListener([fn = std::move(onClick)] { fn(); });
  return b;
}

Slider& slider(const std::string& name, SceneObject& parent, Vec2 pos, Color fillColor) {
  Image& track =
      image(name, parent, "ui/Inset", {0.5f, 0.5f}, {300, 26}, pos, {0.06f, 0.08f, 0.14f, 1});
  track.setRaycastTarget(true);
  SceneObject& o = track.object();
  Image& fill = image("Fill", o, "ui/Pill", {0, 0.5f}, {300, 26}, {}, fillColor);
  fill.rectTransform().setAnchors({0, 0}, {1, 1});
  // Between stretched anchors the size counts as an addition to the parent's, so the 300 by 26
  // given above has to go back to zero for the fill to match the track.
  fill.rectTransform().setSizeDelta({0, 0});
  RectTransform& area = node("HandleArea", o, {0.5f, 0.5f}, {300, 26});
  // The slider stretches the handle over its area's height (26): 20 more makes a round 46.
  Image& knob = image("Handle", area.object(), "ui/Knob", {0, 0.5f}, {46, 20});
  // The knob is wider and taller than the track and sits half past its end at full volume: it
  // takes the touch itself, so a finger on any part of it grabs it.
  knob.setRaycastTarget(true);
  auto& s = o.addComponent<Slider>();
  s.setFillRect(&fill.rectTransform());
  s.setHandleRect(&knob.rectTransform());
  s.setTargetGraphic(&knob);
  // The starting value and any listener for changes are left to the caller.
  s.setRange(0, 1);
  return s;
}

SettingChoice& choiceRow(const std::string& name, SceneObject& parent, Vec2 anchor, Vec2 pos,
                         const std::string& label, int px, float labelWidth,
                         const std::array<ChoiceButton, 2>& choices, float height,
                         std::function<bool()> read, std::function<void(bool)> write) {
  constexpr float kGap = 12;
  // For a label of 200 and buttons of 150 and 300 the row is 200 + 150 + 12 + 300 = 662 wide.
  const float width = labelWidth + choices[0].width + kGap + choices[1].width;
  RectTransform& row = node(name, parent, anchor, {width, height}, pos);
  text("Label", row.object(), label, px, {0, 0.5f}, {labelWidth, height}, {0, 0},
       TextAnchor::MiddleLeft);
  // Added before the buttons because their listeners capture a reference to it; it must live as
  // long as they do, which holds while it stays on the row that parents them.
  auto& choice = row.object().addComponent<SettingChoice>();
  choice.read = std::move(read);
  choice.write = std::move(write);
  choice.lit = kGold;
  choice.litInk = {0.24f, 0.13f, 0.03f, 1};
  choice.unlit = kPanelLight;
  choice.unlitInk = {0.85f, 0.88f, 0.95f, 1};
  // Left edge of the next button: with the widths above, 200 for the first and 200 + 150 + 12 =
  // 362 for the second.
  float x = labelWidth;
  for (std::size_t i = 0; i < 2; ++i) {
    const ChoiceButton& c = choices[i];
    Image& face = image(c.name, row.object(), "ui/Pill", {0, 0.5f}, {c.width, height}, {x, 0});
    face.setRaycastTarget(true);
    // The label is 6 smaller than the row's own, so `px` must be above 6, and 16 narrower than the
    // button, 8 points a side.
    Text& t =
        text("Label", face.object(), c.label, px - 6, {0.5f, 0.5f}, {c.width - 16, height}, {0, 1});
    t.shadowColor = {0, 0, 0, 0};
    // `second` is false for the first button and true for the other, the same meaning `read` and
    // `write` give their bool.
    face.object().addComponent<Button>().onClick.addListener(
        [&choice, second = i == 1] { choice.choose(second); });
    choice.faces[i] = &face;
    choice.labels[i] = &t;
    x += c.width + kGap;
  }
  return choice;
}

void aimSettings(SceneObject& parent, Vec2 anchor, Vec2 pos, int px, float labelWidth, Vec2 widths,
                 float height, float gap) {
  choiceRow(
      "GuideSetting", parent, anchor, pos, "Guide", px, labelWidth,
      {{{"GuideClassic", "Classic", widths.x},
        {"GuideCuePath", "With the cue ball's path", widths.y}}},
      height, [] { return stored::guideCuePath(); }, [](bool on) { stored::setGuideCuePath(on); });
  // y grows upwards, so the second row subtracts: from y 100 with height 60 and gap 14 it stands
  // at 26.
  choiceRow(
      "WheelSetting", parent, anchor, {pos.x, pos.y - height - gap}, "Wheel", px, labelWidth,
      {{{"WheelRight", "Right", widths.x}, {"WheelLeft", "Left (left hand)", widths.y}}}, height,
      [] { return stored::fineTuneLeft(); }, [](bool left) { stored::setFineTuneLeft(left); });
}

// A window: an inactive full-screen object with a dimmed backdrop.
SceneObject& windowRoot(const std::string& name, SceneObject& canvas) {
  RectTransform& r = createRect(name, &canvas);
  r.stretch();
  SceneObject& w = r.object();
  // Made first, so whatever the caller adds to the window later draws above the dimming and gets
  // the pointer before it.
  Image& dim = fullScreen("Dim", w, kDim);
  dim.setRaycastTarget(true);  // play underneath does not take the pointer
  w.setActive(false);
  return w;
}

Image& panel(const std::string& name, SceneObject& parent, Vec2 size, Vec2 pos) {
  Image& p = image(name, parent, "ui/Panel", {0.5f, 0.5f}, size, pos, kPanel);
  // A press between the panel's controls stops here and does not reach the backdrop behind.
  p.setRaycastTarget(true);
  // Six less on each axis insets the rim by 3 points a side: a 600 by 400 panel gets a 594 by 394
  // rim.
  Image& rim = image("Rim", p.object(), "ui/Frame", {0.5f, 0.5f}, size - Vec2(6, 6), {},
                     {kGold.r, kGold.g, kGold.b, 0.55f});
  (void)rim;
  return p;
}

Text& title(SceneObject& parent, const std::string& s, float y, int px) {
  // The ribbon has a fixed width and the text is not fitted to it, so a long title needs a smaller
  // `px`.
  Image& ribbon = image("Ribbon", parent, "ui/Pill", {0.5f, 1}, {420, 76}, {0, y}, kGold);
  return text("Title", ribbon.object(), s, px, {0.5f, 0.5f}, {420, 76}, {0, 2},
              TextAnchor::MiddleCenter, true, {0.24f, 0.13f, 0.03f, 1});
}

ScrollRect& scrollList(const std::string& name, SceneObject& parent, Vec2 size, Vec2 pos,
                       float length, bool vertical, Color well) {
  RectTransform& view = node(name, parent, {0.5f, 0.5f}, size, pos);
  view.object().addComponent<RectMask2D>();
  // The well is a sibling of the content, not its child, so it stays put while the list scrolls,
  // and being made first it lies beneath the items.
  image("Well", view.object(), "ui/Inset", {0.5f, 0.5f}, size, {}, well).setRaycastTarget(true);
  const Vec2 start = vertical ? Vec2{0.5f, 1} : Vec2{0, 0.5f};
  // The content takes the view's size across the scroll and `length` along it: a vertical 600 by
  // 400 view with length 1000 gets 600 by 1000 and can travel 600. The length is not measured from
  // the items, so the caller must work it out.
  RectTransform& content =
      node("Content", view.object(), start, vertical ? Vec2{size.x, length} : Vec2{length, size.y});
  auto& scroll = view.object().addComponent<ScrollRect>();
  scroll.horizontal = !vertical;
  scroll.vertical = vertical;
  scroll.setContent(&content);
  scroll.setViewport(&view);
  return scroll;
}

NoticeToasts& noticeToasts(SceneObject& canvas, std::function<bool()> quiet) {
  RectTransform& where = node("Notices", canvas, {0.5f, 1.f}, {10, 10}, {0, -170});
  Image& bg = image("Notice", where.object(), "toast_bg", {0.5f, 0.5f}, {880, 64});
  SceneObject& t = bg.object();
  t.addComponent<CanvasGroup>().setAlpha(0);
  t.transform().setLocalScale({0, 0, 0});
  Text& message = text("Message", t, "", 26, {0.5f, 0.5f}, {800, 56}, {0, 0});
  auto& nm = t.addComponent<NotficationManager>();
  nm.Message = &message;
  t.setActive(false);
  // This sits on the outer object, which stays active, since the toast below it has just been
  // switched off.
  auto& shower = where.object().addComponent<NoticeToasts>();
  shower.messageObj = &nm;
  shower.parent = &where.transform();
  shower.quiet = std::move(quiet);
  return shower;
}

Wipe wipe(SceneObject& canvas) {
  Wipe w;
  for (int i = 0; i < 2; ++i) {
    Image& half = fullScreen(i == 0 ? "WipeLeft" : "WipeRight", canvas, kWipe);
    half.setType(ImageType::Filled);
    half.setFillMethod(FillMethod::Horizontal);
    // Origin 0 fills from the left edge and 1 from the right. Both images span the whole screen,
    // so at a fill of 0.5 each they meet in the middle.
    half.setFillOrigin(i);
    half.setFillAmount(0);
    half.setRaycastTarget(false);
    w.fills.push_back(&half);
  }
  Image& emblem = image("WipeBall", canvas, "ui_ball_8", {0.5f, 0.5f}, {120, 120});
  emblem.setAlpha(0);
  emblem.transform().setLocalScale({0.3f, 0.3f, 1});
  w.ball = &emblem;
  // The cover starts fully opaque, so the screen is black until something lowers its alpha.
  Image& fade = fullScreen("Fade", canvas, {0, 0, 0, 1});
  // Otherwise the cover would go on catching touches across the whole screen even when faded out.
  fade.setRaycastTarget(false);
  w.fade = &fade;
  // The pointers do not own the images, which belong to the canvas's objects, so they must not be
  // used after those are destroyed.
  return w;
}

}  // namespace p8::sceneui
