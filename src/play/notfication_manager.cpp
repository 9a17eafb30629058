/*
 * Shows a short message by cloning a template toast that then animates and removes itself. The
 * copy constructor notes where the template's widgets sit, awake finds the same places in the
 * clone's own tree, and show fills them in and starts the tweens, the last of which destroys the
 * clone.
 */
#include "play/notfication_manager.h"

#include "platform/audio.h"
#include "platform/tween.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "platform/ui_tween.h"
#include "shell/stored_keys.h"

namespace p8 {

// Message and icon are kept as child paths because copied pointers would still lead to the
// template's widgets. The clone's own pointers stay null until awake runs.
NotficationManager::NotficationManager(const NotficationManager& o)
    : Clonable<NotficationManager>(o),
      NotficationIcons(o.NotficationIcons),
      notSounds(o.notSounds),
      messageAt_(o.Message ? childPath(o.object(), o.Message->object()) : std::nullopt),
      iconAt_(o.icon ? childPath(o.object(), o.icon->object()) : std::nullopt) {}

void NotficationManager::awake() {
  NotfObj = getComponent<CanvasGroup>();
  // On an object that is not a clone both paths are empty, so a Message and icon assigned from
  // outside are kept.
  if (messageAt_)
    if (SceneObject* m = atChildPath(object(), *messageAt_)) Message = m->getComponent<Text>();
  if (iconAt_)
    if (SceneObject* i = atChildPath(object(), *iconAt_)) icon = i->getComponent<Image>();
}

void NotficationManager::playNotfSound(int notfSound) {
  if (notfSound < 0 || notfSound >= static_cast<int>(notSounds.size())) return;
  As = getComponent<AudioSource>();
  if (!As) return;
  As->setVolume(stored::soundVolume());
  As->setClip(notSounds[static_cast<std::size_t>(notfSound)]);
  As->play();
}

void NotficationManager::show(NotficationManager& tmpl, Transform* parent, const std::string& msg,
                              const SpriteRef& notIcon, bool playSound, int notfSound, float rise,
                              float riseSeconds) {
  using tween::kHidden;
  using tween::kShown;
  SceneObject& clone = instantiate(tmpl.object(), parent ? &parent->object() : nullptr);
  clone.setActive(true);
  auto* toast = clone.getComponent<NotficationManager>();
  if (!toast) return;
  if (toast->Message) toast->Message->setText(msg);
  if (toast->icon && notIcon) toast->icon->setSprite(notIcon);
  if (toast->NotfObj) tween::fade(*toast->NotfObj, 1.f, 1.f);
  tween::scaleTo(clone.transform(), kShown, 1.f);
  if (playSound) toast->playNotfSound(notfSound);
  // Weak handles, because the clone may be destroyed while still rising; the callbacks then do
  // nothing. With the default rise a toast lasts about 1.5 + 0.3 = 1.8 seconds.
  Weak<SceneObject> handle = &clone;
  Weak<NotficationManager> t = toast;
  tween::moveY(clone.transform(), clone.transform().position().y + rise, riseSeconds)
      .then([handle, t] {
        if (!handle) return;
        if (t && t->NotfObj) tween::fade(*t->NotfObj, 0.f, 0.3f);
        tween::scaleTo(handle->transform(), kHidden, 0.3f).then([handle] {
          if (handle) destroy(*handle.get());
        });
      });
}

}  // namespace p8
