/*
 * Maps trigger names to motions and remembers the last state entered.
 */
#include "platform/animator.h"

#include <SDL.h>

namespace p8 {

void Animator::addTrigger(std::string trigger, Motion motion) {
  triggers_[std::move(trigger)] = std::move(motion);
}

bool Animator::hasTrigger(std::string_view trigger) const {
  return triggers_.count(std::string(trigger)) > 0;
}

void Animator::setTrigger(std::string_view trigger) {
  auto it = triggers_.find(std::string(trigger));
  if (it == triggers_.end()) {
    SDL_Log("Animator on '%s': no trigger '%.*s'; ignored", object().name().c_str(),
            static_cast<int>(trigger.size()), trigger.data());
    return;
  }
  if (!isActiveAndEnabled()) return;
  // Set before the motion runs, so a motion that fires another trigger leaves the controller in
  // that later state.
  state_ = it->first;
  if (it->second) it->second();
}

}  // namespace p8
