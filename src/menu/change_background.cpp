/*
 * Fades and slides the popup in and out, and moves the marker to the chosen tile while storing the
 * choice. hide() slides back to the x that show() saved.
 */
#include "menu/change_background.h"

#include <SDL.h>

#include "platform/tween.h"
#include "platform/ui_canvas.h"
#include "platform/ui_tween.h"
#include "shell/stored_keys.h"

namespace p8 {

void ChangeBackground::show() {
  object().setActive(true);
  if (!Popup) return;
  tween::fade(*Popup, 1.f, 0.3f);
  startedPos = Popup->transform().localPosition().x;
  tween::localMoveX(Popup->transform(), 0.f, 0.3f);
}

void ChangeBackground::hide() {
  if (!Popup) {
    object().setActive(false);
    return;
  }
  // The popup slides out while it fades, as the game scene's picker does.
  tween::fade(*Popup, 0.f, 0.3f);
  // The object stays active until the slide ends; switching it off sooner would cut the animation
  // short.
  tween::localMoveX(Popup->transform(), startedPos, 0.3f).then([this] {
    object().setActive(false);
  });
}

void ChangeBackground::setBg(int bgNumb) {
  if (bgNumb < 0 || bgNumb >= static_cast<int>(bgTransf.size()) || !bgTransf[bgNumb]) {
    SDL_Log("MenuScene: background %d does not exist; ignored", bgNumb);
    return;
  }
  if (selectedBg) {
    // As the tile's child, the marker ends on that tile at local x 0.
    selectedBg->setParent(bgTransf[static_cast<std::size_t>(bgNumb)], true);
    tween::localMoveX(*selectedBg, 0.f, 0.15f);
  }
  stored::setBg(bgNumb);
}

}  // namespace p8
