/*
 * Runs coroutines as cooperative tasks tied to a host component. start stores a routine and runs
 * it to its first wait; awaiting a wait records it in the promise, and later passes resume the
 * routine once that wait is due. A routine that awaits another keeps it as a child, so an entry
 * holds a chain in which only the innermost wait counts. A frame belongs to a Routine until
 * release, then to an entry or a parent's promise, and is freed through destroyTree.
 */
#include "platform/routine.h"

#include <SDL.h>

#include <algorithm>
#include <exception>

#include "platform/app.h"

namespace p8 {

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrowing recovers the exception's type. Afterwards the routine counts as done, so a parent
    // awaiting it goes on as after a normal return.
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
  // The child goes first, since its locals may refer to the parent's.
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
  // Taking the handle keeps the awaited Routine's destructor from freeing the frame a second time.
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
  // The deadline counts from the moment of suspension: at time 10, waitSeconds(0.5) is due at
  // 10.5.
  if (w.kind == RoutineWait::Kind::GameTime) w.until = c.time + w.seconds;
  if (w.kind == RoutineWait::Kind::RealTime) w.until = c.unscaledTime + w.seconds;
  h.promise().wait = std::move(w);
}

WaitAwaiter waitSeconds(float s) { return {{RoutineWait::Kind::GameTime, s, 0, {}}}; }
WaitAwaiter waitRealtime(float s) { return {{RoutineWait::Kind::RealTime, s, 0, {}}}; }
// The predicate is first called in a later pass, so even a true condition suspends the routine. An
// empty function is never due.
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

namespace {
// Empties the entry's handle before freeing the frame: the destructors of the routine's locals
// may stop routines themselves, and must not find this one again.
void freeEntry(Routine::Handle& handle) {
  Routine::Handle h = handle;
  handle = {};
  destroyTree(h);
}
}  // namespace

void RoutineScheduler::clear() {
  // A routine's locals may start or stop routines as they go; take batches until none is left.
  while (!entries_.empty()) {
    std::vector<Entry> batch;
    batch.swap(entries_);
    for (auto& e : batch) freeEntry(e.handle);
  }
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
  // Stored before its first run, so that stopAll called from the body already finds it.
  entries_.push_back({id, Weak<Component>(&host), host.routineEpoch_, h});
  // Up to the first wait, inside this call, like any function call.
  run(entries_.size() - 1, [](Routine::Handle top) {
    top.resume();
    return top.done();
  });
  return {id};
}

template <class Advance>
void RoutineScheduler::run(std::size_t index, Advance advance) {
  // Entries are only appended while a routine runs (never erased), so the index holds.
  Routine::Handle h = entries_[index].handle;
  running_.push_back(h);
  const bool finished = advance(h);
  running_.pop_back();
  // Looked up again, since routines started by advance may have made the vector reallocate.
  Entry& e = entries_[index];
  if (e.handle == h && (finished || e.stopRequested)) freeEntry(e.handle);
}

void RoutineScheduler::end(Entry& e) {
  if (!e.handle) return;
  if (std::find(running_.begin(), running_.end(), e.handle) != running_.end()) {
    e.stopRequested = true;  // its frame is on the stack; it ends at its next wait
    return;
  }
  freeEntry(e.handle);
}

void RoutineScheduler::stop(RoutineId id) {
  // Indexed with a fresh size each turn, because freeing a routine may run destructors that append
  // entries.
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].id == id.value) end(entries_[i]);
}

void RoutineScheduler::stopAll(const Component& host) {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].handle && entries_[i].host.get() == &host) end(entries_[i]);
}

void RoutineScheduler::dropDestroyedHosts() {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].handle) continue;
    const Component* host = entries_[i].host.get();
    if (!host || host->isDestroyed()) end(entries_[i]);
  }
  // Erasing shifts the indices held by run, so emptied entries stay while a routine is running.
  if (running_.empty())
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.handle; }),
        entries_.end());
}

bool RoutineScheduler::alive(const Entry& e) const {
  Component* host = e.host.get();
  // An epoch that has moved on since start drops the routine even if the host is active now.
  return host && !host->isDestroyed() && host->routineEpoch_ == e.epoch &&
         host->object().activeInHierarchy();
}

bool RoutineScheduler::step(Routine::Handle h, bool endOfFrame) {
  auto& p = h.promise();
  if (p.child) {
    // When a child finishes, its parent resumes in the same pass, without waiting another frame.
    if (!step(p.child, endOfFrame)) return false;
    destroyTree(p.child);
    // Cleared before resuming, since the parent may set a new child at once.
    p.child = {};
    h.resume();
    return h.done();
  }
  auto& c = App::current().clocks();
  bool due = false;
  using K = RoutineWait::Kind;
  switch (p.wait.kind) {
    case K::None:
      due = !endOfFrame;
      break;
    case K::GameTime:
      // The margin absorbs rounding, so a clock at 10.4999999999 meets a deadline of 10.5 without
      // another frame.
      due = !endOfFrame && c.time + 1e-9 >= p.wait.until;
      break;
    case K::RealTime:
      due = !endOfFrame && c.unscaledTime + 1e-9 >= p.wait.until;
      break;
    case K::Until:
      due = !endOfFrame && p.wait.predicate && p.wait.predicate();
      break;
    case K::NextFrame:
      due = !endOfFrame;
      break;
    case K::EndOfFrame:
      due = endOfFrame;
      break;
  }
  if (!due) return false;
  // Reset before resuming, because the body stores its next wait in the same field.
  p.wait = {};
  h.resume();
  return h.done();
}

void RoutineScheduler::pass(bool endOfFrame) {
  // Routines started during this pass wait for the next one.
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!entries_[i].handle) continue;
    if (!alive(entries_[i])) {
      freeEntry(entries_[i].handle);
      continue;
    }
    run(i, [&](Routine::Handle top) { return step(top, endOfFrame); });
  }
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.handle; }),
      entries_.end());
}

void RoutineScheduler::resumeDue() { pass(false); }
void RoutineScheduler::resumeEndOfFrame() { pass(true); }

namespace {
// Both parameters are taken by value, so they live on in the coroutine frame after Wait returns.
Routine deferred(float delay, std::function<void()> action) {
  co_await waitRealtime(delay);
  action();
}
}  // namespace

void WaitExtantion::Wait(Component& host, float delay, std::function<void()> action) {
  startRoutine(host, deferred(delay, std::move(action)));
}

}  // namespace p8
