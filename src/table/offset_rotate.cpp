/*
 * Dragging turns the pointer's world height into a texture offset and plays the sound; release
 * disables the audio source, so each drag enables it again before playing.
 */
#include "table/offset_rotate.h"

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/render.h"

namespace p8 {

void offsetRotate::start() { rend = getComponent<Drawer>(); }

void offsetRotate::onPointerDrag() {
  AudioSource* sound = getComponent<AudioSource>();
  if (sound) sound->setEnabled(true);
  if (Camera* cam = Camera::main(); cam && rend) {
    const Vec2 s = Input::mousePosition();
    const Vec3 p = cam->screenToWorldPoint({s.x, s.y, 0});
    // The offset is absolute, not accumulated: height 3 gives 0.2.
    rend->material().setTextureOffset("_MainTex", {0, p.y / 15.f});
  }
  if (sound) sound->play();
}

void offsetRotate::onPointerUp() {
  if (AudioSource* sound = getComponent<AudioSource>()) sound->setEnabled(false);
}

}  // namespace p8
