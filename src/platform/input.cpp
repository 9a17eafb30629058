/*
 * Turns a queue of SDL events into the state of one pointer and the keys for a frame, then calls
 * pointer hooks from it. Events wait in queue_ until beginFrame applies them through apply() and
 * works out the flags and the motion. dispatchInput reads those flags, so it has to run after
 * beginFrame in the same frame. The static queries read the same state from the current app's
 * input.
 */
#include "platform/input.h"

#include <algorithm>

#include "platform/physics.h"

namespace p8 {

Input& Input::get() { return App::current().system<Input>(); }

namespace {
// Null when there is no app or it has no input system; the static queries then answer zero or
// false.
Input* current() { return App::exists() ? App::current().findSystem<Input>() : nullptr; }

bool contains(const std::vector<SDL_Keycode>& v, SDL_Keycode k) {
  return std::find(v.begin(), v.end(), k) != v.end();
}
}  // namespace

Vec2 Input::mousePosition() {
  Input* in = current();
  return in ? in->pos_ : Vec2{};
}
bool Input::getMouseButtonDown(int b) {
  Input* in = current();
  return b == 0 && in && in->down_;
}
bool Input::getMouseButtonUp(int b) {
  Input* in = current();
  return b == 0 && in && in->up_;
}
bool Input::getMouseButton(int b) {
  Input* in = current();
  return b == 0 && in && in->held_;
}
float Input::getAxis(std::string_view name) {
  Input* in = current();
  if (!in) return 0;
  // A move of 10 design pixels gives 1.5. Mouse Y is positive upward, since pos_ counts from the
  // bottom.
  if (name == "Mouse X") return in->delta_.x * kPointerAxisScale;
  if (name == "Mouse Y") return in->delta_.y * kPointerAxisScale;
  return 0;
}
bool Input::getKeyDown(SDL_Keycode k) {
  Input* in = current();
  return in && contains(in->keysDown_, k);
}
bool Input::backKeyDown() { return getKeyDown(SDLK_AC_BACK) || getKeyDown(SDLK_ESCAPE); }
bool Input::getKey(SDL_Keycode k) {
  Input* in = current();
  return in && contains(in->keysHeld_, k);
}
bool Input::getKeyUp(SDL_Keycode k) {
  Input* in = current();
  return in && contains(in->keysUp_, k);
}
int Input::touchCount() {
  Input* in = current();
  return in ? in->fingers_ : 0;
}
bool Input::pointerIsTouch() {
  Input* in = current();
  return in && in->touch_;
}

// Both conversions flip y, because SDL counts down from the top and screen points count up from
// the bottom. A finger at (0.5, 0.25) lands at half the width and three quarters of the height.
Vec2 Input::mouseToScreen(float x, float y) { return {x, float(kDesignHeight) - y}; }
Vec2 Input::fingerToScreen(float nx, float ny) {
  return {nx * float(kDesignWidth), (1.f - ny) * float(kDesignHeight)};
}

// ------------------------------------------------------------------------ events

void Input::handleEvent(const SDL_Event& e) { queue_.push_back(e); }

namespace {
// One pointer event as SDL would deliver it: the first finger, or the left mouse button.
SDL_Event pointerEvent(Uint32 fingerType, Uint32 mouseType, Vec2 s, bool touch) {
  // The inverse of mouseToScreen and fingerToScreen, so apply() gets back the point given here.
  // Zero initialisation leaves the mouse's `which` at 0, which keeps apply() from dropping the
  // event as one made from a touch.
  SDL_Event e{};
  if (touch) {
    e.type = fingerType;
    // The same id for down, move and up, as apply() follows a finger by its id.
    e.tfinger.fingerId = 1;
    e.tfinger.x = s.x / kDesignWidth;
    e.tfinger.y = 1.f - s.y / kDesignHeight;
  } else if (mouseType == SDL_MOUSEMOTION) {
    e.type = mouseType;
    // Mouse events carry whole pixels, so x 10.7 arrives as 10; the finger path keeps the
    // fraction.
    e.motion.x = int(s.x);
    e.motion.y = int(float(kDesignHeight) - s.y);
  } else {
    e.type = mouseType;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = mouseType == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = int(s.x);
    e.button.y = int(float(kDesignHeight) - s.y);
  }
  return e;
}

SDL_Event keyEvent(Uint32 type, SDL_Keycode key) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  return e;
}
}  // namespace

