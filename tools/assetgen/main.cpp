// assetgen: draws and synthesises the game's textures and sounds and copies its fonts into a
// data folder. Usage: assetgen [--force] [--verbose] [--doc FILE] OUT_DIR
//
// Runs are cheap when nothing changed: a stamp file in OUT_DIR that is newer than this
// program, with every listed file present, means the outputs are current.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "assets.h"
#include "output.h"
#include "text.h"

namespace fs = std::filesystem;
using namespace p8::assetgen;

namespace {

constexpr const char* kStampName = ".assetgen-stamp";

// Resolves the running program through Linux's /proc, then falls back to argv[0]. An empty path
// means neither worked, and upToDate then skips the age comparison.
fs::path selfPath(const char* argv0) {
  std::error_code ec;
  fs::path p = fs::canonical("/proc/self/exe", ec);
  if (!ec) return p;
  p = fs::canonical(argv0, ec);
  return ec ? fs::path() : p;
}

// Any doubt counts as out of date: an unreadable stamp, an unreadable program time or an absent
// asset all lead to a new run. Assets are only checked for presence, so one replaced by hand does
// not trigger a rebuild.
bool upToDate(const fs::path& out, const fs::path& self, const Catalogue& cat) {
  std::error_code ec;
  fs::path stamp = out / kStampName;
  auto stampTime = fs::last_write_time(stamp, ec);
  if (ec) return false;
  if (!self.empty()) {
    auto selfTime = fs::last_write_time(self, ec);
    // Equal times count as current; only a program newer than the stamp forces a rebuild.
    if (ec || stampTime < selfTime) return false;
  }
  for (const Asset& a : cat)
    if (!fs::exists(out / a.path, ec)) return false;
  return true;
}

// `sizes` runs parallel to `cat`, with the text that each make call filled in at the same index.
std::string docText(const Catalogue& cat, const std::vector<std::string>& sizes) {
  std::string s =
      "# Generated assets\n\n"
      "Every file below is drawn or synthesised by `tools/assetgen` (fonts are copied from the\n"
      "system DejaVu package). The build runs it into `data/` through the `assets` target; the\n"
      "files are not committed. Any of them may be replaced by hand-made art of the same name.\n\n"
      "Run by hand: `build/assetgen [--force] [--doc docs/assets.md] data`.\n\n"
      "Conventions:\n\n"
      "- PNGs are RGBA with straight alpha; colour under transparent pixels is bled outward from\n"
      "  the shapes so filtered sampling never darkens edges.\n"
      "- Ball maps are equirectangular (2:1): u runs east with longitude from -180 deg at u = 0,\n"
      "  v from the north pole (v = 0) to the south pole. The number circles sit on the equator\n"
      "  at u = 0.25 and u = 0.75 and read upright in the image itself; stripes are a band of\n"
      "  |z| < 0.47 around the equator.\n"
      "- Cue sprites lie horizontally with the butt at the left and the tip at the right edge;\n"
      "  the power cue is vertical with the tip up.\n"
      "- 9-slice borders: panel.png 56 px on every side; button_*.png 56 px left and right;\n"
      "  progress and star bars 24 px / 20 px (half their height) left and right.\n"
      "- White sprites (glyph_*, circle, ring, glow, white, particle_*) are meant to be tinted.\n"
      "- Sounds are 16-bit PCM mono WAV at 44.1 kHz, peaks at or below -1 dBFS, with short fades\n"
      "  at both ends, except the loops (music_loop, electric_hum, warning_tick), which are cut\n"
      "  to join seamlessly. Sound numbers refer to the sound service's effect list.\n\n"
      "| File | Size | Purpose |\n|---|---|---|\n";
  for (size_t i = 0; i < cat.size(); ++i)
    s += "| `" + cat[i].path + "` | " + sizes[i] + " | " + cat[i].purpose + " |\n";
  return s;
}

}  // namespace

