/*
 * Gates interstitials with CanShow: start opens the gate, ShowInt closes it after showing one, and
 * the routine Set opens it again when the cool-down ends. The static requests reach the live
 * instance and do nothing without one.
 */
#include "shell/ad_manager.h"

#include <SDL.h>

#include "platform/ads.h"
#include "platform/services.h"
#include "platform/time.h"

namespace p8 {

AdManager* AdManager::instance = nullptr;

void AdManager::awake() {
  if (instance && instance != this && !instance->isDestroyed()) {
    destroy(object());
    return;
  }
  object().dontDestroyOnLoad();
  instance = this;
  Ads::initialize();
}

void AdManager::start() {
  if (instance != this) return;
  CanShow = true;
  isFirstTime = true;
}

// A duplicate destroyed by awake also comes through here, and must not clear the pointer to the
// survivor.
void AdManager::onDestroy() {
  if (instance == this) instance = nullptr;
}

void AdManager::ShowInt() {
  // The advertisement closes later, when this component may be gone, so the callback holds a weak
  // reference and tests it.
  Weak<AdManager> self = this;
  auto closed = [self] {
    if (self) self->InterstitialClosed();
  };
  if (isFirstTime) {
    Ads::showInterstitial(closed);
    isFirstTime = false;
    return;
  }
  waitTime = Random::range(MinimumToShowInt, MaxmumToShowInt);
  if (!CanShow) return;
  Ads::showInterstitial(closed);
  CanShow = false;
  startRoutine(*this, Set(static_cast<float>(waitTime)));
}

void AdManager::requestInterstitial() {
  if (instance) instance->ShowInt();
}

void AdManager::requestBanner() {
  if (instance) instance->ShowBanner();
}

void AdManager::ShowBanner() { Ads::showBanner(AdPosition::Bottom, BannerType::SmartBanner); }

void AdManager::HideBanner() { Ads::hideBanner(); }

void AdManager::InterstitialClosed() { Time::setTimeScale(2.f); }

Routine AdManager::Set(float wTime) {
  co_await waitSeconds(wTime);
  CanShow = true;
}

}  // namespace p8
