/*
 * Sizes the camera once, from the background's bounds: a height of 15.3 gives 10.
 */
#include "table/camera_adjust_size.h"

#include "platform/camera.h"
#include "platform/sprite.h"

namespace p8 {

void CameraAdjustSize::start() {
  cam = getComponent<Camera>();
  if (!cam || !Bg) return;
  cam->setOrthographicSize(Bg->bounds().size().y / 1.53f);
}

}  // namespace p8
