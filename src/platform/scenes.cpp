/*
 * Holds at most one direct and one background scene request, and builds nothing until the owner
 * asks. The static calls work on the current App's manager and only record a name; takeReady turns
 * a due request into a name, and build runs that name's builder, then the onLoaded callbacks.
 */
#include "platform/scenes.h"

#include <SDL.h>

#include "platform/app.h"

namespace p8 {

void SceneManager::registerScene(const std::string& name, Builder builder) {
  App::current().scenes().registry[name] = std::move(builder);
}

bool SceneManager::hasScene(const std::string& name) {
  return App::current().scenes().registry.count(name) > 0;
}

void SceneManager::loadScene(const std::string& name) {
  auto& sm = App::current().scenes();
  if (!sm.registry.count(name)) {
    SDL_Log("loadScene: no scene named '%s'", name.c_str());
    return;
  }
  // A later request before the next takeReady overwrites this one, so the last name wins.
  sm.pending = name;
}

std::shared_ptr<SceneLoad> SceneManager::loadSceneAsync(const std::string& name) {
  auto& sm = App::current().scenes();
  auto load = std::make_shared<SceneLoad>();
  load->name = name;
  if (!sm.registry.count(name)) {
    SDL_Log("loadSceneAsync: no scene named '%s'", name.c_str());
    load->isDone = true;
    return load;
  }
  sm.async = load;
  return load;
}

const std::string& SceneManager::activeSceneName() { return App::current().scenes().active; }

std::optional<std::string> SceneManager::takeReady() {
  if (!pending.empty()) {
    std::string name = std::move(pending);
    pending.clear();
    // A direct load wins over a background one, whose handle is marked done so that code polling
    // isDone stops waiting.
    if (async) async->isDone = true, async->progress = 1, async.reset();
    return name;
  }
  if (async) {
    // Preparing takes a few frames; the last tenth waits for permission to activate.
    if (async->progress < 0.9f)
      async->progress = std::min(0.9f, async->progress + asyncProgressPerFrame);
    // With the default step of 0.3, the third call reaches 0.9 and can activate at once.
    if (async->progress >= 0.9f && async->allowSceneActivation) {
      auto load = std::move(async);
      async.reset();
      load->progress = 1;
      load->isDone = true;
      return load->name;
    }
  }
  return std::nullopt;
}

void SceneManager::build(const std::string& name) {
  // Set before the builder runs, so a builder that asks for the active scene gets the new name.
  active = name;
  auto it = registry.find(name);
  if (it != registry.end()) it->second();
  for (auto& cb : onLoaded) cb(name);
}

}  // namespace p8
