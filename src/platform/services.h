// Application services: frame rate, screen sleep, random numbers, web addresses.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace p8 {

class Application {
 public:
  static void setTargetFrameRate(int fps);  // <= 0: as fast as the display allows
  static int targetFrameRate();
  // Seconds of no touch before the screen dims; -1 never sleeps (the game's setting).
  static void setSleepTimeout(int seconds);
  static int sleepTimeout();
  // Opens an http or https address in the browser; anything else is refused and logged.
  // Nothing passes through a shell. Returns whether the address was handed on.
  static bool openURL(std::string_view url);
  static bool isWebAddress(std::string_view url);
};

// The one seedable random source, so tests are repeatable.
class Random {
 public:
  static void seed(std::uint64_t s);
  static float value();                   // 0..1 inclusive
  static float range(float lo, float hi);  // lo..hi inclusive
  static int range(int lo, int hiExclusive);
  static std::mt19937_64& engine();
};

}  // namespace p8
