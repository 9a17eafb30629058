// The simpler level-map builder: numbers the buttons below a container, locks those above the
// stored reached level, places the flag on the reached one and scrolls towards it. It adds no
// click listeners; its buttons are wired in the scene.
#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/render.h"

namespace p8 {

class Button;
class ScrollRect;

class MManager : public Component {
 public:
  std::vector<Button*> lvlBtn;  // filled by setMap
  Transform* World = nullptr;   // its children are the level buttons, in level order
  SpriteRef Locked, Unlocked;
  Weak<SceneObject> Avatar;  // the flag
  ScrollRect* Map = nullptr;

  void setMap();
  void start() override { setMap(); }
};

}  // namespace p8
