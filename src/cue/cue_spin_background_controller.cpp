/*
 * Looks up the box collider once on waking; both switches do nothing while there is none.
 */
#include "cue/cue_spin_background_controller.h"

#include "platform/physics.h"

namespace p8 {

void CueSpinBackgroundController::awake() { coll = getComponent<BoxCollider>(); }

void CueSpinBackgroundController::enableCollider() {
  if (coll) coll->setEnabled(true);
}

void CueSpinBackgroundController::disableCollider() {
  if (coll) coll->setEnabled(false);
}

}  // namespace p8
