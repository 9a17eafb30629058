// levelcheck: validates every table layout and level file of the data folder and prints what it
// found. Exit status 0 when everything is playable, 1 otherwise.
//   levelcheck [--data-dir DIR] [--quiet]
//   levelcheck [--data-dir DIR] --play [options]: the bot plays every level (see play.h)
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/resources.h"
#include "play.h"
#include "play/game_content.h"
#include "play/level_check.h"

int main(int argc, char** argv) {
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--data-dir") && i + 1 < argc) {
      p8::Resources::setDataDir(argv[++i]);
    } else if (!std::strcmp(argv[i], "--play")) {
      SDL_LogSetAllPriority(SDL_LOG_PRIORITY_ERROR);
      return levelcheck::play(argc - i - 1, argv + i + 1, argv[0]);
    } else if (!std::strcmp(argv[i], "--quiet")) {
      quiet = true;
    } else {
      std::fprintf(stderr,
                   "usage: levelcheck [--data-dir DIR] [--quiet]\n       levelcheck [--data-dir "
                   "DIR] --play [--help]\n");
      return 2;
    }
  }
  if (quiet) SDL_LogSetAllPriority(SDL_LOG_PRIORITY_ERROR);
  const p8::CheckReport report =
      p8::checkContent(p8::content::kTableSpriteCount, p8::content::kMinNumberedLevels);
  std::printf("levelcheck: data folder %s\n", p8::Resources::dataDir().c_str());
  for (const auto& n : report.notes) std::printf("  %s\n", n.c_str());
  for (const auto& e : report.errors) std::printf("ERROR %s\n", e.c_str());
  std::printf("levelcheck: %s (%zu problems)\n", report.ok() ? "ok" : "FAILED",
              report.errors.size());
  return report.ok() ? 0 : 1;
}
