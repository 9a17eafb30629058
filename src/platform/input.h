// Touch and pointer input: one primary pointer (the mouse, or the first finger down), its
// position in screen points (render.h), its button this frame, the motion axes "Mouse X" and
// "Mouse Y", keys, and pointer events on the collider under the pointer.
//
// Every event - from SDL or injected by a test - goes through Input::handleEvent and is
// applied at the start of the next frame, so tests drive the same path a finger does.
//
// Pointer events on colliders (frame step 4): the interface hit test runs first; when it
// claims the pointer the colliders get nothing for that press. Otherwise the collider under
// the pointer gets onPointerDown on every component of its object; while the button is held
// that object gets onPointerDrag every frame (wherever the pointer is), and onPointerUp on
// release; every frame the pointer rests over a collider its object gets onPointerOver.
#pragma once

#include <SDL.h>

#include <functional>
#include <string_view>
#include <vector>

#include "platform/app.h"
#include "platform/camera.h"
#include "platform/math.h"
#include "platform/object.h"

namespace p8 {

// Axis values are pointer motion this frame in design pixels times this factor: one unit is
// 1/108 of the view's height, the same on every screen (see docs/controls.md).
constexpr float kPointerAxisScale = 0.15f;

class Input : public App::System {
 public:
  static Input& get();  // of the current app

  // --- queries, valid for the whole frame ---
  static Vec2 mousePosition();                  // primary pointer, screen points
  static bool getMouseButtonDown(int button);   // 0: went down this frame
  static bool getMouseButtonUp(int button);     // 0: released this frame
  static bool getMouseButton(int button);       // 0: held
  static float getAxis(std::string_view name);  // "Mouse X", "Mouse Y"; others 0
  static bool getKeyDown(SDL_Keycode key);      // went down this frame
  static bool getKey(SDL_Keycode key);          // held
  static bool getKeyUp(SDL_Keycode key);
  // The back key went down this frame: the phone's back key, or Escape on a desktop.
  static bool backKeyDown();
  static int touchCount();  // fingers down
  // The primary pointer is a finger (not the mouse).
  static bool pointerIsTouch();

  // --- events ---
  // Queues an SDL event (mouse, finger, key, window); it takes effect at the next frame.
  // Mouse coordinates are design-frame pixels from the top-left; finger coordinates are
  // fractions of the design frame (what SDL delivers for a window with a logical size).
  void handleEvent(const SDL_Event& e);
  // Test helpers: the same events a mouse or a finger makes, at a screen point.
  void injectPointerDown(Vec2 screen, bool touch = true);
  void injectPointerMove(Vec2 screen, bool touch = true);
  void injectPointerUp(Vec2 screen, bool touch = true);
  void injectKeyDown(SDL_Keycode key);
  void injectKeyUp(SDL_Keycode key);

  // --- routing ---
  // The interface's hit test: true when the interface takes the pointer at this screen
  // point (a button over the table). Consulted at every press and every frame for "over".
  using HitTest = std::function<bool(Vec2 screen)>;
  void setInterfaceHitTest(HitTest test) { interfaceHit_ = std::move(test); }
  // The object whose collider lies under a screen point (nullptr for none). By default the
  // physics world's ray cast from the main camera through the point (triggers count, layer 2
  // "Ignore Raycast" does not); a scene or a test may set its own, which lasts until the
  // next scene load.
  using Picker = std::function<SceneObject*(Vec2 screen)>;
  void setPicker(Picker p) { picker_ = std::move(p); }
  SceneObject* pick(Vec2 screen) const;
  // The object that received the current press (nullptr when none).
  SceneObject* pressedObject() const { return pressed_.get(); }

  // Called with every window or app event the input sees (the window uses it).
  using EventSink = std::function<void(const SDL_Event&)>;
  void setEventSink(EventSink s) { sink_ = std::move(s); }
  // Pump SDL's own event queue at the start of every frame (off headless).
  void setPumpSdl(bool on) { pumpSdl_ = on; }

  // App::System
  void beginFrame() override;
  void dispatchInput() override;
  void sceneWillUnload() override;
  int order() const override { return system_order::kInput; }

 private:
  void apply(const SDL_Event& e);
  // SDL hands mouse events in the design frame's pixels (y down) and finger events as
  // fractions of it, once the window's renderer has a logical size; injected events use
  // the same units.
  static Vec2 mouseToScreen(float x, float y);
  static Vec2 fingerToScreen(float nx, float ny);
  static void send(SceneObject* o, void (Component::*hook)());

  std::vector<SDL_Event> queue_;
  bool pumpSdl_ = false;
  HitTest interfaceHit_;
  Picker picker_;
  EventSink sink_;

  Vec2 pos_;
  Vec2 delta_;
  bool held_ = false, down_ = false, up_ = false;
  bool touch_ = false;
  SDL_FingerID finger_ = 0;
  bool fingerActive_ = false;
  int fingers_ = 0;
  std::vector<SDL_Keycode> keysHeld_, keysDown_, keysUp_;
  Weak<SceneObject> pressed_;
};

}  // namespace p8
