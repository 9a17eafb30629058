// A toast: the template the level controller clones for every short message (a lost life, a
// coin), and each clone, which fades in, rises and fades out on its own.
#pragma once

#include <memory>
#include <vector>

#include "platform/object.h"
#include "platform/render.h"

namespace p8 {

class AudioClip;
class AudioSource;
class CanvasGroup;
class Image;
class Text;

class NotficationManager : public Clonable<NotficationManager> {
 public:
  NotficationManager() = default;
  // A clone finds its own widgets again (the references below point into the template).
  NotficationManager(const NotficationManager& o);

  CanvasGroup* NotfObj = nullptr;  // fades the whole toast
  Text* Message = nullptr;
  std::vector<SpriteRef> NotficationIcons;  // [0] lives, [1] coin
  Image* icon = nullptr;
  std::vector<std::shared_ptr<AudioClip>> notSounds;
  AudioSource* As = nullptr;  // fetched when a sound is played

  // Plays notSounds[notfSound] on the toast's own source at the stored effects volume.
  void playNotfSound(int notfSound);

  // Finds NotfObj, Message and icon again under this object by the template's names.
  void awake() override;
};

}  // namespace p8
