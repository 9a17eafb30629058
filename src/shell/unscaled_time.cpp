#include "shell/unscaled_time.h"

#include <algorithm>

#include "platform/render.h"
#include "platform/time.h"

namespace p8 {

void UnscaledTime::awake() {
  propertyID = Shader::propertyToID("UnscaledTime");
  App::current().system<SceneLoadedEvents>().subscribe(*this);
  startTime = float(Time::unscaledTime());
}

void UnscaledTime::sceneLoaded() {
  startTime = float(Time::unscaledTime());
  restartPending_ = true;
}

void UnscaledTime::update() {
  // A load happens at the end of a frame; the new scene's first frame is the next one.
  if (restartPending_) {
    startTime = float(Time::unscaledTime());
    restartPending_ = false;
  }
  Shader::setGlobalFloat(propertyID, float(Time::unscaledTime()) - startTime);
}

void UnscaledTime::onDestroy() {
  if (auto* ev = App::current().findSystem<SceneLoadedEvents>()) ev->unsubscribe(*this);
}

void SceneLoadedEvents::subscribe(UnscaledTime& t) {
  if (std::find(listeners_.begin(), listeners_.end(), &t) == listeners_.end())
    listeners_.push_back(&t);
}

void SceneLoadedEvents::unsubscribe(UnscaledTime& t) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &t), listeners_.end());
}

void SceneLoadedEvents::sceneLoaded() {
  auto copy = listeners_;
  for (UnscaledTime* t : copy) t->sceneLoaded();
}

}  // namespace p8