// Exits with 0 on success or when nothing needs doing, 1 when a step fails and 2 for bad
// arguments.
int main(int argc, char** argv) {
  bool force = false, verbose = false;
  fs::path out, doc;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--force") {
      force = true;
    } else if (a == "--verbose") {
      verbose = true;
    } else if (a == "--doc" && i + 1 < argc) {
      // Consumes the next argument as the file name. A trailing --doc without one fails the test
      // above and ends in the usage message, as does a second output folder.
      doc = argv[++i];
      force = true;  // the sizes come from a real run
    } else if (!a.empty() && a[0] != '-' && out.empty()) {
      out = a;
    } else {
      std::fprintf(stderr, "usage: assetgen [--force] [--verbose] [--doc FILE] OUT_DIR\n");
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: assetgen [--force] [--verbose] [--doc FILE] OUT_DIR\n");
    return 2;
  }

  const Catalogue cat = fullCatalogue();
  const fs::path self = selfPath(argv[0]);
  // Tested before any library is initialised, so a run with nothing to do stays cheap.
  if (!force && upToDate(out, self, cat)) {
    std::printf("assetgen: %zu assets in %s are up to date\n", cat.size(), out.c_str());
    return 0;
  }

  // SDL_Init creates SDL's log lock now, on this thread: left to the worker threads, the
  // first ones to log at the same moment race to create it and can deadlock.
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "assetgen: SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  if (TTF_Init() != 0) {
    SDL_Log("assetgen: TTF_Init failed: %s", TTF_GetError());
    return 1;
  }
  // Loads the PNG writer up front: SDL_image initialises it lazily, which is not safe when
  // the worker threads all save their first image at once.
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
    SDL_Log("assetgen: IMG_Init(PNG) failed: %s (falling back to SDL_image's own writer)",
            IMG_GetError());
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> sizes(cat.size());
  // One slot per asset, written only by the worker that claimed its index, so no lock is needed.
  // It holds char because vector<bool> packs its flags into shared bytes, where writes to
  // neighbouring slots would race.
  std::vector<char> ok(cat.size(), 0);
  std::atomic<size_t> nextJob{0};
  auto worker = [&] {
    // The atomic increment hands out each index once. With 3 assets and 2 threads, 0, 1 and 2 are
    // worked on, then 3 and 4 send both threads out of the loop.
    for (size_t i; (i = nextJob++) < cat.size();) {
      auto t0 = std::chrono::steady_clock::now();
      ok[i] = cat[i].make(out / cat[i].path, sizes[i]);
      if (verbose)
        std::printf("%8.1f ms  %s\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count(),
                    cat[i].path.c_str());
    }
  };
  // hardware_concurrency may return 0 when the count is unknown, so at least one worker is kept; a
  // 64-thread machine gets 16.
  unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  // Joining makes the workers' writes to `ok` and `sizes` visible here, and it must come before
  // the font and image libraries are shut down.
  for (std::thread& t : pool) t.join();
  // SDL_ttf needs fonts closed while it is still initialised, so this goes before TTF_Quit.
  closeFonts();
  TTF_Quit();
  IMG_Quit();

  size_t failed = 0;
  // Failures are reported after the join, in catalogue order, whichever thread finished first. One
  // failed asset does not stop the others from being made.
  for (size_t i = 0; i < cat.size(); ++i)
    if (!ok[i]) {
      SDL_Log("assetgen: FAILED %s", cat[i].path.c_str());
      ++failed;
    }
  if (failed) {
    SDL_Log("assetgen: %zu of %zu assets failed; the stamp is not written", failed, cat.size());
    return 1;
  }
  std::string list;
  for (const Asset& a : cat) list += a.path + "\n";
  // Written only once all assets have succeeded, so its time can vouch for them. upToDate looks at
  // that time and not at the list inside.
  if (!writeTextAtomically(out / kStampName, list)) return 1;
  // The stamp already exists if this fails, but --doc implies force, so repeating the command
  // still does a full run.
  if (!doc.empty() && !writeTextAtomically(doc, docText(cat, sizes))) return 1;
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("assetgen: wrote %zu assets to %s in %.2f s (%u threads)\n", cat.size(), out.c_str(),
              secs, threads);
  return 0;
}
