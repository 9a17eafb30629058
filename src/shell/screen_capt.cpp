/*
 * Saves a screenshot on a key press, under a randomly numbered name in the first usable folder.
 * The folder is looked up again on each press, going from the environment variable through the
 * user-dirs file and the home folder to the store's folder. Each candidate must be an existing
 * directory, otherwise the search moves on, and the working folder is the last resort.
 */
#include "shell/screen_capt.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/input.h"
#include "platform/render.h"
#include "platform/services.h"
#include "platform/store.h"

namespace p8 {

namespace fs = std::filesystem;

void ScreenCapt::start() { object().dontDestroyOnLoad(); }

void ScreenCapt::update() {
  if (!Input::getKeyDown(SDLK_o)) return;
  const int n = Random::range(0, 1000);
  lastPath_ = (fs::path(folder()) / fileName(n)).string();
  RenderSystem::get().captureScreenshot(lastPath_);
  SDL_Log("screenshot: %s", lastPath_.c_str());
}

std::string ScreenCapt::fileName(int n) { return "ScreenShot" + std::to_string(n) + ".png"; }

namespace {
bool isDir(const fs::path& p) {
  // The error_code overload reports an unreadable path as false instead of throwing.
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

// XDG_PICTURES_DIR from ~/.config/user-dirs.dirs ("$HOME/Pictures" style lines).
fs::path userDirsPictures(const std::string& home) {
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  fs::path file = (cfg && *cfg ? fs::path(cfg) : fs::path(home) / ".config") / "user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_PICTURES_DIR=";
    // The key must stand at the very start of the line, so lines commented out with # are skipped.
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    // Quotes come off before $HOME is tested, since that test looks at the first character. With
    // home /home/u, "$HOME/Pictures" becomes /home/u/Pictures.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
    return v;
  }
  return {};
}
}  // namespace

std::string ScreenCapt::folder() {
  const char* homeEnv = std::getenv("HOME");
  const std::string home = homeEnv ? homeEnv : "";
  if (const char* env = std::getenv("XDG_PICTURES_DIR"); env && isDir(env)) return env;
  if (!home.empty()) {
    if (fs::path p = userDirsPictures(home); isDir(p)) return p.string();
    if (fs::path p = fs::path(home) / "Pictures"; isDir(p)) return p.string();
  }
  std::string store = PlayerPrefs::path();
  if (store.empty() || store == Store::kMemoryPath) store = Store::defaultPath();
  if (!store.empty() && store != Store::kMemoryPath) {
    // A store path without a folder part has an empty parent, which isDir rejects.
    fs::path dir = fs::path(store).parent_path();
    if (isDir(dir)) return dir.string();
  }
  return ".";
}

}  // namespace p8
