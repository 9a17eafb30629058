/*
 * Keeps a list of named operations with the game time each falls due, and calls them through the
 * target's namedOps() table. The free functions pass their work to the current app's Invoker.
 * add() checks the name and queues the call, and runDue() takes due calls out one at a time, since
 * a running operation may change the list.
 */
#include "platform/invoke.h"

#include <SDL.h>

#include <limits>

#include "platform/app.h"

namespace p8 {

void invoke(Component& t, std::string_view op, float delay) {
  App::current().invoker().add(t, op, delay, 0);
}
void invokeRepeating(Component& t, std::string_view op, float delay, float interval) {
  App::current().invoker().add(t, op, delay, interval);
}
void cancelInvokes(Component& t) { App::current().invoker().cancel(t, {}); }
void cancelInvoke(Component& t, std::string_view op) { App::current().invoker().cancel(t, op); }
bool isInvoking(const Component& t, std::string_view op) {
  return App::current().invoker().pending(t, op);
}

void Invoker::add(Component& target, std::string_view op, float delay, float interval) {
  const NamedOps* ops = target.namedOps();
  if (!ops || !ops->count(std::string(op))) {
    SDL_Log("invoke: '%s' has no operation named '%.*s'", target.object().name().c_str(),
            static_cast<int>(op.size()), op.data());
    return;
  }
  // A negative delay counts as zero. Adding the same name twice queues two separate calls.
  calls_.push_back({Weak<Component>(&target), &target, std::string(op),
                    Time::time() + std::max(0.f, delay), interval, seq_++});
}

void Invoker::cancel(const Component& target, std::string_view op) {
  std::erase_if(calls_, [&](const Call& c) {
    return c.raw == &target && (op.empty() || c.op == op);
  });
}

bool Invoker::pending(const Component& target, std::string_view op) const {
  for (auto& c : calls_)
    if (c.raw == &target && c.target.get() && (op.empty() || c.op == op)) return true;
  return false;
}

void Invoker::runDue() {
  const double now = App::current().clocks().time;
  const std::uint64_t limit = seq_;  // calls added while running wait for the next frame
  for (;;) {
    // Earliest due call; a call may cancel or add others, so look again each time.
    std::size_t best = calls_.size();
    for (std::size_t i = 0; i < calls_.size(); ++i) {
      const Call& c = calls_[i];
      // The small tolerance lets a call run this frame when rounding puts its due time just past
      // now.
      if (c.seq >= limit || c.due > now + 1e-9) continue;
      if (best == calls_.size() || c.due < calls_[best].due ||
          (c.due == calls_[best].due && c.seq < calls_[best].seq))
        best = i;
    }
    if (best == calls_.size()) break;
    // A copy, because the operation may add or cancel calls and so move or remove the entry.
    Call call = calls_[best];
    if (call.interval > 0) {
      // Counts from the old due time, so late frames cause no drift. The new seq is past the
      // limit, which allows one round per runDue: due 1.0, interval 0.5, now 2.2 runs once and
      // leaves 1.5 for the next frame.
      calls_[best].due += call.interval;
      calls_[best].seq = seq_++;  // next round goes after everything already queued
    } else {
      calls_.erase(calls_.begin() + static_cast<std::ptrdiff_t>(best));
    }
    Component* target = call.target.get();
    if (!target || target->isDestroyed()) {
      cancel(*call.raw, {});
      continue;
    }
    auto it = target->namedOps()->find(call.op);
    if (it != target->namedOps()->end()) it->second(*target);
  }
}

}  // namespace p8
