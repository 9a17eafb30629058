/*
 * Passes a tapped choice to write, then colours both buttons from what read returns, so the
 * display follows the store and not the tap.
 */
#include "shell/setting_choice.h"

#include "platform/ui_graphic.h"
#include "platform/ui_text.h"

namespace p8 {

void SettingChoice::choose(bool second) {
  if (write) write(second);
  show();
}

void SettingChoice::show() {
  const bool second = chosen();
  for (std::size_t i = 0; i < 2; ++i) {
    const bool on = (i == 1) == second;
    if (faces[i]) faces[i]->setColor(on ? lit : unlit);
    if (labels[i]) labels[i]->setColor(on ? litInk : unlitInk);
  }
}

}  // namespace p8
