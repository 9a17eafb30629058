// The first run's tutorial: a popup with an animated hand teaches aiming two seconds after the
// level starts, and a second one teaches the power control once the cue has been turned to
// about 47 degrees. The level is paused while a popup is open.
#pragma once

#include <functional>

#include "platform/object.h"
#include "platform/render.h"
#include "platform/routine.h"

namespace p8 {

class CanvasGroup;
class Image;

class tutorialAn : public Component {
 public:
  // The scene's tutorial, from when it first wakes (its layout first shown) until it is freed.
  static tutorialAn* instance;

  // The band of the cue rotation's quaternion z that opens the power window.
  static constexpr float kBandLow = 0.39f;
  static constexpr float kBandHigh = 0.41f;

  // --- scene references (set by the scene builder) ---
  std::function<void(bool)> pausePlay;  // holds the level's play while a popup is open
  SceneObject* cue = nullptr;
  SceneObject* TutHand = nullptr;
  SceneObject* TutHand2 = nullptr;
  SceneObject* tutWindow = nullptr;
  CanvasGroup* popup = nullptr;
  Image* TutImage = nullptr;
  SpriteRef ShotPower;
  bool tutIsComplete = false;

  // Opens the window for step numb (0 aim, else power), or closes it when it is open.
  void showTutWindow(int numb);

  ~tutorialAn() override;
  void awake() override;
  void start() override;
  void update() override;

 private:
  Routine startRoutineBody();
};

}  // namespace p8
