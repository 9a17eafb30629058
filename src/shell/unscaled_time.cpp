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
  loadFrame_ = Time::frameCount();
}

void UnscaledTime::update() {
  // A load happens at the end of a frame, so the new scene's first frame starts the clock. A
  // component that first runs later (it was disabled) keeps the load's time instead of
  // restarting at 0 whenever it is enabled.
  if (loadFrame_ >= 0) {
    if (Time::frameCount() == loadFrame_ + 1) startTime = float(Time::unscaledTime());
    loadFrame_ = -1;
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
