/*
 * Opens and closes a level popup through chained tweens. show puts the chosen and the reached
 * level into GlobalVariable, then fills the texts and stars from the level file while the popup
 * grows. hide shrinks the start button first and the popup second; its last step either
 * deactivates the object or loads GameScene.
 */
#include "menu/play_window.h"

#include <SDL.h>

#include "menu/menu_manager.h"
#include "platform/scenes.h"
#include "platform/tween.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "platform/ui_tween.h"
#include "platform/ui_widgets.h"
#include "play/global_variable.h"
#include "shell/sound_manager.h"

namespace p8 {
namespace {

using tween::kHidden;
using tween::kShown;

}  // namespace

void PlayWindow::show(int level, int recahedlevel) {
  GlobalVariable::gameLevel = level;
  GlobalVariable::reachedLevel = recahedlevel;
  SoundManager::play(Sfx::UiOpen, SoundSource::Effects);
  object().setActive(true);
  if (Popup) {
    tween::fade(*Popup, 1.f, 1.2f);
    // Copied so that the callback holds the button and not the window; the button grows only after
    // the popup's 0.7 s.
    Button* start = startGameBtn;
    tween::scaleTo(Popup->transform(), kShown, 0.7f).then([start] {
      if (start) tween::scaleTo(start->transform(), kShown, 0.5f).setEase(Ease::InExpo);
    });
  }
  if (levelTxt) levelTxt->setText("Level : " + std::to_string(level));
  levelData = Level::load("Levels/Level" + std::to_string(level));
  if (levelData) {
    if (Time) Time->setText(MenuManager::SetTime(levelData->Time));
    if (Balls) Balls->setText("X" + std::to_string(levelData->totalBalls));
  } else {
    // The map has one entry per level file, so this is a file gone bad since the build.
    SDL_Log("MenuScene: level %d cannot be read; the play window shows no time or balls", level);
    if (Time) Time->setText("--:--");
    if (Balls) Balls->setText("X-");
  }
  // All stars get the same sprite: with level 5 reached, level 4 shows WinStar and level 5 itself
  // EmptyStar.
  const SpriteRef& star = level < recahedlevel ? WinStar : EmptyStar;
  for (Image* s : PlayWindowStars)
    if (s) s->setSprite(star);
}

void PlayWindow::hide(bool isPlay) {
  SoundManager::play(Sfx::UiClose, SoundSource::Effects);
  auto close = [this, isPlay] {
    if (!isPlay) {
      object().setActive(false);
      return;
    }
    if (cover)
      tween::fade(*cover, 1.f, 0.25f).then([] { SceneManager::loadScene("GameScene"); });
    else
      SceneManager::loadScene("GameScene");
  };
  auto shrink = [this, close] {
    if (!Popup) {
      close();
      return;
    }
    // The 0.3 s fade runs beside the 0.7 s scaling, and close waits for the scaling. With the
    // button's 0.5 s before it, that is 1.2 s, plus 0.25 s of cover when playing.
    tween::fade(*Popup, 0.f, 0.3f);
    tween::scaleTo(Popup->transform(), kHidden, 0.7f).setEase(Ease::InOutBack).then(close);
  };
  if (startGameBtn)
    tween::scaleTo(startGameBtn->transform(), kHidden, 0.5f).then(shrink);
  else
    shrink();
}

}  // namespace p8
