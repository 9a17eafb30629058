/*
 * Rewrites the rotation every update, since the parent's turning would otherwise carry over.
 */
#include "cue/lock_hand_rotation.h"

namespace p8 {

void lockHandRotation::update() { transform().setRotation(Quat::identity()); }

}  // namespace p8
