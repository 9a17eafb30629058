// SplashManager: the timed splash. It loads the menu in the background with activation held
// back, reveals the splash picture, fills the progress bar over 8 s while the caption blinks,
// covers the screen again, stores "Win" = 0 and lets the loaded menu activate. Every wait and
// tween is game time; the bar follows the clock, not the load, so the menu comes no sooner
// than 10.9 s of game time after the splash starts, later when the load itself is slower.
#pragma once

#include <memory>
#include <string>

#include "platform/object.h"
#include "platform/routine.h"
#include "platform/scenes.h"

namespace p8 {

class Image;
class Text;

class SplashManager : public Component {
 public:
  // The splash's timings, seconds of game time.
  static constexpr float kRevealWait = 1.f;  // before the picture is revealed
  static constexpr float kBlink = 1.f;       // half a blink of the caption
  static constexpr float kReveal = 2.f;      // the cover fading out
  static constexpr float kBarWait = 1.3f;    // before the bar starts
  static constexpr float kBar = 8.f;         // the bar filling
  static constexpr float kCover = 0.5f;      // the cover fading back in
  static constexpr float kActivateWait = 0.1f;
  static constexpr int kFrameRate = 60;

  Image* Fade = nullptr;       // full-screen cover
  Image* Fill = nullptr;       // the progress bar, filled from its scene value to 1
  Text* loadingTxt = nullptr;  // blinks while the bar fills
  std::string sceneName = "MenuScene";
  std::shared_ptr<SceneLoad> asyncOperation;

  void awake() override;
  void start() override;

  Routine splash();
  // Lets the held-back load activate once it is ready; polls once per frame until it is done.
  Routine activation();
};

}  // namespace p8
