// AdManager: paces the interstitial advertisements the win and lose windows ask for. The first
// request of a run is shown at once; after that a random cool-down (drawn on every request)
// runs between two interstitials, and requests while it runs are dropped. One per run: the
// first created survives scene loads and later ones destroy themselves.
#pragma once

#include "platform/object.h"
#include "platform/routine.h"

namespace p8 {

class AdManager : public Component {
 public:
  // Cool-down bounds of the game, in seconds of game time (at the time scale of 2 from the
  // first closed interstitial on, half as many real seconds): two to three and a half minutes
  // of real time between interstitials, so a player who wins or loses a level every minute
  // sees one after every second to fourth level, never after every level.
  static constexpr int kMinimumToShowInt = 240;
  static constexpr int kMaxmumToShowInt = 421;  // excluded

  // The surviving instance; null while there is none. Callers test it before use.
  static AdManager* instance;

  int waitTime = 0;                          // the cool-down drawn last, seconds
  int MinimumToShowInt = kMinimumToShowInt;  // lower bound of the cool-down
  int MaxmumToShowInt = kMaxmumToShowInt;    // upper bound, excluded
  bool CanShow = false;                      // no cool-down is running
  bool isFirstTime = false;                  // nothing requested yet in this run

  void awake() override;
  void start() override;
  void onDestroy() override;

  // Asks for an interstitial (the win and lose windows).
  void ShowInt();
  // The same and the banner on the live service; nothing while there is none.
  static void requestInterstitial();
  static void requestBanner();
  // Whether the run's service is alive.
  static bool running() { return instance != nullptr; }
  void ShowBanner();
  void HideBanner();
  // The closed callback of every interstitial: from then on the game runs at time scale 2.
  void InterstitialClosed();
  // The cool-down: wTime seconds of game time, then CanShow again.
  Routine Set(float wTime);
};

}  // namespace p8
