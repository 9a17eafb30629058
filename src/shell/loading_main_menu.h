// loadingMainMenu: two entry points for interface and animation events of the splash: load the
// game scene at once, and fire the cover animation's "fadein" trigger.
#pragma once

#include "platform/object.h"

namespace p8 {

class Animator;

class loadingMainMenu : public Component {
 public:
  // The component of the running splash; null before it starts and after it ends.
  static loadingMainMenu* Instance;

  Animator* Fade_anim = nullptr;

  void start() override;
  void onDestroy() override;
  const NamedOps* namedOps() const override;

  // Loads "GameScene" at once.
  void LoadingGamePlay();
  // Fires "fadein" on Fade_anim.
  void fadeAnim();
};

}  // namespace p8
