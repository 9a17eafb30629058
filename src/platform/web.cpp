#include "platform/web.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/notice.h"
#include "platform/store.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace p8 {

namespace {

struct WebState {
  std::function<bool()> frame;
  std::function<int()> finish;
  std::function<std::string()> dump;
  std::function<FrameFigures(long)> figures;
  bool paced = true;
  bool storageRefused = false;
  Uint64 lastRetry = 0;
};

WebState& state() {
  static WebState s;
  return s;
}

}  // namespace

#ifdef __EMSCRIPTEN__

// The page's side (web/shell.js): window.p8 and the store's copy in IndexedDB.
EM_JS(void, p8PageFrameDone, (double frames), { P8Page.frameDone(frames); });
EM_JS(void, p8PageExit, (int code), { P8Page.exit(code); });
EM_JS(void, p8PageStoreCommitted, (), { P8Page.storeCommitted(); });
EM_JS(int, p8PageStorePersistent, (), { return P8Page.storePersistent() ? 1 : 0; });

namespace {
void browserFrame() {
  WebState& s = state();
  if (!s.frame) return;
  // A run on the virtual clock takes as many frames as fit in a slice of the page's time; a
  // paced run takes one per animation frame.
  const double until = emscripten_get_now() + (s.paced ? 0 : 12);
  bool more = true;
  do {
    more = s.frame();
  } while (more && emscripten_get_now() < until);
  if (more) return;
  emscripten_cancel_main_loop();
  s.frame = nullptr;
  const int code = s.finish ? s.finish() : 0;
  s.finish = nullptr;
  std::fflush(stdout);
  std::fflush(stderr);
  p8PageExit(code);
}

std::string& scratch() {
  static std::string text;
  return text;
}
}  // namespace

int Web::runFrames(std::function<bool()> frame, std::function<int()> finish, bool paced) {
  WebState& s = state();
  s.frame = std::move(frame);
  s.finish = std::move(finish);
  s.paced = paced;
  // The last argument leaves main here for good (the page keeps running), so its return can
  // never be taken for the run's end. Paced: the browser's animation callback (the display's
  // rate); else as soon as the page is free again.
  if (!paced) {
    emscripten_set_main_loop(browserFrame, 0, 0);
    emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    emscripten_exit_with_live_runtime();
  }
  emscripten_set_main_loop(browserFrame, 0, 1);
  return 0;
}

void Web::frameDone(long frames) { p8PageFrameDone(double(frames)); }

int Web::endedEarly(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  p8PageExit(code);
  return code;
}

void Web::storeCommitted() { p8PageStoreCommitted(); }

std::string Web::storeFolder() { return p8PageStorePersistent() ? "/store" : ""; }

void Web::pumpBackgroundWork() {
  // The store's retries of changes it could not write, every 250 ms as the desktop's thread does.
  WebState& s = state();
  const Uint64 now = SDL_GetTicks64();
  if (now - s.lastRetry < 250) return;
  s.lastRetry = now;
  if (!PlayerPrefs::path().empty()) {
    Store& store = PlayerPrefs::store();
    if (store.pendingWrites() > 0) store.flush(0);
  }
}

// Called by the page.
extern "C" {
EMSCRIPTEN_KEEPALIVE const char* p8_dump_state() {
  WebState& s = state();
  scratch() = s.dump ? s.dump() : std::string("{}");
  return scratch().c_str();
}

// The frame times after frame `from` (the page's stats(from): a level's after its first second).
EMSCRIPTEN_KEEPALIVE const char* p8_stats(int from) {
  WebState& s = state();
  const FrameFigures f = s.figures ? s.figures(std::max(0, from)) : FrameFigures{};
  char text[128];
  std::snprintf(text, sizeof text, "{\"frames\":%ld,\"p50_ms\":%.4f,\"p99_ms\":%.4f}", f.frames,
                f.p50Ms, f.p99Ms);
  scratch() = text;
  return scratch().c_str();
}

// The phone's back gesture or button: the game's back key, as Android's back key arrives.
EMSCRIPTEN_KEEPALIVE void p8_back() {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = SDLK_AC_BACK;
  e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}

// The browser would not keep the store (private mode, no quota, IndexedDB refused).
EMSCRIPTEN_KEEPALIVE void p8_storage_refused() {
  if (!state().storageRefused) {
    SDL_Log("store: the browser refuses to keep the store; progress is kept for this visit only");
    notices::post(Notice::StorageRefused);  // the player hears it once, as the game's toast
  }
  state().storageRefused = true;
}
}

#else

int Web::runFrames(std::function<bool()> frame, std::function<int()> finish, bool) {
  while (frame()) {
  }
  return finish();
}

void Web::frameDone(long) {}
int Web::endedEarly(int code) { return code; }
void Web::storeCommitted() {}
std::string Web::storeFolder() { return {}; }
void Web::pumpBackgroundWork() {}

#endif

void Web::setStateDump(std::function<std::string()> dump) { state().dump = std::move(dump); }
void Web::setFigures(std::function<FrameFigures(long)> figures) {
  state().figures = std::move(figures);
}

}  // namespace p8
