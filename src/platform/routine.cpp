#include "platform/routine.h"

#include <SDL.h>

#include <exception>

#include "platform/app.h"

namespace p8 {

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    SDL_Log("routine stopped by an exception: %s", e.what());
  } catch (...) {
    SDL_Log("routine stopped by an unknown exception");
  }
}

namespace {
void destroyTree(Routine::Handle h) {
  if (!h) return;
  destroyTree(h.promise().child);
  h.promise().child = {};
  h.destroy();
}
}  // namespace

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    destroyTree(h_);
    h_ = o.h_;
    o.h_ = {};
  }
  return *this;
}

Routine::~Routine() { destroyTree(h_); }

bool Routine::await_suspend(Handle parent) {
  Handle child = release();
  child.resume();  // runs until its first wait
  if (child.done()) {
    destroyTree(child);
    return false;  // the parent goes on at once
  }
  parent.promise().child = child;
  return true;
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
  auto& c = App::current().clocks();
  RoutineWait w = wait;
  if (w.kind == RoutineWait::Kind::GameTime) w.until = c.time + w.seconds;
  if (w.kind == RoutineWait::Kind::RealTime) w.until = c.unscaledTime + w.seconds;
  h.promise().wait = std::move(w);
}

WaitAwaiter waitSeconds(float s) { return {{RoutineWait::Kind::GameTime, s, 0, {}}}; }
WaitAwaiter waitRealtime(float s) { return {{RoutineWait::Kind::RealTime, s, 0, {}}}; }
WaitAwaiter waitUntil(std::function<bool()> p) {
  return {{RoutineWait::Kind::Until, 0, 0, std::move(p)}};
}
WaitAwaiter nextFrame() { return {{RoutineWait::Kind::NextFrame, 0, 0, {}}}; }
WaitAwaiter endOfFrame() { return {{RoutineWait::Kind::EndOfFrame, 0, 0, {}}}; }

RoutineId startRoutine(Component& host, Routine routine) {
  return App::current().routines().start(host, std::move(routine));
}
void stopRoutine(RoutineId id) { App::current().routines().stop(id); }
void stopAllRoutines(Component& host) { App::current().routines().stopAll(host); }

RoutineScheduler::~RoutineScheduler() { clear(); }

void RoutineScheduler::clear() {
  for (auto& e : entries_) destroyTree(e.handle);
  entries_.clear();
}

RoutineId RoutineScheduler::start(Component& host, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return {};
  if (host.isDestroyed() || !host.object().activeInHierarchy()) {
    SDL_Log("startRoutine: '%s' is inactive or destroyed; the routine does not run",
            host.object().name().c_str());
    destroyTree(h);
    return {};
  }
  const std::uint64_t id = nextId_++;
  const std::uint32_t epoch = host.routineEpoch_;
  h.resume();  // up to the first wait, inside this call, like any function call
  if (h.done()) {
    destroyTree(h);
    return {id};
  }
  entries_.push_back({id, Weak<Component>(&host), epoch, h});
  return {id};
}

void RoutineScheduler::stop(RoutineId id) {
  for (auto& e : entries_)
    if (e.id == id.value && e.handle) {
      destroyTree(e.handle);
      e.handle = {};
    }
}

void RoutineScheduler::stopAll(const Component& host) {
  for (auto& e : entries_)
    if (e.handle && e.host.get() == &host) {
      destroyTree(e.handle);
      e.handle = {};
    }
}

bool RoutineScheduler::alive(const Entry& e) const {
  Component* host = e.host.get();
  return host && !host->isDestroyed() && host->routineEpoch_ == e.epoch &&
         host->object().activeInHierarchy();
}

bool RoutineScheduler::step(Routine::Handle h, bool endOfFrame) {
  auto& p = h.promise();
  if (p.child) {
    if (!step(p.child, endOfFrame)) return false;
    destroyTree(p.child);
    p.child = {};
    h.resume();
    return h.done();
  }
  auto& c = App::current().clocks();
  bool due = false;
  using K = RoutineWait::Kind;
  switch (p.wait.kind) {
    case K::None: due = !endOfFrame; break;
    case K::GameTime: due = !endOfFrame && c.time + 1e-9 >= p.wait.until; break;
    case K::RealTime: due = !endOfFrame && c.unscaledTime + 1e-9 >= p.wait.until; break;
    case K::Until: due = !endOfFrame && p.wait.predicate && p.wait.predicate(); break;
    case K::NextFrame: due = !endOfFrame; break;
    case K::EndOfFrame: due = endOfFrame; break;
  }
  if (!due) return false;
  p.wait = {};
  h.resume();
  return h.done();
}

void RoutineScheduler::pass(bool endOfFrame) {
  // Routines started during this pass wait for the next one.
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Routine::Handle h = entries_[i].handle;
    if (!h) continue;
    if (!alive(entries_[i])) {
      destroyTree(h);
      entries_[i].handle = {};
      continue;
    }
    if (step(h, endOfFrame)) {
      // The entry may have been stopped from inside the routine itself.
      if (entries_[i].handle == h) {
        destroyTree(h);
        entries_[i].handle = {};
      }
    }
  }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const Entry& e) { return !e.handle; }),
                 entries_.end());
}

void RoutineScheduler::resumeDue() { pass(false); }
void RoutineScheduler::resumeEndOfFrame() { pass(true); }

namespace {
Routine deferred(float delay, std::function<void()> action) {
  co_await waitRealtime(delay);
  action();
}
}  // namespace

void WaitExtantion::Wait(Component& host, float delay, std::function<void()> action) {
  startRoutine(host, deferred(delay, std::move(action)));
}

}  // namespace p8
