/*
 * Sets up the objects and scene registrations that outlast a single scene, and drains unsaved
 * preferences at exit. The create functions can be called again: they test for a running ad
 * manager or a live weak reference before making anything. finishSaving keeps the app drawing for
 * a while when the store won't write, then tries once more.
 */
#include "scenes/run_services.h"

#include <SDL.h>

#include "platform/ads.h"
#include "platform/app.h"
#include "platform/notice.h"
#include "platform/store.h"
#include "scenes/game_scene.h"
#include "scenes/menu_scene.h"
#include "scenes/splash_scene.h"
#include "shell/ad_manager.h"
#include "shell/screen_capt.h"
#include "shell/sound_manager.h"
#include "shell/unscaled_time.h"

namespace p8 {
namespace {

// The game's own interstitials: pictures of its tables and a tip each.
const std::vector<HouseAdCard>& houseCards() {
  static const std::vector<HouseAdCard> cards = {
      {"splash", "Pot every ball with the eight ball last for three stars"},
      {"bg_preview_1", "A potted cue ball costs two lives: ease off near the pockets"},
      {"bg_preview_2", "Tap the cue ball at the bottom right to put spin on your shot"},
      {"bg_preview_3", "Coins buy new cues in the shop"},
  };
  return cards;
}

template <class T>
SceneObject& keptObject(const char* name) {
  SceneObject& o = SceneObject::create(name);
  o.dontDestroyOnLoad();
  o.addComponent<T>();
  return o;
}

// One kept object per run: `made` holds the one made last, which an app's end frees.
template <class T>
void keptOnce(Weak<SceneObject>& made, const char* name) {
  // An app's end empties the weak reference, so the next app in the same process gets a new
  // object.
  if (!made) made = &keptObject<T>(name);
}

}  // namespace

void createRunServices() {
  SoundManager::ensure();
  if (!AdManager::running()) {
    if (HouseAds* house = App::current().system<AdService>().house()) {
      // The cards and banner text are set before the AdManager is made, so it finds them from its
      // start. Without house ads this step is skipped.
      house->cards = houseCards();
      house->bannerText = "New cues wait in the shop";
    }
    keptObject<AdManager>("AdManager");
  }
  createScreenObjects();
}

void createScreenObjects() {
  static Weak<SceneObject> capture, effects;
  keptOnce<ScreenCapt>(capture, "ScreenCapt");
  keptOnce<UnscaledTime>(effects, "ScreenEffects");
}

void registerGameScenes() {
  // One line per scene change, so a run can be followed from its log.
  App::current().scenes().onLoaded.push_back([](const std::string& name) {
    SDL_Log("scene: '%s' loaded at %.3f s of real time, %.3f s of game time", name.c_str(),
            Time::unscaledTime(), Time::time());
  });
  registerSplashScene();
  registerMenuScene();
  registerGameScene();
}

bool finishSaving(App& app) {
  if (PlayerPrefs::path().empty()) return true;
  Store& store = PlayerPrefs::store();
  if (store.pendingWrites() == 0 || store.flush(1000)) return true;
  notices::post(Notice::StoreNotSavedAtExit);
  constexpr double kReadSeconds = 3.5;
  const double until = app.clocks().unscaledTime + kReadSeconds;
  // app.frame() must advance the clock, or this loop would not end. The frames give the notice
  // time on screen; headless runs skip the delay.
  while (app.clocks().unscaledTime < until) {
    app.frame();
    if (!app.headless()) SDL_Delay(15);
  }
  // One last attempt with a zero wait; its result tells the caller whether everything was saved.
  return store.flush(0);
}

}  // namespace p8