void Input::injectPointerDown(Vec2 s, bool touch) {
  handleEvent(pointerEvent(SDL_FINGERDOWN, SDL_MOUSEBUTTONDOWN, s, touch));
}

void Input::injectPointerMove(Vec2 s, bool touch) {
  handleEvent(pointerEvent(SDL_FINGERMOTION, SDL_MOUSEMOTION, s, touch));
}

void Input::injectPointerUp(Vec2 s, bool touch) {
  handleEvent(pointerEvent(SDL_FINGERUP, SDL_MOUSEBUTTONUP, s, touch));
}

void Input::injectKeyDown(SDL_Keycode key) { handleEvent(keyEvent(SDL_KEYDOWN, key)); }

void Input::injectKeyUp(SDL_Keycode key) { handleEvent(keyEvent(SDL_KEYUP, key)); }

void Input::beginFrame() {
  if (pumpSdl_ && SDL_WasInit(SDL_INIT_EVENTS)) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
          queue_.push_back(e);
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          // Keys go both to the queue and to the sink. Other non-pointer events go to the sink at
          // once and are not queued.
          queue_.push_back(e);
          if (sink_) sink_(e);
          break;
        default:
          if (sink_) sink_(e);
          break;
      }
    }
  }

  // Only the edges are cleared. held_ and keysHeld_ last across frames until a release is applied.
  down_ = up_ = false;
  keysDown_.clear();
  keysUp_.clear();
  Vec2 start = pos_;
  // Apply queued events in order. A second change of the button in one frame (a tap that
  // went down and up between two frames) waits for the next frame, so every press is seen
  // down in one frame and up in a later one, as the colliders expect.
  std::size_t i = 0;
  bool changed = false;
  for (; i < queue_.size(); ++i) {
    const SDL_Event& e = queue_[i];
    const bool press = (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
                        e.type == SDL_FINGERDOWN || e.type == SDL_FINGERUP);
    const bool wasHeld = held_;
    if (press && changed) {
      // Would this event change the button state? Then stop here.
      const bool wouldChange =
          (e.type == SDL_MOUSEBUTTONDOWN && !held_ && e.button.button == SDL_BUTTON_LEFT &&
           e.button.which != SDL_TOUCH_MOUSEID) ||
          (e.type == SDL_MOUSEBUTTONUP && held_ && !touch_ && e.button.button == SDL_BUTTON_LEFT &&
           e.button.which != SDL_TOUCH_MOUSEID) ||
          (e.type == SDL_FINGERDOWN && !held_) ||
          (e.type == SDL_FINGERUP && fingerActive_ && e.tfinger.fingerId == finger_);
      // This event and everything behind it stay queued, motion and keys included, so their order
      // is kept. With down, move, up, down waiting, the first frame takes down and move, the
      // second takes up, the third takes the last down.
      if (wouldChange) break;
    }
    apply(e);
    if (held_ != wasHeld) {
      changed = true;
      // Without this a finger landing far from the last position would count as motion: from x
      // 100, a press at 500 moved to 520 gives 20, not 420.
      if (held_) start = pos_;  // a new press: motion counts from where it went down
    }
  }
  queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(i));
  delta_ = pos_ - start;
}

