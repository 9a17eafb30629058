/*
 * Paints the sprite once at start, so a later change of background is not followed.
 */
#include "cue/cue_hide_set_color.h"

#include "platform/camera.h"
#include "platform/sprite.h"

namespace p8 {

void CueHideSetColor::start() {
  Camera* cam = Camera::main();
  auto* sprite = getComponent<SpriteDrawer>();
  if (!cam || !sprite) return;
  Color c = cam->backgroundColor();
  // The sprite ends up opaque whatever alpha the background colour carries.
  c.a = 1;
  sprite->setColor(c);
}

}  // namespace p8
