// The headless scene fixture with a watch that runs frames until the active scene changes and
// says when it did, on both clocks.
#pragma once

#include <string>

#include "../support/headless_scene.h"
#include "platform/app.h"
#include "platform/scenes.h"
#include "platform/time.h"

namespace p8 {

class ShellTest : public test::HeadlessSceneFixture {
 protected:
  // When the active scene last changed, on both clocks.
  struct Change {
    std::string to;
    double real = -1;  // seconds of real time from the start of the watch
    double game = -1;  // seconds of game time
  };
  // Runs frames until the active scene is `to` (a fresh build of it, when it is already the
  // active one), at most `limit` seconds of real time.
  Change runUntilScene(const std::string& to, double limit = 30) {
    const double real0 = Time::unscaledTime(), game0 = Time::time();
    const std::string from = SceneManager::activeSceneName();
    int builds = 0;
    SceneManager& sm = app->scenes();
    sm.onLoaded.push_back([&builds](const std::string&) { ++builds; });
    const std::size_t hook = sm.onLoaded.size() - 1;
    Change c;
    while (Time::unscaledTime() - real0 < limit) {
      app->frame();
      if (builds > 0 && SceneManager::activeSceneName() == to) {
        c = {to, Time::unscaledTime() - real0, Time::time() - game0};
        break;
      }
    }
    sm.onLoaded[hook] = [](const std::string&) {};
    return c;
  }
};

}  // namespace p8
