/*
 * Gathers the tagged objects once at start, so ones tagged later are missed; a press activates
 * calledPocket first, then deactivates each gathered object.
 */
#include "cue/call_pocket_button_controller.h"

#include "platform/sprite.h"

namespace p8 {

void CallPocketButtonController::start() {
  callPockets = SceneObject::findAllWithTag("callPocket");
}

void CallPocketButtonController::onPointerDown() {
  if (calledPocket) calledPocket->setActive(true);
  for (SceneObject* o : callPockets) {
    if (auto* s = o->getComponent<SpriteDrawer>()) s->setColor({1, 1, 1, 0});
    o->setActive(false);
  }
}

}  // namespace p8
