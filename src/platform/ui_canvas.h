// Canvases, canvas groups, clipping masks and the event system that routes the pointer.
//
// Units. A canvas lays out its tree in canvas pixels and places it in the world, so a widget's
// world position means what it means for any scene object:
//  - a screen canvas (the default) is the design frame: 1280 x 720 canvas pixels, one canvas
//    pixel per screen point, centred in front of the main camera at planeDistance and scaled
//    by 1 / camera.pixelsPerUnit() (72 canvas pixels per world unit at orthographic size 5);
//    with no camera it sits at the origin at that same default scale;
//  - a world canvas keeps its own transform and size, at kWorldCanvasPixelsPerUnit.
//
// Order. Canvases draw on the sorting layer "UI" (after the world), by sortingOrder; within a
// canvas parents draw before children and siblings in order, so the last drawn is on top. The
// event system hits the top-most raycast target: the reverse of that order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/render.h"
#include "platform/ui_event.h"
#include "platform/ui_rect.h"

namespace p8 {

class Graphic;
class Selectable;
struct UINodeCache;

constexpr float kWorldCanvasPixelsPerUnit = 100.f;
// Pointer travel (screen points) before a press becomes a drag.
constexpr float kDragThreshold = 10.f;

enum class CanvasMode { Screen, World };

// Multiplies the alpha of everything below it; can make its tree non-interactable or let the
// pointer pass through it.
class CanvasGroup : public Clonable<CanvasGroup> {
 public:
  float alpha() const { return alpha_; }
  void setAlpha(float a) { alpha_ = clamp01(a); }
  bool interactable() const { return interactable_; }
  void setInteractable(bool on) { interactable_ = on; }
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void setBlocksRaycasts(bool on) { blocksRaycasts_ = on; }
  // Stops the effect of groups above this one.
  bool ignoreParentGroups() const { return ignoreParent_; }
  void setIgnoreParentGroups(bool on) { ignoreParent_ = on; }

 private:
  float alpha_ = 1;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParent_ = false;
};

// Clips everything below it to its rectangle (a scroll view's viewport), for drawing and for
// the pointer alike.
class RectMask2D : public Clonable<RectMask2D> {};

// One graphic as the canvas sees it this frame.
struct UIItem {
  Graphic* graphic = nullptr;
  Mat4 toScreen;
  Color multiply{1, 1, 1, 1};
  int clip = -1;  // index into the canvas's clip rectangles; -1 none
  bool blocksRaycasts = true;
};

class Canvas : public Component, public Drawable {
 public:
  Canvas() = default;
  ~Canvas() override;

  CanvasMode mode() const { return mode_; }
  void setMode(CanvasMode m) { mode_ = m; }
  int sortingOrder() const { return sortingOrder_; }
  void setSortingOrder(int o) { sortingOrder_ = o; }
  // World units in front of the camera (screen canvases).
  float planeDistance() const { return planeDistance_; }
  void setPlaneDistance(float d) { planeDistance_ = d; }
  // World canvases may sort among world drawers; screen canvases always use "UI".
  void setSortingLayerName(std::string_view name) { sortingLayer_ = SortingLayers::id(name); }

  RectTransform& rectTransform() const { return rectOf(object()); }

  // Places the canvas, applies layout groups and brings every layout rectangle up to date.
  void updateLayout();
  // updateLayout() on every canvas (layout code calls it before reading positions).
  static void forceUpdateCanvases();
  // The canvas whose tree holds o, or null.
  static Canvas* of(const SceneObject& o);

  // A transform's own space to screen points.
  Mat4 localToScreen(const Transform& t) const;
  // Target pixels per canvas pixel (window pixels when drawing on a window).
  float rasterScale() const;

  // The graphics in draw order with their placement this frame.
  void collect(std::vector<UIItem>& out, std::vector<Rect>& clips);
  // The top-most raycast target under a screen point, or null.
  Graphic* raycast(Vec2 screen);

  // Drawable
  DrawKey drawKey() const override;
  void draw(DrawContext& dc) override;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  std::uint64_t registrationSeq() const { return seq_; }

 private:
  friend class EventSystem;
  void fitToCamera();
  Mat4 canvasToScreen() const;  // the root's world space to screen points
  CanvasMode mode_ = CanvasMode::Screen;
  int sortingOrder_ = 0;
  int sortingLayer_ = -1;  // -1: "UI"
  float planeDistance_ = 10;
  std::uint64_t seq_ = 0;
  std::vector<UIItem> items_;
  std::vector<Rect> clips_;
};

// The engine service that lays out canvases and routes the primary pointer to widgets, before
// the input module hands it to colliders (it installs the input's interface hit test).
class EventSystem : public App::System {
 public:
  EventSystem();
  ~EventSystem() override;
  static EventSystem& get();

  // The top-most raycast target under a screen point over every canvas, or null.
  Graphic* raycast(Vec2 screen);
  // The object holding the current press (null when none).
  SceneObject* pressedObject() const { return pressed_.get(); }
  bool dragging() const { return dragging_; }
  // Cancels the current press and drag without a click (a window closing under the finger).
  void cancelPointer();

  // Canvases in draw order, bottom first.
  std::vector<Canvas*> canvases();

  // App::System
  void dispatchInput() override;
  void sceneWillUnload() override;
  int order() const override { return system_order::kInterface; }

  // --- used by canvases ---
  void add(Canvas& c);
  void remove(Canvas& c);
  UINodeCache& nodes();

 private:
  // Up (and click, when asked) on the pressed object, end of any drag, then no press.
  void releasePointer(PointerEvent& e, bool click);
  void processPointer();
  void updateHover(SceneObject* hit, bool touch);
  std::vector<Canvas*> canvases_;
  std::uint64_t nextSeq_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the input's hit test
  std::unique_ptr<UINodeCache> nodes_;
  Weak<SceneObject> pressed_;  // the object whose handler took the press
  Weak<SceneObject> dragged_;  // the drag handler's object
  Weak<Selectable> hovered_;
  Vec2 pressPosition_;
  Vec2 lastPosition_;
  bool havePress_ = false;
  bool dragging_ = false;
  bool eligibleForClick_ = false;
  bool useDragThreshold_ = true;
  // This frame's hit under the pointer, while nothing since could have changed it.
  struct FrameHit {
    Graphic* graphic = nullptr;
    Vec2 position;
    bool valid = false;
  } frameHit_;
};

// The point of a layout rectangle's own space under a screen point; false when the rectangle
// is scaled to nothing or lies on no canvas.
bool screenPointToLocal(const RectTransform& rt, Vec2 screen, Vec2& local);

}  // namespace p8
