// The play window of the level map: a popup that shows a level's number, stars, time limit and
// number of balls, and starts that level in the game scene.
#pragma once

#include <optional>
#include <vector>

#include "platform/object.h"
#include "platform/render.h"
#include "play/level.h"

namespace p8 {

class Button;
class CanvasGroup;
class Image;
class Text;

class PlayWindow : public Component {
 public:
  CanvasGroup* Popup = nullptr;  // alpha and scale are tweened
  Text* levelTxt = nullptr;      // "Level : " and the number
  Button* startGameBtn = nullptr;
  std::vector<Image*> PlayWindowStars;
  SpriteRef WinStar, EmptyStar;
  Text* Time = nullptr;   // the time limit as minutes:seconds
  Text* Balls = nullptr;  // "X" and the number of balls
  std::optional<Level> levelData;
  Image* cover = nullptr;  // the menu's full-screen cover, faded in before the level loads

  // Opens the popup for `level`; `recahedlevel` is the reached level (a level below it shows
  // full stars). Hands both to the game scene through GlobalVariable.
  void show(int level, int recahedlevel);
  // Closes the popup; with isPlay it then covers the screen and loads "GameScene".
  void hide(bool isPlay);
};

}  // namespace p8
