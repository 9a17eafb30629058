/*
 * Finds the cue controller on the object named WhiteBall at start; touches are ignored without it
 * or while its shotMyTurnDone is set.
 */
#include "cue/cue_spin_show.h"

#include "cue/cue_controller.h"
#include "cue/cue_spin_controller.h"

namespace p8 {

void CueSpinShow::start() {
  if (SceneObject* w = SceneObject::find("WhiteBall"))
    cueControllerScript = w->getComponent<CueController>();
}

void CueSpinShow::onPointerDown() {
  if (!cueControllerScript || cueControllerScript->shotMyTurnDone) return;
  cueControllerScript->spinShowed = true;
  if (ii) ii->show();
}

}  // namespace p8
