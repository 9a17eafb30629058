/*
 * Keeps a first-in, first-out queue of notices behind one mutex, with a flag per kind that lets a
 * kind in once. post sets the flag and queues; take and peek read the front, and taking a notice
 * leaves its flag set, so the same kind stays out until reset clears both.
 */
#include "platform/notice.h"

#include <deque>
#include <mutex>

namespace p8::notices {
namespace {

// Counted from the last enumerator: StorageRefused is 5, so there are 6 kinds. A kind added after
// it must take its place here, or posted would be indexed past its end.
constexpr int kKinds = static_cast<int>(Notice::StorageRefused) + 1;

struct Queue {
  std::mutex mutex;
  std::deque<Notice> waiting;
  bool posted[kKinds] = {};
};

Queue& queue() {
  static Queue q;
  return q;
}

}  // namespace

void post(Notice n) {
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  bool& once = q.posted[static_cast<int>(n)];
  if (once) return;
  once = true;
  // A later word on the same matter replaces an earlier one still waiting: "saved" after
  // "kept for later" needs only the good news.
  if (n == Notice::StoreSavedLater) std::erase(q.waiting, Notice::StoreBusy);
  // An urgent notice jumps the queue, so the next take returns it ahead of older ones.
  if (urgent(n))
    q.waiting.push_front(n);
  else
    q.waiting.push_back(n);
}

std::optional<Notice> take() {
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  if (q.waiting.empty()) return std::nullopt;
  const Notice n = q.waiting.front();
  q.waiting.pop_front();
  return n;
}

std::optional<Notice> peek() {
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  if (q.waiting.empty()) return std::nullopt;
  return q.waiting.front();
}

bool pending() {
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  return !q.waiting.empty();
}

std::string_view text(Notice n) {
  switch (n) {
    case Notice::StoreReadOnly:
      return "Progress can't be saved on this device right now";
    case Notice::StoreBusy:
      return "Saving is delayed - your progress is kept";
    case Notice::StoreSavedLater:
      return "Your progress is saved";
    case Notice::StoreNotSavedAtExit:
      return "Your latest progress could not be saved";
    case Notice::StoreMovedAside:
      return "Your saved game was damaged - starting a new one";
    case Notice::StorageRefused:
      return "The browser refused storage - progress won't be kept";
  }
  // Reached only for a value that is no enumerator; the text is then empty.
  return {};
}

void reset() {
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  q.waiting.clear();
  for (bool& b : q.posted) b = false;
}

}  // namespace p8::notices
