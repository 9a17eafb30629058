// Interface events: listener lists (a button's onClick, a slider's onValueChanged), the
// pointer event a widget receives, and the handler interfaces the event system looks for.
//
// The event system (ui_canvas.h) sends each event to the nearest object, from the one hit
// upwards through its parents, that has an active component implementing the handler; every
// such component of that object gets it. A press that turns into a drag of some other handler
// (a button inside a scroll view) is released without a click.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace p8 {

// A list of listeners called in the order they were added.
template <class... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;
  // Returns an id for removeListener.
  int addListener(Listener fn) {
    listeners_.emplace_back(++nextId_, std::move(fn));
    return nextId_;
  }
  void removeListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](const auto& l) { return l.first == id; }),
                     listeners_.end());
  }
  void removeAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }
  // A listener may add or remove listeners; the call goes to the list as it was.
  void invoke(Args... args) const {
    auto copy = listeners_;
    for (auto& l : copy) l.second(args...);
  }

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 0;
};

class Canvas;

// What a widget learns about the primary pointer. Positions are screen points (render.h).
struct PointerEvent {
  Vec2 position;
  Vec2 pressPosition;
  Vec2 delta;                      // since the previous frame
  SceneObject* hit = nullptr;      // the top-most raycast target under the pointer
  SceneObject* pressed = nullptr;  // the object that took the press
  bool dragging = false;
  bool eligibleForClick = false;
  bool touch = false;
  // A drag handler may clear it at the press to start dragging at the first movement.
  bool useDragThreshold = true;
};

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void pointerDown(PointerEvent& e) = 0;
};

class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void pointerUp(PointerEvent& e) = 0;
};

// Up on the same object that took the press, without a drag in between.
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void pointerClick(PointerEvent& e) = 0;
};

class DragHandler {
 public:
  virtual ~DragHandler() = default;
  // At the press, before any drag: stop a coasting scroll view, for instance.
  virtual void initializePotentialDrag(PointerEvent&) {}
  virtual void beginDrag(PointerEvent& e) = 0;
  virtual void drag(PointerEvent& e) = 0;
  virtual void endDrag(PointerEvent& e) = 0;
};

// A reference from a widget to a component of its own object tree that still points into the
// right tree after instantiate: a copy finds the same place (by child indices) in its copy.
// Targets outside the widget's tree are kept as they are.
template <class T>
class TreeRef {
 public:
  void set(const Component& owner, T* target) {
    target_ = target;
    path_.clear();
    inTree_ = false;
    if (!target) return;
    const SceneObject* root = &owner.object();
    for (const SceneObject* o = &target->object(); o; o = o->parent()) {
      if (o == root) {
        inTree_ = true;
        std::reverse(path_.begin(), path_.end());
        return;
      }
      path_.push_back(o->transform().siblingIndex());
    }
    path_.clear();
  }
  T* get(const Component& owner) const {
    T* t = target_.get();
    if (!inTree_) return t;
    const SceneObject* root = &owner.object();
    if (t && t->object().transform().isChildOf(root->transform())) return t;
    const SceneObject* o = root;
    for (int i : path_) {
      o = o->child(i);
      if (!o) return nullptr;
    }
    t = o->getComponent<T>();
    target_ = t;
    return t;
  }

 private:
  mutable Weak<T> target_;
  std::vector<int> path_;
  bool inTree_ = false;
};

}  // namespace p8
