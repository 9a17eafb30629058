/*
 * Sets the volume before playing; without an audio source nothing is heard.
 */
#include "play/star_controller.h"

#include "platform/audio.h"
#include "shell/stored_keys.h"

namespace p8 {

void StarController::start() {
  As = getComponent<AudioSource>();
  if (!As) return;
  As->setVolume(stored::soundVolume());
  As->play();
}

}  // namespace p8
