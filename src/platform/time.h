// The two clocks: game time follows the time scale, real time does not.
// Tweens, routine waits, delayed calls and physics run on game time; deferred
// actions and real-time waits on the wall clock.
#pragma once

#include <cstdint>

namespace p8 {

// The project's default time scale. The level countdown waits 2 s of game time per shown
// second, which matches this, so the game runs at one speed from the first level on.
constexpr float kDefaultTimeScale = 2.f;
// Game time between two fixed steps (physics, fixed-step hooks).
constexpr float kFixedDeltaTime = 0.02f;
// A long hitch (a debugger stop, a slow load) never advances real time by more than this.
constexpr double kMaxFrameDelta = 0.25;

// A source of real time in seconds.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() = 0;
};

// SDL's performance counter: the clock of a window or an off-screen run.
class SdlClock final : public Clock {
 public:
  SdlClock();
  double now() override;

 private:
  std::uint64_t start_ = 0;
  double frequency_ = 1;
};

// A clock that only moves when told to: headless runs advance it one frame at a time,
// so the same inputs give the same frames.
class VirtualClock final : public Clock {
 public:
  double now() override { return t_; }
  void advance(double seconds) { t_ += seconds; }

 private:
  double t_ = 0;
};

// Read-only view of the current app's clocks (see App for the writer).
struct Time {
  static float deltaTime();          // game seconds this frame (the fixed step inside fixed hooks)
  static float unscaledDeltaTime();  // real seconds this frame
  static double time();              // game seconds since start
  static double unscaledTime();      // real seconds since start
  static float timeScale();
  static void setTimeScale(float s);  // clamped to >= 0
  static float fixedDeltaTime() { return kFixedDeltaTime; }
  static std::int64_t frameCount();
  static bool inFixedStep();
};

}  // namespace p8
