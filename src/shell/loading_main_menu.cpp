/*
 * Gives scene events two actions callable by name, a scene load and an animation trigger, and
 * publishes the running component through a static pointer.
 */
#include "shell/loading_main_menu.h"

#include <SDL.h>

#include "platform/animator.h"
#include "platform/scenes.h"

namespace p8 {

loadingMainMenu* loadingMainMenu::Instance = nullptr;

void loadingMainMenu::start() { Instance = this; }

void loadingMainMenu::onDestroy() {
  // start overwrites Instance unconditionally, so an older component destroyed late must not clear
  // a newer one's pointer.
  if (Instance == this) Instance = nullptr;
}

const NamedOps* loadingMainMenu::namedOps() const {
  static const NamedOps ops = opsOf<loadingMainMenu>({
      {"LoadingGamePlay", &loadingMainMenu::LoadingGamePlay},
      {"fadeAnim", &loadingMainMenu::fadeAnim},
  });
  return &ops;
}

void loadingMainMenu::LoadingGamePlay() { SceneManager::loadScene("GameScene"); }

void loadingMainMenu::fadeAnim() {
  if (!Fade_anim) {
    SDL_Log("loadingMainMenu: no cover animation to fade in");
    return;
  }
  Fade_anim->setTrigger("fadein");
}

}  // namespace p8
