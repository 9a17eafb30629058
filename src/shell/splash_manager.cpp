/*
 * Runs the splash as a chain: the splash routine waits and starts the tweens, the bar's end starts
 * the cover, and the cover's end starts activation, which releases the scene load begun at the
 * top.
 */
#include "shell/splash_manager.h"

#include "platform/services.h"
#include "platform/tween.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "platform/ui_tween.h"
#include "shell/stored_keys.h"

namespace p8 {

void SplashManager::awake() { Application::setTargetFrameRate(kFrameRate); }

void SplashManager::start() { startRoutine(*this, splash()); }

Routine SplashManager::splash() {
  asyncOperation = SceneManager::loadSceneAsync(sceneName);
  // Set before the first wait, or a quick load could switch scenes mid-splash.
  asyncOperation->allowSceneActivation = false;
  co_await waitSeconds(kRevealWait);
  if (loadingTxt) tween::fade(*loadingTxt, 0.f, kBlink).setLoops(-1, Loop::Yoyo);
  // The reveal lasts 2 s and the next wait 1.3 s, so the bar starts 0.7 s before the reveal ends.
  if (Fade) tween::fade(*Fade, 0.f, kReveal);
  co_await waitSeconds(kBarWait);
  Weak<SplashManager> self = this;
  auto handOver = [self] {
    if (!self) return;
    stored::setWin(0);
    startRoutine(*self, self->activation());
  };
  auto cover = [self, handOver] {
    if (self && self->Fade)
      tween::fade(*self->Fade, 1.f, kCover).then(handOver);
    else
      handOver();
  };
  // A missing image skips its step but not the chain: without Fill, activation polls from about
  // 2.9 s.
  if (Fill)
    tween::fillAmount(*Fill, 1.f, kBar).then(cover);
  else
    cover();
}

Routine SplashManager::activation() {
  co_await waitSeconds(kActivateWait);
  for (;;) {
    if (asyncOperation->isDone) co_return;
    if (asyncOperation->progress >= 0.9f) asyncOperation->allowSceneActivation = true;
    co_await nextFrame();
  }
}

}  // namespace p8
