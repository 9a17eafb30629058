/*
 * Turns a caller's writer into an all-or-nothing file update. writeAtomically makes the target's
 * folder, hands the writer a temporary path, then renames the result over the target, or removes
 * it when a step fails. The copy and text functions are just writers passed to it, so folder
 * creation, clean-up and the final rename live in one place.
 */
#include "output.h"

#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <system_error>

namespace p8::assetgen {

namespace fs = std::filesystem;

// For sounds/win.wav in process 812 the first call gives sounds/.win.wav.812.0.tmp. Staying in the
// same folder keeps the later rename within one file system.
fs::path tempNameFor(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  std::string name = "." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                     std::to_string(counter++) + ".tmp";
  return target.parent_path() / name;
}

bool writeAtomically(const fs::path& target, const std::function<bool(const fs::path&)>& writer) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) {
    SDL_Log("assetgen: cannot create folder %s: %s", target.parent_path().c_str(),
            ec.message().c_str());
    return false;
  }
  fs::path tmp = tempNameFor(target);
  if (!writer(tmp)) {
    fs::remove(tmp, ec);
    SDL_Log("assetgen: writing %s failed", target.c_str());
    return false;
  }
  // rename() replaces the target in one step on POSIX file systems.
  fs::rename(tmp, target, ec);
  if (ec) {
    SDL_Log("assetgen: cannot move %s into place: %s", target.c_str(), ec.message().c_str());
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

bool copyAtomically(const fs::path& from, const fs::path& to) {
  return writeAtomically(to, [&](const fs::path& tmp) {
    std::error_code ec;
    fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
    if (ec) SDL_Log("assetgen: cannot copy %s: %s", from.c_str(), ec.message().c_str());
    return !ec;
  });
}

bool writeTextAtomically(const fs::path& target, const std::string& text) {
  return writeAtomically(target, [&](const fs::path& tmp) {
    std::ofstream out(tmp, std::ios::binary);
    out << text;
    // Closing flushes the buffer before the state is tested, so a full disk is reported.
    out.close();
    return bool(out);
  });
}

}  // namespace p8::assetgen
