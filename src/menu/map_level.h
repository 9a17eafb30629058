// One button of the level map: its number, face, click target and the stars of a passed level.
// The scene gives every entry its closed look (button not interactable, number and stars hidden);
// the map build only ever opens entries.
#pragma once

namespace p8 {

class Button;
class Image;
class SceneObject;
class Text;

struct MapLevel {
  int levelNumb = 0;  // as entered in the scene; entries are numbered by position instead
  Text* levelTxt = nullptr;
  Image* levelImg = nullptr;
  Button* levelBtn = nullptr;  // its transform anchors the flag and the flying coins
  SceneObject* starContainer = nullptr;
};

}  // namespace p8
