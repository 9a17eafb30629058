// The back key (the phone's back key, Escape on a desktop) steps back through what is open,
// doing exactly what the on-screen button for that step does, so sounds, wipes and stored
// state follow as for a tap.
//
// Game scene, first match wins:
//   background picker open      -> its close button
//   win window open             -> nothing: Home there would drop the unlock that Next stores,
//                                  so leaving a won level stays a deliberate tap
//   lose window open            -> its Home button, once the buttons are shown
//   pause window open           -> its resume button (nothing while it is already closing)
//   a tutorial popup open       -> nothing: its OK is the only way on
//   nothing open                -> the pause button (which opens nothing once a level is decided)
//   the scene is being left     -> nothing
// Menu scene: nothing while a wipe covers the screen; else the background picker or the play
// window closes as by its close button, and the level map, the settings and the shop go back
// as by their Back button. The main page does nothing: the app never quits on back.
#pragma once

#include "cue/tutorial_an.h"
#include "platform/object.h"

namespace p8 {

class GameController;
class MenuManager;
class tutorialAn;

class GameBackKey : public Component {
 public:
  GameController* gc = nullptr;
  Weak<tutorialAn> tutorial;  // the scene's tutorial, when it has one
  void update() override;
};

class MenuBackKey : public Component {
 public:
  MenuManager* mm = nullptr;
  void update() override;
};

// One press of the back key in each scene, as the components run it.
void gameBack(GameController& gc, const tutorialAn* tutorial = nullptr);
void menuBack(MenuManager& mm);

}  // namespace p8
