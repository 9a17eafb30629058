// Collects SDL_Log lines while it lives, for tests that check what the game tells the player's
// log (and how often).
#pragma once

#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace p8::testing {

// Takes over SDL's log output for its lifetime and keeps the messages for tests to read or count.
// The previous output function is saved on construction and restored on destruction, so nested
// captures must end in reverse order. Meanwhile messages do not reach that earlier output. The
// mutex guards the lines, as logging may come from another thread.
class LogCapture {
 public:
  LogCapture() {
    SDL_LogGetOutputFunction(&oldFn_, &oldData_);
    SDL_LogSetOutputFunction(&LogCapture::collect, this);
  }
  ~LogCapture() { SDL_LogSetOutputFunction(oldFn_, oldData_); }
  // SDL holds this object's address, which a copy would not share.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Returns a copy, so the caller can read it without the lock.
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // Lines that contain `part`.
  int count(std::string_view part) {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(),
                      [part](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 private:
  static void collect(void* self, int, SDL_LogPriority, const char* message) {
    auto* me = static_cast<LogCapture*>(self);
    std::lock_guard<std::mutex> lock(me->mutex_);
    me->lines_.emplace_back(message ? message : "");
  }
  SDL_LogOutputFunction oldFn_ = nullptr;
  void* oldData_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace p8::testing
