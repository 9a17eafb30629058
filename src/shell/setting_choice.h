// A setting of two choices, shown as two buttons side by side with the chosen one lit; a tap on
// either stores that choice. It reads the stored choice every frame, so a change made on another
// screen (the pause window, the menu's settings) shows at once.
#pragma once

#include <array>
#include <functional>

#include "platform/math.h"
#include "platform/object.h"

namespace p8 {

class Graphic;
class Text;

class SettingChoice : public Component {
 public:
  // --- set by the scene builder ---
  std::function<bool()> read;       // the stored choice: false the first, true the second
  std::function<void(bool)> write;  // stores a choice
  std::array<Graphic*, 2> faces{};  // the two buttons' faces
  std::array<Text*, 2> labels{};    // and their labels
  Color lit{1, 1, 1, 1}, litInk{0, 0, 0, 1};
  Color unlit{0.5f, 0.5f, 0.5f, 1}, unlitInk{1, 1, 1, 1};

  // Stores choice `second` (false: the first) and lights its button.
  void choose(bool second);
  bool chosen() const { return read && read(); }

  void start() override { show(); }
  void update() override { show(); }

 private:
  void show();
};

}  // namespace p8
