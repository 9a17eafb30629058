/*
 * Keeps the frame rate and sleep settings, filters and opens web addresses, and draws random
 * numbers. The settings and the random engine are shared by the whole process, with no locking
 * here. Each Random call advances the same engine, so the order of calls decides the results.
 */
#include "platform/services.h"

#include <SDL.h>

#include "platform/app.h"

namespace p8 {

namespace {
int gTargetFrameRate = 60;
int gSleepTimeout = -1;
std::mt19937_64& rng() {
  // The fixed seed gives the same sequence in every run until Random::seed is called.
  static std::mt19937_64 engine(0);
  return engine;
}
}  // namespace

void Application::setTargetFrameRate(int fps) { gTargetFrameRate = fps; }
int Application::targetFrameRate() { return gTargetFrameRate; }

void Application::setSleepTimeout(int seconds) {
  gSleepTimeout = seconds;
  // A game keeps the screen on while it is played.
  if (seconds < 0) SDL_DisableScreenSaver(); else SDL_EnableScreenSaver();
}
int Application::sleepTimeout() { return gSleepTimeout; }

bool Application::isWebAddress(std::string_view url) {
  auto starts = [&](std::string_view p) {
    if (url.size() <= p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    return true;
  };
  if (!starts("https://") && !starts("http://")) return false;
  // The unsigned cast keeps bytes of 0x80 and above from counting as negative and being refused as
  // control characters.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '`')
      return false;
  return true;
}

bool Application::openURL(std::string_view url) {
  if (!isWebAddress(url)) {
    SDL_Log("openURL: '%.*s' is not an http(s) address; not opened", static_cast<int>(url.size()),
            url.data());
    return false;
  }
  // A string_view need not end in a null, and SDL_OpenURL takes a C string.
  std::string u(url);
  if (App::exists() && App::current().headless()) {
    SDL_Log("openURL (headless, not opened): %s", u.c_str());
    return true;
  }
  // SDL hands the address to the desktop's opener directly, with no shell in between.
  if (SDL_OpenURL(u.c_str()) != 0) {
    SDL_Log("openURL: %s", SDL_GetError());
    return false;
  }
  return true;
}

void Random::seed(std::uint64_t s) { rng().seed(s); }
std::mt19937_64& Random::engine() { return rng(); }
float Random::value() { return std::uniform_real_distribution<float>(0.f, 1.f)(rng()); }
float Random::range(float lo, float hi) {
  if (hi < lo) std::swap(lo, hi);
  return lo + (hi - lo) * value();
}
int Random::range(int lo, int hi) {
  // An empty range gives lo, since the distribution needs its lower bound no higher than its
  // upper; range(0, 6) gives 0 to 5.
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi - 1)(rng());
}

}  // namespace p8
