// Scenes by name from a registry of builders. A load replaces every object of the active
// scene (objects kept with dontDestroyOnLoad stay) at the end of the frame that asked for it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace p8 {

// Progress of a background load. Progress stops at 0.9 while activation is held back.
struct SceneLoad {
  std::string name;
  float progress = 0;
  bool allowSceneActivation = true;
  bool isDone = false;
};

class SceneManager {
 public:
  using Builder = std::function<void()>;
  static void registerScene(const std::string& name, Builder builder);
  static bool hasScene(const std::string& name);
  // Loads at the end of this frame. An unknown name is logged and ignored.
  static void loadScene(const std::string& name);
  // Prepares over the next frames; activates once allowed and ready.
  static std::shared_ptr<SceneLoad> loadSceneAsync(const std::string& name);
  static const std::string& activeSceneName();

  // --- used by the app ---
  // The scene to build now, if a load is due (advances background loads).
  std::optional<std::string> takeReady();
  void build(const std::string& name);

  std::unordered_map<std::string, Builder> registry;
  std::string active;
  std::string pending;
  std::shared_ptr<SceneLoad> async;
  // Progress a background load makes per frame while it prepares (up to 0.9); a slow device
  // is a smaller step.
  float asyncProgressPerFrame = 0.3f;
  int sceneCounter = 1;  // 0 is the scene of objects kept across loads
  // Called with the scene name after a load has built its objects (e.g. shader clock reset).
  std::vector<std::function<void(const std::string&)>> onLoaded;
};

}  // namespace p8
