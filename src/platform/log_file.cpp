/*
 * Routes SDL's log lines through writeLine, which hands each one to the output function that was
 * installed before and then appends it, with the time, to an open file. One State is shared by the
 * functions and guarded by its mutex. LogFile::open first closes any open log, moves a regular
 * file aside, opens a fresh one, and only then saves SDL's current function and installs
 * writeLine. LogFile::close undoes this in turn: file out of the state, old function back, file
 * closed.
 */
#include "platform/log_file.h"

#include <SDL.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace p8 {

namespace fs = std::filesystem;

namespace {

struct State {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::string path;
  SDL_LogOutputFunction previous = nullptr;
  void* previousData = nullptr;
};

State& state() {
  static State s;
  return s;
}

void writeLine(void*, int category, SDL_LogPriority priority, const char* message) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.previous) s.previous(s.previousData, category, priority, message);
  if (!s.file) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  std::fprintf(s.file, "%s %s\n", stamp, message);
  // Flushed line by line, so what was logged just before a crash is already out of the process's
  // buffer.
  std::fflush(s.file);
}

}  // namespace

std::string LogFile::defaultPath() {
  if (const char* env = std::getenv("P8_LOG"); env && *env) return env;
  fs::path base;
  if (const char* state = std::getenv("XDG_STATE_HOME");
      state && *state && fs::path(state).is_absolute())
    base = state;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = fs::path(home) / ".local" / "state";
  else
    return {};
  return (base / "PocketEight" / "pocket-eight.log").string();
}

bool LogFile::open(const std::string& path) {
  // Also puts the earlier output function back. Otherwise writeLine would be saved below as its
  // own predecessor and would call itself while holding the mutex.
  close();
  if (path.empty()) return false;
  std::error_code ec;
  const fs::path file(path);
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  // Only a file of our own is kept as the run before: a device (P8_LOG=/dev/null) or a pipe
  // is written to as it is, never moved.
  if (fs::is_regular_file(file, ec)) fs::rename(file, path + ".1", ec);
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "log: cannot write %s; logging to stderr only\n", path.c_str());
    return false;
  }
  State& s = state();
  SDL_LogOutputFunction previous = nullptr;
  void* previousData = nullptr;
  SDL_LogGetOutputFunction(&previous, &previousData);
  {
    std::lock_guard lock(s.mutex);
    s.previous = previous;
    s.previousData = previousData;
    s.file = f;
    s.path = path;
  }
  // Outside our lock: SDL holds its own while it calls writeLine.
  SDL_LogSetOutputFunction(writeLine, nullptr);
  return true;
}

void LogFile::close() {
  State& s = state();
  std::FILE* f = nullptr;
  {
    std::lock_guard lock(s.mutex);
    if (!s.file) return;
    // writeLine holds the mutex for its whole line, so once the pointer is taken out no line can
    // still be using the file when it is closed.
    std::swap(f, s.file);
    s.path.clear();
  }
  SDL_LogSetOutputFunction(s.previous, s.previousData);
  std::fclose(f);
}

std::string LogFile::path() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.path;
}

}  // namespace p8
