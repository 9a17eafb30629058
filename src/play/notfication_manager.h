// A toast: the template the level controller clones for every short message (a lost life, a
// coin), and each clone, which fades in, rises and fades out on its own.
#pragma once

#include <memory>
#include <optional>
#include <string>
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
  // A clone finds its own widgets at the places the template's sit.
  NotficationManager(const NotficationManager& o);

  CanvasGroup* NotfObj = nullptr;  // fades the whole toast
  Text* Message = nullptr;
  std::vector<SpriteRef> NotficationIcons;  // [0] lives, [1] coin
  Image* icon = nullptr;
  std::vector<std::shared_ptr<AudioClip>> notSounds;
  AudioSource* As = nullptr;  // fetched when a sound is played

  // Plays notSounds[notfSound] on the toast's own source at the stored effects volume.
  void playNotfSound(int notfSound);

  // Takes NotfObj from this object and, in a clone, Message and icon from its own tree.
  void awake() override;

  // Clones `tmpl` under `parent` with `msg` (and `notIcon` when given), fades and scales it in,
  // lets it rise `rise` units in `riseSeconds` (game time) and fades it out; the clone destroys
  // itself at the end.
  static void show(NotficationManager& tmpl, Transform* parent, const std::string& msg,
                   const SpriteRef& notIcon, bool playSound, int notfSound, float rise = 3.f,
                   float riseSeconds = 1.5f);

 private:
  // In a clone: where the template's Message and icon sit under the template.
  std::optional<std::vector<int>> messageAt_, iconAt_;
};

}  // namespace p8
