/*
 * Polls the back key in each scene's component and turns a press into at most one step. gameBack
 * and menuBack test what is open in a fixed order and return at the first match, even where that
 * window ignores the key, so the press can't fall through to a later case.
 */
#include "scenes/back_key.h"

#include "cue/tutorial_an.h"
#include "menu/change_background.h"
#include "menu/menu_manager.h"
#include "menu/play_window.h"
#include "platform/input.h"
#include "play/game_controller.h"

namespace p8 {
namespace {

// A missing window counts as closed.
bool isOpen(const SceneObject* o) { return o && o->activeSelf(); }

}  // namespace

void GameBackKey::update() {
  if (gc && Input::backKeyDown()) gameBack(*gc, tutorial.get());
}

void MenuBackKey::update() {
  if (mm && Input::backKeyDown()) menuBack(*mm);
}

void gameBack(GameController& gc, const tutorialAn* tutorial) {
  if (gc.state.levelFailed || gc.state.leavingLevel) return;
  if (isOpen(gc.windows.window[3])) {
    gc.showWindow(GameWindow::ChangeBackground);  // the picker's close button
    return;
  }
  if (isOpen(gc.windows.window[1])) return;
  if (isOpen(gc.windows.window[2])) {
    // Home is there to tap only once it has popped in.
    const Transform* home = gc.windows.loseWindBtn.empty() ? nullptr : gc.windows.loseWindBtn[0];
    // A button still growing, say at scale 0.5, drops the press.
    if (home && home->localScale().x > 0.99f) gc.gameBtn(GameButton::Home);
    return;
  }
  if (isOpen(gc.windows.window[0])) {
    // The tutorial's pausePlay hook sets gamePaused too, so the flag is read only once the window
    // is known to be open.
    if (gc.state.gamePaused) gc.showWindow(GameWindow::Pause);  // the resume button
    return;
  }
  if (tutorial && isOpen(tutorial->tutWindow)) return;
  gc.showWindow(GameWindow::Pause);  // the pause button
}

void menuBack(MenuManager& mm) {
  if (mm.wipeCovering()) return;
  if (mm.changeBackground && isOpen(&mm.changeBackground->object())) {
    mm.changeBackground->hide();  // its close button
    return;
  }
  if (mm.playWindow && isOpen(&mm.playWindow->object())) {
    mm.playWindow->hide(false);  // its close button
    return;
  }
  const MenuPage page = mm.state().page;
  if (page == MenuPage::Map || page == MenuPage::Settings || page == MenuPage::Shop)
    mm.menuBtn(MenuButton::Back);
}

}  // namespace p8
