// The game's log file. SDL_Log lines still go to stderr; once a log file is open they also
// go into it, each with the time of day, so that a run started from the desktop's menu
// leaves a trace. Each run starts a fresh file and keeps the previous run's as FILE.1.
#pragma once

#include <string>

namespace p8 {

class LogFile {
 public:
  // $P8_LOG, else $XDG_STATE_HOME/PocketEight/pocket-eight.log, else the same under
  // ~/.local/state; empty when there is no home folder.
  static std::string defaultPath();
  // Starts writing to `path` (creating its folder). False, with a line on stderr, when the
  // file cannot be written; the log then goes to stderr only.
  static bool open(const std::string& path);
  // Stops writing to the file; stderr keeps the log.
  static void close();
  // The open log file, or empty.
  static std::string path();
};

}  // namespace p8
