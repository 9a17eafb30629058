// The browser seam: how the game's frames run, how the page sees the game, and how the store's
// file reaches the browser's storage. On the desktop every call here is a plain loop or nothing;
// in the browser (emscripten) the page's script (web/shell.js) is the other side.
#pragma once

#include <functional>
#include <string>

namespace p8 {

// Frame-time figures as --stats prints them: frames run, median and 99th percentile of the time
// spent in the game's frame work, in milliseconds.
struct FrameFigures {
  long frames = 0;
  double p50Ms = 0;
  double p99Ms = 0;
};

class Web {
 public:
  // True in the browser build.
  static constexpr bool kBrowser =
#ifdef __EMSCRIPTEN__
      true;
#else
      false;
#endif

  // Runs `frame` until it returns false, then `finish`, whose result is the exit status. On the
  // desktop a plain loop, returning that status. In the browser a page must never block, so
  // this leaves main without returning (nothing after the call runs) and the frames run from the
  // page's animation callback; the status goes to the page (window.p8.exitCode) when the last
  // frame has run. Both callables own what they use.
  // `paced`: one frame per display refresh (a window); else frames as fast as they come (a
  // run on the virtual clock), with the page still answering between slices of them.
  static int runFrames(std::function<bool()> frame, std::function<int()> finish, bool paced);

  // A run that ends before its frames (a bad command line, --help): the page gets the exit
  // status too. Returns `code`.
  static int endedEarly(int code);

  // After each frame: the page's frame count and, after the first, its ready flag.
  static void frameDone(long frames);

  // What the page's dumpState() and stats(from) return; `figures` gets the frame after which
  // the times count (0: all of them).
  static void setStateDump(std::function<std::string()> dump);
  static void setFigures(std::function<FrameFigures(long fromFrame)> figures);

  // The store's file changed on disk (a transaction committed): copy it to the browser's
  // persistent storage. Nothing on the desktop.
  static void storeCommitted();
  // Where the persistent store lives in the page's file system; empty on the desktop.
  static std::string storeFolder();
  // Work the desktop does on a thread (the store's retries) done a little at a time from the
  // frame instead; nothing on the desktop.
  static void pumpBackgroundWork();
};

}  // namespace p8
