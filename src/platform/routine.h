// Routines: C++20 coroutines owned by a component, resumed by the app between frames.
//
//   Routine blink(Sprite& s) { for (;;) { s.toggle(); co_await waitSeconds(0.5f); } }
//   startRoutine(*this, blink(sprite));
//
// A routine runs at once until its first wait, then resumes when the wait is over. It is
// dropped (never resumed again) when its host component is destroyed or its object is
// deactivated; a destroyed host's routines are freed with it, before its memory goes, so the
// locals of a routine may refer to the host to the end. A routine stopped while it runs (by
// itself, or by stopAllRoutines on its host from inside its body) goes on to its next wait and
// ends there. Waits name their clock: waitSeconds is game time, waitRealtime real time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/coroutine.h"
#include "platform/object.h"

namespace p8 {

struct RoutineWait {
  enum class Kind { None, GameTime, RealTime, Until, NextFrame, EndOfFrame };
  Kind kind = Kind::None;
  double seconds = 0;  // GameTime / RealTime: duration, turned into `until` when suspended
  double until = 0;
  std::function<bool()> predicate;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::coroutine_handle<promise_type> child;  // a nested routine being awaited
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();
  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

  // Awaiting a routine runs it as a child; the parent resumes when it ends.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  bool await_suspend(Handle parent);
  void await_resume() const noexcept {}

 private:
  Handle h_;
};

struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

WaitAwaiter waitSeconds(float gameSeconds);
WaitAwaiter waitRealtime(float realSeconds);
WaitAwaiter waitUntil(std::function<bool()> predicate);
WaitAwaiter nextFrame();
WaitAwaiter endOfFrame();

// Identifies a started routine so it can be stopped early.
struct RoutineId {
  std::uint64_t value = 0;
};

RoutineId startRoutine(Component& host, Routine routine);
void stopRoutine(RoutineId id);
void stopAllRoutines(Component& host);

// Runs the app's routines; the app calls it between frames.
class RoutineScheduler {
 public:
  ~RoutineScheduler();
  RoutineId start(Component& host, Routine routine);
  void stop(RoutineId id);
  void stopAll(const Component& host);
  // Resumes every routine whose wait is over (not end-of-frame waits).
  void resumeDue();
  // Resumes routines waiting for the end of the frame.
  void resumeEndOfFrame();
  std::size_t count() const { return entries_.size(); }
  // Frees at once every routine whose host is marked destroyed; the app calls it after the
  // hosts' destroy hooks and before their memory goes.
  void dropDestroyedHosts();
  void clear();

 private:
  struct Entry {
    std::uint64_t id;
    Weak<Component> host;
    std::uint32_t epoch;
    Routine::Handle handle;
    bool stopRequested = false;  // stopped while running: ends at its next wait
  };
  void pass(bool endOfFrame);
  bool alive(const Entry& e) const;
  // Ends the entry's routine, or, while it runs, asks it to end at its next wait.
  void end(Entry& e);
  // Resumes the entry through `advance`, marked as running; frees it when it has finished or
  // was stopped meanwhile. Looks the entry up by id afterwards: the list may have grown.
  template <class Advance>
  void run(std::size_t index, Advance advance);
  // Advances a routine tree; returns true when the top routine has finished.
  bool step(Routine::Handle h, bool endOfFrame);
  std::vector<Entry> entries_;
  std::vector<Routine::Handle> running_;  // top routines resumed right now, outermost first
  std::uint64_t nextId_ = 1;
};

// Deferred actions: `WaitExtantion::Wait(host, delay, action)` runs action once, delay seconds
// of real time later, as a routine of host. Never inside the call, not even for a delay of 0;
// dropped when the host is destroyed or deactivated first; several per host are independent.
struct WaitExtantion {
  static void Wait(Component& host, float delay, std::function<void()> action);
};

}  // namespace p8
