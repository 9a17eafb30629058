/*
 * A press sets the cue's panel flag before showing the panel, unless shotMyTurnDone is set.
 */
#include "cue/cue_spin_show.h"

#include "cue/cue_controller.h"
#include "cue/cue_spin_controller.h"

namespace p8 {

void CueSpinShow::onPointerDown() {
  if (!cueControllerScript || cueControllerScript->state().shotMyTurnDone) return;
  cueControllerScript->setSpinShown(true);
  if (ii) ii->show();
}

}  // namespace p8
