// The background picker popup of the menu: one tile per table background with a selection
// marker; the choice is stored under "Bg", which the game scene reads when a level starts.
#pragma once

#include <vector>

#include "platform/object.h"

namespace p8 {

class CanvasGroup;

class ChangeBackground : public Component {
 public:
  CanvasGroup* Popup = nullptr;      // alpha and local x are tweened
  float startedPos = 0;              // the popup's local x when show was called
  std::vector<Transform*> bgTransf;  // one tile per background, by background number
  Transform* selectedBg = nullptr;   // the selection marker

  void show();
  void hide();
  // A number outside the tiles is logged and ignored.
  void setBg(int bgNumb);
};

}  // namespace p8