void Input::apply(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // made from a finger; we read fingers
      // While a finger holds the press, the mouse may not pull the pointer away from it.
      if (held_ && touch_) break;
      pos_ = mouseToScreen(float(e.motion.x), float(e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      pos_ = mouseToScreen(float(e.button.x), float(e.button.y));
      if (held_) break;
      held_ = down_ = true;
      touch_ = false;
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      // The mouse can end only a press it began, not one held by a finger.
      if (!held_ || touch_) break;
      pos_ = mouseToScreen(float(e.button.x), float(e.button.y));
      held_ = false;
      up_ = true;
      break;
    case SDL_FINGERDOWN:
      // Counts every finger for touchCount(), also those that do not become the primary pointer.
      ++fingers_;
      if (held_) break;  // only the first finger (or the mouse already pressed) is primary
      finger_ = e.tfinger.fingerId;
      fingerActive_ = true;
      pos_ = fingerToScreen(e.tfinger.x, e.tfinger.y);
      held_ = down_ = true;
      touch_ = true;
      break;
    case SDL_FINGERMOTION:
      // finger_ keeps its old id after a release, so fingerActive_ must be tested too.
      if (fingerActive_ && e.tfinger.fingerId == finger_)
        pos_ = fingerToScreen(e.tfinger.x, e.tfinger.y);
      break;
    case SDL_FINGERUP:
      // Held at zero for a finger whose down event was not counted.
      fingers_ = std::max(0, fingers_ - 1);
      if (!fingerActive_ || e.tfinger.fingerId != finger_) break;
      // A finger still on the screen does not take over; the next press needs a new finger down.
      fingerActive_ = false;
      pos_ = fingerToScreen(e.tfinger.x, e.tfinger.y);
      held_ = false;
      up_ = true;
      break;
    case SDL_KEYDOWN:
      if (e.key.repeat) break;
      if (!contains(keysHeld_, e.key.keysym.sym)) keysHeld_.push_back(e.key.keysym.sym);
      keysDown_.push_back(e.key.keysym.sym);
      break;
    case SDL_KEYUP:
      // A key pressed and released between two frames is in keysDown_ and keysUp_ for that frame
      // but no longer in keysHeld_.
      keysHeld_.erase(std::remove(keysHeld_.begin(), keysHeld_.end(), e.key.keysym.sym),
                      keysHeld_.end());
      keysUp_.push_back(e.key.keysym.sym);
      break;
    default:
      // Reached by window and app events given to handleEvent; pumped ones went to the sink in
      // beginFrame.
      if (sink_) sink_(e);
      break;
  }
}

// ------------------------------------------------------------------------ dispatch

SceneObject* Input::pick(Vec2 screen) const {
  // A picker replaces the ray cast entirely, so it needs neither a main camera nor a physics
  // world.
  if (picker_) return picker_(screen);
  // The collider the camera's ray meets first, triggers included; the "Ignore Raycast"
  // layer (2) is never hit.
  Camera* cam = Camera::main();
  auto* world = App::current().findSystem<PhysicsWorld>();
  if (!cam || !world) return nullptr;
  const Ray ray = cam->screenPointToRay(screen);
  const float reach = std::max(0.f, cam->farClipPlane() - cam->nearClipPlane());
  auto hit = world->raycast(ray.origin, ray.direction, reach, ~(1u << 2), true);
  if (!hit || !hit->collider) return nullptr;
  return &hit->collider->object();
}

void Input::send(SceneObject* o, void (Component::*hook)()) {
  if (!o || o->isDestroyed() || !o->activeInHierarchy()) return;
  // Hooks may add or remove components: walk a snapshot with weak handles.
  std::vector<Weak<Component>> list;
  for (auto& c : o->components()) list.emplace_back(c.get());
  // Each component is checked just before its call, since an earlier hook may have destroyed or
  // disabled it.
  for (auto& w : list)
    if (Component* c = w.get(); c && !c->isDestroyed() && c->isActiveAndEnabled()) (c->*hook)();
}

void Input::dispatchInput() {
  // A press that starts on the interface leaves pressed_ empty, so no drag or up follows it. One
  // that started on a collider keeps its object even when the pointer slides over the interface.
  const bool overInterface = interfaceHit_ && interfaceHit_(pos_);
  SceneObject* hit = overInterface ? nullptr : pick(pos_);
  // The hooks below may destroy the object before onPointerOver is sent, hence a weak handle.
  Weak<SceneObject> hitRef(hit);

  if (down_) {
    pressed_.reset();
    if (hit) {
      // Set before the hook runs, so pressedObject() already answers inside onPointerDown.
      pressed_ = hit;
      send(hit, &Component::onPointerDown);
    }
  } else if (!held_) {
    if (SceneObject* p = pressed_.get()) {
      // Cleared first, so inside onPointerUp pressedObject() is null.
      pressed_.reset();
      send(p, &Component::onPointerUp);
    }
    pressed_.reset();
  } else if (SceneObject* p = pressed_.get()) {
    // Drags start the frame after the press, as the down_ branch takes the first one.
    send(p, &Component::onPointerDrag);
  }
  if (SceneObject* h = hitRef.get()) send(h, &Component::onPointerOver);
}

void Input::sceneWillUnload() {
  // A button still held across the load then sends no drag or up to an object of the old scene.
  pressed_.reset();
  picker_ = nullptr;
}

}  // namespace p8
