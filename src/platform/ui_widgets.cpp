/*
 * Turns pointer events into widget state, and that state into looks and positions. Buttons and
 * sliders share a selectable base that records presses and, in its late update, eases a tint and a
 * scale for the drawing side to read. A slider sends its value changes through one setter that
 * clamps, moves the anchors and then notifies. The scroll view keeps viewport and content boxes in
 * the viewport's space, which must be fresh before an offset is computed from them; its late
 * update springs, coasts and reports movement. The layout group places its children in a single
 * pass.
 */
#include "platform/ui_widgets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/time.h"

namespace p8 {

namespace {
Color lerpColor(Color a, Color b, float t) { return Color::lerp(a, b, t); }

// The spring of the elastic ends: the classic critically damped smoothing step.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  // The floor keeps the division below finite when the smoothing time is zero.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.f / smoothTime;
  const float x = omega * dt;
  // Approximates exp(-x) and stays between 0 and 1 however long the frame, so a slow frame cannot
  // blow the spring up. With smoothTime 0.1 and dt 0.02, omega is 20, x is 0.4 and e is about
  // 0.67.
  const float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // True when the step reached or passed the target from either side; landing exactly on it also
  // brings the velocity to 0, so the spring does not swing back.
  if ((target - current > 0.f) == (out > target)) {
    out = target;
    velocity = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}

// How far the content follows a pull past its end: less and less as the pull grows.
float rubberDelta(float overStretching, float viewSize) {
  // The result keeps the sign of the pull and approaches viewSize without reaching it. A pull of
  // 200 in a view of 400 gives (1 - 1 / 1.275) * 400, about 86.
  if (viewSize <= 0) return 0;
  return (1.f - 1.f / (std::fabs(overStretching) * 0.55f / viewSize + 1.f)) * viewSize *
         (overStretching < 0 ? -1.f : 1.f);
}

float& at(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float comp(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

// ---------------------------------------------------------------- Selectable
Selectable::Selectable(const Selectable& o)
    : Component(o),
      PointerDownHandler(),
      PointerUpHandler(),
      colors(o.colors),
      pressedScale(o.pressedScale),
      interactable_(o.interactable_),
      target_(o.target_) {}

// Climbs from this object to the root. Disabled groups are skipped, and one non-interactable group
// is enough to refuse. A group that ignores its parents ends the climb only after the other groups
// on the same object have been checked.
bool Selectable::isInteractable() const {
  if (!interactable_) return false;
  for (const SceneObject* o = &object(); o; o = o->parent()) {
    bool stop = false;
    for (CanvasGroup* g : o->getComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      if (!g->interactable()) return false;
      stop = stop || g->ignoreParentGroups();
    }
    if (stop) break;
  }
  return true;
}

Graphic* Selectable::targetGraphic() const {
  if (Graphic* g = target_.get(*this)) return g;
  return getComponent<Graphic>();
}

void Selectable::pointerDown(PointerEvent&) { pressed_ = true; }
void Selectable::pointerUp(PointerEvent&) { pressed_ = false; }

void Selectable::lateUpdate() {
  const bool on = isInteractable();
  // Disabled wins over pressed, and pressed over hovered, so a widget switched off in mid-press
  // shows the disabled tint at once as its goal.
  const Color want = !on        ? colors.disabled
                     : pressed_ ? colors.pressed
                     : hovered_ ? colors.highlighted
                                : colors.normal;
  const float wantScale = on && pressed_ ? pressedScale : 1.f;
  const float dt = Time::unscaledDeltaTime();
  // An exponential step makes the fade independent of frame rate: about 95% of the way is covered
  // after fadeDuration. With 0.08 and a frame of 0.016 s, t is 1 - exp(-0.6), about 0.45. A zero
  // duration jumps straight to the goal.
  const float t = colors.fadeDuration > 0 ? 1.f - std::exp(-dt * 3.f / colors.fadeDuration) : 1.f;
  tint_ = lerpColor(tint_, want, t);
  scale_ = lerp(scale_, wantScale, 1.f - std::exp(-dt / 0.035f));
  // The easing only approaches its goal, so the last thousandth is closed here.
  if (std::fabs(scale_ - wantScale) < 1e-3f) scale_ = wantScale;
}

void Selectable::onDisable() {
  // Both flags are dropped so that a press or hover interrupted by disabling does not show again
  // on enabling.
  pressed_ = hovered_ = false;
  snapLook();
}

void Selectable::snapLook() {
  tint_ = isInteractable() ? colors.normal : colors.disabled;
  scale_ = 1;
}

// ---------------------------------------------------------------- Button
void Button::bindDispatcher(std::function<void(const std::string&)> dispatcher, std::string name) {
  // The name is fixed at binding time, so renaming the object later does not change what the
  // dispatcher receives. Each call adds another listener.
  if (name.empty()) name = object().name();
  onClick.addListener([dispatcher = std::move(dispatcher), name] {
    if (dispatcher) dispatcher(name);
  });
}

void Button::press() {
  if (isActiveAndEnabled() && isInteractable()) onClick.invoke();
}

void Button::pointerClick(PointerEvent&) { press(); }

// ---------------------------------------------------------------- Slider
void Slider::setRange(float min, float max) {
  min_ = min;
  max_ = max;
  set(value_, true);
  // The setter returns early when the value stays the same, yet its fraction may have moved: 5 is
  // halfway in 0 to 10 but a quarter of 0 to 20.
  updateVisuals();
}

void Slider::setWholeNumbers(bool on) {
  whole_ = on;
  set(value_, true);
  updateVisuals();
}

void Slider::setDirection(SliderDirection d) {
  direction_ = d;
  updateVisuals();
}

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

float Slider::normalizedValue() const {
  // An empty range reads as 0 instead of dividing by zero. A reversed range works too: 7 between
  // min 10 and max 0 gives -3 / -10 = 0.3.
  if (std::fabs(max_ - min_) < 1e-12f) return 0;
  return clamp01((value_ - min_) / (max_ - min_));
}

void Slider::setNormalizedValue(float t) { setValue(lerp(min_, max_, clamp01(t))); }

void Slider::set(float v, bool notify) {
  // The ends are sorted because std::clamp needs its lower bound first, and the range may be given
  // reversed.
  const float lo = std::min(min_, max_), hi = std::max(min_, max_);
  v = std::clamp(v, lo, hi);
  if (whole_) v = std::round(v);
  // An unchanged value stops here, without a redraw or a notification. Otherwise the value is
  // stored and drawn before listeners run, so they see the new state.
  if (v == value_) return;
  value_ = v;
  updateVisuals();
  if (notify) onValueChanged.invoke(value_);
}

int Slider::axis() const {
  return direction_ == SliderDirection::LeftToRight || direction_ == SliderDirection::RightToLeft
             ? 0
             : 1;
}

bool Slider::reversed() const {
  return direction_ == SliderDirection::RightToLeft || direction_ == SliderDirection::TopToBottom;
}

void Slider::setFillRect(RectTransform* r) {
  fill_.set(*this, r);
  updateVisuals();
}

void Slider::setHandleRect(RectTransform* r) {
  handle_.set(*this, r);
  updateVisuals();
}

// Expresses the value as anchors, so the parts follow when their parent is resized. Right to left
// at 0.3, t is 0.7: the fill spans 0.7 to 1 and both handle anchors sit at 0.7 along the axis.
void Slider::updateVisuals() {
  const float t = reversed() ? 1.f - normalizedValue() : normalizedValue();
  const int a = axis();
  if (RectTransform* f = fillRect()) {
    Vec2 lo{0, 0}, hi{1, 1};
    if (reversed())
      at(lo, a) = t;
    else
      at(hi, a) = t;
    f->setAnchors(lo, hi);
  }
  if (RectTransform* h = handleRect()) {
    Vec2 lo{0, 0}, hi{1, 1};
    at(lo, a) = at(hi, a) = t;
    h->setAnchors(lo, hi);
  }
}

void Slider::pointerDown(PointerEvent& e) {
  Selectable::pointerDown(e);
  if (!isInteractable()) return;
  // Away from the handle the offset stays zero, so the value goes to the pressed point and the
  // drag follows the pointer itself.
  offset_ = {};
  RectTransform* h = handleRect();
  Vec2 local;
  if (h && screenPointToLocal(*h, e.position, local) && h->rect().contains(local)) {
    // A press on the handle keeps the grip: the handle does not jump under the finger.
    offset_ = local;
    return;
  }
  updateDrag(e);
}

void Slider::initializePotentialDrag(PointerEvent& e) { e.useDragThreshold = false; }

void Slider::drag(PointerEvent& e) {
  if (isInteractable()) updateDrag(e);
}

// Measures along the handle's parent, else the fill's parent, else the slider's own rectangle.
// With the area starting at -100 and 200 wide, a pointer at 60 and a grip offset of 10 give (50 +
// 100) / 200 = 0.75, or 0.25 when reversed. A failed conversion or an area without length leaves
// the value alone.
void Slider::updateDrag(const PointerEvent& e) {
  RectTransform* area = nullptr;
  if (RectTransform* h = handleRect()) area = h->parentRect();
  if (!area)
    if (RectTransform* f = fillRect()) area = f->parentRect();
  if (!area) area = &rectOf(object());
  Vec2 local;
  if (!screenPointToLocal(*area, e.position, local)) return;
  const Rect r = area->rect();
  const int a = axis();
  const float size = a == 0 ? r.w : r.h;
  if (size <= 0) return;
  const float start = a == 0 ? r.x : r.y;
  float t = clamp01((comp(local - offset_, a) - start) / size);
  if (reversed()) t = 1.f - t;
  setNormalizedValue(t);
}

// ---------------------------------------------------------------- ScrollRect
RectTransform& ScrollRect::viewRect() const {
  if (RectTransform* v = viewport()) return *v;
  return rectOf(object());
}

void ScrollRect::updateBounds() {
  RectTransform& v = viewRect();
  const Rect vr = v.rect();
  view_ = boundsOf({vr.center(), 0}, {vr.w, vr.h, 0});
  RectTransform* c = content();
  if (!c) {
    contentB_ = Bounds{};
    return;
  }
  Vec3 corners[4];
  c->getWorldCorners(corners);
  const Mat4 m = uiWorldToLocal(v.transform());
  // Both extremes start from a real corner, not from zero, which would wrongly stretch the box to
  // the origin. Going through all corners also covers rotated content.
  Vec3 lo = m.multiplyPoint(corners[0]), hi = lo;
  for (const Vec3& p : corners) {
    const Vec3 q = m.multiplyPoint(p);
    lo = Vec3::min(lo, q);
    hi = Vec3::max(hi, q);
  }
  Vec3 size = hi - lo;
  Vec3 pos = lo + size * 0.5f;
  // Content smaller than the view counts as view-sized, placed by its pivot.
  const Vec2 pivot = c->pivot();
  // For content 100 high in a view 400 high with pivot y 1, the excess is 300: the centre drops by
  // 150 and the height becomes 400, so the top edge stays and the box grows downwards.
  const Vec3 excess = view_.size() - size;
  if (excess.x > 0) {
    pos.x -= excess.x * (pivot.x - 0.5f);
    size.x = view_.size().x;
  }
  if (excess.y > 0) {
    pos.y -= excess.y * (pivot.y - 0.5f);
    size.y = view_.size().y;
  }
  contentB_ = boundsOf(pos, size);
}

Bounds ScrollRect::viewBounds() {
  updateBounds();
  return view_;
}

Bounds ScrollRect::contentBounds() {
  updateBounds();
  return contentB_;
}

float ScrollRect::horizontalNormalizedPosition() {
  updateBounds();
  const float cs = contentB_.size().x, vs = view_.size().x;
  // Nothing is hidden here, so the division is avoided and the answer is just one end or the
  // other. Otherwise content 1000 wide, starting 150 left of a 400-wide view, gives 150 / 600 =
  // 0.25.
  if (cs <= vs || std::fabs(cs - vs) < 1e-4f) return view_.min().x > contentB_.min().x ? 1.f : 0.f;
  return (view_.min().x - contentB_.min().x) / (cs - vs);
}

float ScrollRect::verticalNormalizedPosition() {
  updateBounds();
  const float cs = contentB_.size().y, vs = view_.size().y;
  if (cs <= vs || std::fabs(cs - vs) < 1e-4f) return view_.min().y > contentB_.min().y ? 1.f : 0.f;
  return (view_.min().y - contentB_.min().y) / (cs - vs);
}

// Inverts the position getters: with 600 hidden, 0.25 puts the content's lower edge 150 before the
// view's. The value is not clamped. Velocity on this axis is cleared so that coasting does not
// carry the content off again.
void ScrollRect::setNormalizedPosition(float value, int axis) {
  RectTransform* c = content();
  if (!c || (axis != 0 && axis != 1)) return;
  updateBounds();
  const float hidden = contentB_.size()[axis] - view_.size()[axis];
  const float minPos = view_.min()[axis] - value * hidden;
  Vec3 lp = c->transform().localPosition();
  const float next = lp[axis] + minPos - contentB_.min()[axis];
  if (std::fabs(lp[axis] - next) > 0.01f) {
    lp[axis] = next;
    c->transform().setLocalPosition(lp);
    at(velocity_, axis) = 0;
    updateBounds();
  }
}

// Gives the shift that would bring the content back to cover the view after moving by delta, from
// the boxes last computed. With the view at 0 to 400 and content at 0 to 1000, a delta of 50 opens
// a gap on the left and yields -50. Since content counts as at least view-sized, both ends cannot
// gape together.
Vec2 ScrollRect::calculateOffset(Vec2 delta) const {
  Vec2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  Vec3 lo = contentB_.min(), hi = contentB_.max();
  if (horizontal) {
    lo.x += delta.x;
    hi.x += delta.x;
    const float maxOffset = view_.max().x - hi.x;
    const float minOffset = view_.min().x - lo.x;
    if (minOffset < -0.001f)
      offset.x = minOffset;
    else if (maxOffset > 0.001f)
      offset.x = maxOffset;
  }
  if (vertical) {
    lo.y += delta.y;
    hi.y += delta.y;
    const float maxOffset = view_.max().y - hi.y;
    const float minOffset = view_.min().y - lo.y;
    if (maxOffset > 0.001f)
      offset.y = maxOffset;
    else if (minOffset < -0.001f)
      offset.y = minOffset;
  }
  return offset;
}

void ScrollRect::setContentAnchoredPosition(Vec2 p) {
  RectTransform* c = content();
  if (!c) return;
  const Vec2 now = c->anchoredPosition();
  // A locked axis keeps its current coordinate, whatever the caller worked out for it.
  if (!horizontal) p.x = now.x;
  if (!vertical) p.y = now.y;
  if (p != now) {
    c->setAnchoredPosition(p);
    updateBounds();
  }
}

// Touching the view stops any coasting before a drag begins.
void ScrollRect::initializePotentialDrag(PointerEvent&) { velocity_ = {}; }

void ScrollRect::beginDrag(PointerEvent& e) {
  RectTransform* c = content();
  if (!c || !isActiveAndEnabled()) return;
  updateBounds();
  Vec2 local;
  if (!screenPointToLocal(viewRect(), e.position, local)) return;
  pointerStart_ = local;
  contentStart_ = c->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::drag(PointerEvent& e) {
  RectTransform* c = content();
  if (!dragging_ || !c || !isActiveAndEnabled()) return;
  Vec2 local;
  if (!screenPointToLocal(viewRect(), e.position, local)) return;
  updateBounds();
  // Measured from where the drag began, not from the last event, so the elastic resistance is not
  // applied on top of itself. The offset, however, needs the move from the present position,
  // because the content box describes that.
  Vec2 position = contentStart_ + (local - pointerStart_);
  const Vec2 offset = calculateOffset(position - c->anchoredPosition());
  // First pulls the content fully back to the edge; elastic movement then gives part of the
  // overshoot back, so 200 too far in a view of 400 shows as about 86. Clamped movement stays at
  // the edge.
  position += offset;
  if (movementType == MovementType::Elastic) {
    if (offset.x != 0) position.x -= rubberDelta(offset.x, view_.size().x);
    if (offset.y != 0) position.y -= rubberDelta(offset.y, view_.size().y);
  }
  setContentAnchoredPosition(position);
}

void ScrollRect::endDrag(PointerEvent&) { dragging_ = false; }

void ScrollRect::onDisable() {
  dragging_ = false;
  velocity_ = {};
}

void ScrollRect::lateUpdate() {
  RectTransform* c = content();
  if (!c) return;
  updateBounds();
  const float dt = Time::unscaledDeltaTime();
  Vec2 offset = calculateOffset({});
  if (!dragging_ && dt > 0 && (offset != Vec2{} || velocity_ != Vec2{})) {
    Vec2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      // Past an end the spring takes over from inertia, and its speed is stored so that the next
      // frame continues the same motion.
      if (movementType == MovementType::Elastic && at(offset, axis) != 0) {
        float speed = at(velocity_, axis);
        at(position, axis) = smoothDamp(at(position, axis), at(position, axis) + at(offset, axis),
                                        speed, elasticity, dt);
        if (std::fabs(speed) < 1) speed = 0;
        at(velocity_, axis) = speed;
      } else if (inertia) {
        // Raising the rate to dt makes the decay independent of frame rate: 0.135 keeps 13.5%
        // after one second and about 37% after half. Speeds below 1 are cut to 0, or coasting
        // would linger.
        at(velocity_, axis) *= std::pow(decelerationRate, dt);
        if (std::fabs(at(velocity_, axis)) < 1) at(velocity_, axis) = 0;
        at(position, axis) += at(velocity_, axis) * dt;
      } else {
        at(velocity_, axis) = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      // Coasting may have carried the new position past an end, so the offset is worked out again
      // for that move.
      offset = calculateOffset(position - c->anchoredPosition());
      position += offset;
    }
    setContentAnchoredPosition(position);
  }
  // Tracks the drag's speed so that letting go continues it. At dt 0.02 a fifth of the measured
  // speed is blended in, and from 0.1 s on it replaces the old one. This must come before
  // prevPosition_ is updated below, or the measured distance would be lost.
  if (dragging_ && inertia && dt > 0) {
    const Vec2 measured = (c->anchoredPosition() - prevPosition_) / dt;
    velocity_ = velocity_ + (measured - velocity_) * std::min(1.f, dt * 10.f);
  }
  const Vec2 now = c->anchoredPosition();
  // The first pass only records a baseline; later ones notify when the view, the content box or
  // the position differs from it, whether a drag, code or a resize caused that.
  if (!havePrev_ || !sameBounds(view_, prevView_) || !sameBounds(contentB_, prevContent_) ||
      now != prevPosition_) {
    if (havePrev_) onValueChanged.invoke(normalizedPosition());
    prevView_ = view_;
    prevContent_ = contentB_;
    prevPosition_ = now;
    havePrev_ = true;
  }
}

// ---------------------------------------------------------------- LayoutGroup
void LayoutGroup::apply() {
  RectTransform& self = rectOf(object());
  std::vector<RectTransform*> kids;
  for (int i = 0; i < object().childCount(); ++i) {
    SceneObject* c = object().child(i);
    // Destroyed or inactive children, and those without a rectangle, take neither room nor
    // spacing.
    if (!c || c->isDestroyed() || !c->activeSelf()) continue;
    if (auto* r = c->getComponent<RectTransform>()) kids.push_back(r);
  }
  const int main = axis == LayoutAxis::Horizontal ? 0 : 1;
  float total = 0;
  for (RectTransform* k : kids) total += comp(k->size(), main);
  if (!kids.empty()) total += spacing * static_cast<float>(kids.size() - 1);
  if (fitContent)
    self.setSizeWithCurrentAnchors(
        main, total + (main == 0 ? paddingLeft + paddingRight : paddingTop + paddingBottom));
  // Read after the resize above, so that children are placed against the fitted size.
  const Rect r = self.rect();
  const Vec2 align = anchorFraction(childAlignment);
  // In a row 300 wide with paddings of 10, children of 50 and 80 and spacing 10, the total is 140
  // and the surplus 140. Centred, the first child starts 80 from the left edge and the second 140.
  const float innerW = r.w - paddingLeft - paddingRight;
  const float innerH = r.h - paddingTop - paddingBottom;
  // Main axis runs left to right, or top to bottom; surplus space goes by the alignment.
  float cursor = main == 0 ? r.x + paddingLeft + (innerW - total) * align.x
                           : r.y + r.h - paddingTop - (innerH - total) * (1.f - align.y);
  for (RectTransform* k : kids) {
    const Vec2 s = k->size();
    const Vec2 pv = k->pivot();
    float left, bottom;
    if (main == 0) {
      left = cursor;
      bottom = r.y + paddingBottom + (innerH - s.y) * align.y;
      cursor += s.x + spacing;
    } else {
      // In a column the cursor marks the child's top edge and moves down, while positions count
      // upwards.
      bottom = cursor - s.y;
      left = r.x + paddingLeft + (innerW - s.x) * align.x;
      cursor -= s.y + spacing;
    }
    Transform& t = k->transform();
    const Vec3 lp = t.localPosition();
    // The local position places the pivot, not the corner: a child 100 wide with pivot 0.5 and its
    // left edge at 20 goes to x 70. Depth is kept.
    const Vec3 want{left + pv.x * s.x, bottom + pv.y * s.y, lp.z};
    // Writing only on a difference leaves settled children untouched on repeated layout passes.
    if (lp != want) t.setLocalPosition(want);
  }
}

}  // namespace p8
