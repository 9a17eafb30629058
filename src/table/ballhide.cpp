/*
 * Each entry starts its own delayed routine; the object's existence and layer are checked after
 * the wait, when either may have changed.
 */
#include "table/ballhide.h"

#include <SDL.h>

#include "platform/physics.h"

namespace p8 {

void ballhide::onTriggerEnter(Collider& other) { startRoutine(*this, hideLater(&other.object())); }

Routine ballhide::hideLater(Weak<SceneObject> target) {
  co_await waitSeconds(kDelay);
  SceneObject* o = target.get();
  if (!o || o->layer() != kHiddenLayer) co_return;
  SDL_Log("ballname %s", o->name().c_str());
  o->setActive(false);
}

}  // namespace p8
