// Value animation: tweens by end value, duration (game seconds) and easing.
//
//   tween::moveTo(transform(), {1, 2, 0}, 0.5f).setEase(Ease::OutBack).then([] { ... });
//
// A tween captures its start value when it starts (after its delay), so chained tweens
// read the value left by the previous one. A tween is killed with its target: once the
// target's life token says it is gone the tween stops without calling back. New kinds of
// target need no change here: build them on Tweens::to / Tweens::custom with a life token.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace p8 {

enum class Ease {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InSine, OutSine, InOutSine,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// Eased progress for t in 0..1; exactly 0 at t = 0 and 1 at t = 1 for every curve.
float evaluateEase(Ease ease, float t);
// "OutQuad", "outQuad", "easeOutQuad" and "out-quad" all name the same curve; unknown → OutQuad.
Ease easeByName(std::string_view name);

enum class Loop { Restart, Yoyo };

struct TweenState;

// Handle to a running tween; setters chain. A default handle is inert.
class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<TweenState> s) : s_(std::move(s)) {}
  Tween& setEase(Ease e);
  Tween& setDelay(float seconds);
  // count < 0 loops forever; each loop is one duration.
  Tween& setLoops(int count, Loop type = Loop::Restart);
  Tween& then(std::function<void()> onComplete);
  // Runs on real time instead of game time (for windows shown while the game is paused).
  Tween& setUnscaled(bool on = true);
  Tween& setId(const void* id);
  // Stops; with complete the end value is applied and the callback runs.
  void kill(bool complete = false);
  bool isActive() const;
  bool isPlaying() const;  // active and past its delay
  float elapsed() const;   // seconds since the delay ended

 private:
  std::shared_ptr<TweenState> s_;
};

struct TweenState {
  std::shared_ptr<Life> life;  // the target's token; null means "no target"
  const void* id = nullptr;    // for Tweens::kill(id)
  float duration = 0;
  float delay = 0;
  float elapsed = -1;  // <0 while waiting for the delay
  float waited = 0;
  int loops = 1;
  Loop loopType = Loop::Restart;
  Ease ease = Ease::OutQuad;
  bool unscaled = false;
  bool active = true;
  bool started = false;
  std::function<void()> onStart;           // captures start values
  std::function<void(float eased, float raw)> apply;  // eased 0..1 (may overshoot), raw 0..1
  std::function<void()> onComplete;
};

// All tweens of an app, advanced once per frame.
class Tweens {
 public:
  // Animates a value from its current reading to `end`.
  template <class T>
  static Tween to(std::shared_ptr<Life> life, const void* id, std::function<T()> get,
                  std::function<void(T)> set, T end, float duration) {
    auto from = std::make_shared<T>();
    return custom(
        std::move(life), id, duration, [from, get] { *from = get(); },
        [from, set, end](float e, float) { set(lerpValue(*from, end, e)); });
  }
  // Animates a property of `obj` read and written through its own accessors.
  template <class T, class O>
  static Tween property(std::shared_ptr<Life> life, const void* id, O* obj, T (O::*get)() const,
                        void (O::*set)(T), std::type_identity_t<T> end, float duration) {
    return to<T>(
        std::move(life), id, [obj, get] { return (obj->*get)(); },
        [obj, set](T v) { (obj->*set)(v); }, end, duration);
  }
  static Tween custom(std::shared_ptr<Life> life, const void* id, float duration,
                      std::function<void()> onStart, std::function<void(float, float)> apply);
  // Kills every tween started with this id (most targets use their own address).
  static int kill(const void* id, bool complete = false);

  void advance(float gameDt, float realDt);
  std::size_t count() const { return list_.size(); }
  void clear() { list_.clear(); }
  void add(std::shared_ptr<TweenState> s) { list_.push_back(std::move(s)); }
  int killId(const void* id, bool complete);

  static float lerpValue(float a, float b, float t) { return a + (b - a) * t; }
  static Vec3 lerpValue(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
  static Vec2 lerpValue(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
  static Color lerpValue(Color a, Color b, float t) { return Color::lerp(a, b, t); }
  static Quat lerpValue(Quat a, Quat b, float t) { return Quat::slerp(a, b, t); }

 private:
  std::vector<std::shared_ptr<TweenState>> list_;
};

// Tweens of transforms. Each is killed with the transform's object.
namespace tween {
Tween moveTo(Transform& t, Vec3 worldEnd, float duration);
Tween moveX(Transform& t, float worldX, float duration);
Tween moveY(Transform& t, float worldY, float duration);
Tween localMoveTo(Transform& t, Vec3 localEnd, float duration);
Tween localMoveX(Transform& t, float localX, float duration);
Tween localMoveY(Transform& t, float localY, float duration);
Tween scaleTo(Transform& t, Vec3 localScale, float duration);
Tween scaleTo(Transform& t, float uniformScale, float duration);
// To a world rotation given as Euler angles in degrees, by the shortest way.
Tween rotateTo(Transform& t, Vec3 eulerDegrees, float duration);
// Adds Euler angles to the local rotation over the duration (whole turns allowed).
Tween rotateBy(Transform& t, Vec3 eulerDegrees, float duration);
// Shakes about the position/scale at the start and returns there at the end.
// vibrato: shakes per second; randomness: degrees of direction change (0..180).
Tween shakePosition(Transform& t, float duration, Vec3 strength, int vibrato = 10,
                    float randomness = 90.f, bool fadeOut = true);
Tween shakeScale(Transform& t, float duration, Vec3 strength, int vibrato = 10,
                 float randomness = 90.f, bool fadeOut = true);
// Moves to worldEnd in `jumps` hops of `height` along world +y (the screen's up).
Tween jump(Transform& t, Vec3 worldEnd, float height, int jumps, float duration);
// A float with no target object (e.g. a counter shown on screen), killed with `life`.
Tween value(std::shared_ptr<Life> life, float from, float to, float duration,
            std::function<void(float)> set);
// Kills every tween of this transform.
int killAll(Transform& t, bool complete = false);
}  // namespace tween

}  // namespace p8
