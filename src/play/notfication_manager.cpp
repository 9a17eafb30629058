/*
 * Gives each toast its own widgets and sound: a copy takes over only icons and clips, awake then
 * looks up the widgets under the new object.
 */
#include "play/notfication_manager.h"

#include "platform/audio.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "shell/stored_keys.h"

namespace p8 {

// NotfObj, Message, icon and As stay null in the copy until looked up.
NotficationManager::NotficationManager(const NotficationManager& o)
    : Clonable<NotficationManager>(o),
      NotficationIcons(o.NotficationIcons),
      notSounds(o.notSounds) {}

void NotficationManager::awake() {
  NotfObj = getComponent<CanvasGroup>();
  if (SceneObject* m = object().findChild("Message")) Message = m->getComponent<Text>();
  if (SceneObject* i = object().findChild("Icon")) icon = i->getComponent<Image>();
}

void NotficationManager::playNotfSound(int notfSound) {
  if (notfSound < 0 || notfSound >= static_cast<int>(notSounds.size())) return;
  // Without an audio source the toast is silent.
  As = getComponent<AudioSource>();
  if (!As) return;
  As->setVolume(stored::soundVolume());
  As->setClip(notSounds[static_cast<std::size_t>(notfSound)]);
  As->play();
}

}  // namespace p8
