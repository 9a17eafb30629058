// UnscaledTime: feeds materials the global shader float "UnscaledTime", real seconds since
// the last scene load, so effects keep their pace whatever the time scale (also at 0 or 2).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/app.h"
#include "platform/object.h"

namespace p8 {

class UnscaledTime : public Component {
 public:
  int propertyID = 0;   // id of the global shader property "UnscaledTime"
  float startTime = 0;  // real time of the app at the last scene load

  void awake() override;
  void update() override;
  void onDestroy() override;

  // Scene-loaded handler: the clock restarts. It reads 0 in the first frame of the new scene,
  // the frame in which that scene's objects first run.
  void sceneLoaded();

 private:
  // Frame in which the last load happened, -1 once the frame after it has been handled.
  std::int64_t loadFrame_ = -1;
};

// Tells every UnscaledTime of the app when a scene has loaded.
class SceneLoadedEvents : public App::System {
 public:
  void subscribe(UnscaledTime& t);
  void unsubscribe(UnscaledTime& t);
  void sceneLoaded() override;

 private:
  std::vector<UnscaledTime*> listeners_;
};

}  // namespace p8
