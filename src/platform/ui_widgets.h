// Interactive widgets: buttons, sliders, scroll views, and layout groups that line children up.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/ui_canvas.h"
#include "platform/ui_event.h"
#include "platform/ui_graphic.h"
#include "platform/ui_rect.h"

namespace p8 {

// Tints of a selectable's target graphic by state (multiplied with its own colour).
struct ColorBlock {
  Color normal{1, 1, 1, 1};
  Color highlighted{1.06f, 1.06f, 1.06f, 1};
  Color pressed{0.80f, 0.80f, 0.80f, 1};
  Color disabled{0.62f, 0.62f, 0.62f, 0.65f};
  float fadeDuration = 0.08f;  // real seconds
};

// Base of widgets that react to the pointer: interactable, with a pressed look (a tint of the
// target graphic and a scale of the drawn subtree, so it never fights a tween of the scale).
class Selectable : public Component, public PointerDownHandler, public PointerUpHandler {
 public:
  bool interactable() const { return interactable_; }
  void setInteractable(bool on) { interactable_ = on; }
  // Own flag and every canvas group above.
  bool isInteractable() const;
  bool isPressed() const { return pressed_; }
  bool isHovered() const { return hovered_; }

  // The graphic that shows the state; defaults to the graphic on this object.
  Graphic* targetGraphic() const;
  void setTargetGraphic(Graphic* g) { target_.set(*this, g); }
  ColorBlock colors;
  // Drawn scale while pressed (1 for none).
  float pressedScale = 0.94f;

  // The tint and scale being shown now (the canvas reads them).
  Color currentTint() const { return tint_; }
  float visualScale() const { return scale_; }

  void pointerDown(PointerEvent& e) override;
  void pointerUp(PointerEvent& e) override;
  void start() override { snapLook(); }
  void lateUpdate() override;
  void onDisable() override;

  // --- used by the event system ---
  void setHovered(bool on) { hovered_ = on; }

 protected:
  Selectable() = default;
  Selectable(const Selectable& o);
  void snapLook();

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  bool hovered_ = false;
  TreeRef<Graphic> target_;
  Color tint_{1, 1, 1, 1};
  float scale_ = 1;
};

class Button : public Clonable<Button, Selectable>, public PointerClickHandler {
 public:
  Button() = default;
  Button(const Button& o) = default;
  UIEvent<> onClick;
  // Adds a click listener that calls a screen's dispatcher with a name (the object's name
  // when empty): gameBtn("HomeBtn"), menuBtn("PLayBtn").
  void bindDispatcher(std::function<void(const std::string&)> dispatcher, std::string name = {});
  // Clicks as if tapped (when interactable).
  void press();
  void pointerClick(PointerEvent& e) override;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Clonable<Slider, Selectable>, public DragHandler {
 public:
  Slider() = default;
  Slider(const Slider& o) = default;

  float value() const { return value_; }
  // Clamped (and rounded with wholeNumbers); onValueChanged runs when the value changes.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  float normalizedValue() const;
  void setNormalizedValue(float t);
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  void setRange(float min, float max);
  bool wholeNumbers() const { return whole_; }
  void setWholeNumbers(bool on);
  SliderDirection direction() const { return direction_; }
  void setDirection(SliderDirection d);

  // The fill grows from the start to the value; the handle sits at the value. Either may be
  // null. The handle moves inside its parent's rectangle.
  void setFillRect(RectTransform* r);
  void setHandleRect(RectTransform* r);
  RectTransform* fillRect() const { return fill_.get(*this); }
  RectTransform* handleRect() const { return handle_.get(*this); }

  UIEvent<float> onValueChanged;

  void pointerDown(PointerEvent& e) override;
  void initializePotentialDrag(PointerEvent& e) override;
  void beginDrag(PointerEvent&) override {}
  void drag(PointerEvent& e) override;
  void endDrag(PointerEvent&) override {}
  void awake() override { updateVisuals(); }

 private:
  void set(float v, bool notify);
  void updateDrag(const PointerEvent& e);
  void updateVisuals();
  int axis() const;
  bool reversed() const;
  float value_ = 0;
  float min_ = 0, max_ = 1;
  bool whole_ = false;
  SliderDirection direction_ = SliderDirection::LeftToRight;
  TreeRef<RectTransform> fill_, handle_;
  Vec2 offset_;
};

enum class MovementType { Unrestricted, Elastic, Clamped };

// Content moved inside a viewport by dragging, with inertia, and with elasticity at the ends.
// Normalised positions: 0 shows the content's left (bottom) end, 1 its right (top) end.
class ScrollRect : public Clonable<ScrollRect>, public DragHandler {
 public:
  ScrollRect() = default;
  ScrollRect(const ScrollRect& o) = default;

  RectTransform* content() const { return content_.get(*this); }
  void setContent(RectTransform* r) { content_.set(*this, r); }
  // Null: the scroll view's own rectangle is the viewport.
  RectTransform* viewport() const { return viewport_.get(*this); }
  void setViewport(RectTransform* r) { viewport_.set(*this, r); }
  RectTransform& viewRect() const;

  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds the content takes to spring back
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second

  Vec2 velocity() const { return velocity_; }
  void setVelocity(Vec2 v) { velocity_ = v; }
  void stopMovement() { velocity_ = {}; }

  float horizontalNormalizedPosition();
  void setHorizontalNormalizedPosition(float v) { setNormalizedPosition(v, 0); }
  float verticalNormalizedPosition();
  void setVerticalNormalizedPosition(float v) { setNormalizedPosition(v, 1); }
  Vec2 normalizedPosition() {
    return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
  }
  void setNormalizedPosition(float v, int axis);

  // Viewport and content (grown to at least the viewport) in the viewport's space.
  Bounds viewBounds();
  Bounds contentBounds();
  bool isDragging() const { return dragging_; }

  UIEvent<Vec2> onValueChanged;

  void initializePotentialDrag(PointerEvent& e) override;
  void beginDrag(PointerEvent& e) override;
  void drag(PointerEvent& e) override;
  void endDrag(PointerEvent& e) override;
  void lateUpdate() override;
  void onDisable() override;

 private:
  void updateBounds();
  Vec2 calculateOffset(Vec2 delta) const;
  void setContentAnchoredPosition(Vec2 p);
  TreeRef<RectTransform> content_, viewport_;
  Bounds view_, contentB_;
  Vec2 velocity_;
  bool dragging_ = false;
  Vec2 pointerStart_, contentStart_;
  Vec2 prevPosition_;
  Bounds prevView_, prevContent_;
  bool havePrev_ = false;
};

enum class LayoutAxis { Horizontal, Vertical };

// Lines its active children up in a row or a column, keeping their sizes; can size itself to
// fit them along that axis (a scroll view's content).
class LayoutGroup : public Clonable<LayoutGroup> {
 public:
  LayoutAxis axis = LayoutAxis::Horizontal;
  float spacing = 0;
  float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  bool fitContent = false;
  // Places the children now (the canvas does it every layout pass).
  void apply();
};

}  // namespace p8
