// The app: owns every scene object, the clocks and the engine systems, and runs frames.
//
// One frame (App::frame), in this order:
//  1. real time advances; game time advances by real delta x time scale
//  2. start hooks of components created since the last frame (execution order, then creation)
//  3. fixed steps while the accumulator holds 0.02 s of game time: fixed-step hooks, then each
//     system's fixedStep (the physics step and its contact and trigger events)
//  4. input: systems dispatch the pointer (interface first, then colliders)
//  5. frame hooks, then late frame hooks
//  6. routines, delayed calls and deferred actions that are due; tweens advance
//  7. drawing (systems' render; nothing headless), end-of-frame routines
//  8. destroyed objects are freed; a requested scene load happens
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/invoke.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/scenes.h"
#include "platform/time.h"
#include "platform/tween.h"

namespace p8 {

enum class RunMode { Headless, Offscreen, Window };

// Where each engine system runs within a frame step (App::System::order): lower first. The
// app makes all five when it starts, so the order never depends on which was used first.
// Systems of the game itself are made on first use (App::system) and run at kGameSystems.
//   beginFrame:      Input (OS events) < AudioSystem
//   fixedStep:       PhysicsWorld (the step, then contact and trigger events)
//   dispatchInput:   EventSystem (the interface) < Input (colliders under the pointer)
//   render/endFrame: RenderSystem, after the game's systems
//   sceneWillUnload: EventSystem < Input < AudioSystem
namespace system_order {
inline constexpr int kInterface = -150;  // EventSystem
inline constexpr int kInput = -100;      // Input
inline constexpr int kPhysics = -50;     // PhysicsWorld
inline constexpr int kAudio = -40;       // AudioSystem
inline constexpr int kGameSystems = 0;
inline constexpr int kRender = 100;  // RenderSystem
}  // namespace system_order

struct AppOptions {
  RunMode mode = RunMode::Headless;
  float timeScale = kDefaultTimeScale;
  double virtualFrameSeconds = 1.0 / 60.0;  // real time per frame on the virtual clock
  std::string dataDir;                      // empty: the default data folder
  std::uint64_t seed = 0;                   // random source seed
  int maxFixedStepsPerFrame = 8;
};

class App {
 public:
  // An engine service that takes part in the frame. The engine's own exist from the app's
  // start; others are created on first use.
  class System {
   public:
    virtual ~System() = default;
    virtual void beginFrame() {}       // step 1, after the clocks (poll OS events here)
    virtual void fixedStep(float) {}   // step 3, after the fixed-step hooks
    virtual void dispatchInput() {}    // step 4
    virtual void render() {}           // step 7
    virtual void endFrame() {}         // step 8, after objects are freed
    virtual void sceneWillUnload() {}  // before the active scene's objects are freed
    virtual void sceneLoaded() {}      // after a new scene was built
    // Lower first, within each step; see system_order.
    virtual int order() const { return system_order::kGameSystems; }
  };

  explicit App(AppOptions options = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  static App& current();
  static bool exists();

  const AppOptions& options() const { return options_; }
  RunMode mode() const { return options_.mode; }
  bool headless() const { return options_.mode == RunMode::Headless; }

  void frame();
  void runFrames(int n);
  void runSeconds(double realSeconds);  // frames until this much real time has passed
  void quit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

  // Clocks.
  void setClock(std::unique_ptr<Clock> clock);
  Clock& clock() { return *clock_; }
  VirtualClock* virtualClock() { return virtualClock_; }
  // Paused clocks (the window lost focus): no time passes, no fixed steps run.
  void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }

  template <class T>
  T& system() {
    if (T* t = findSystem<T>()) return *t;
    auto owned = std::make_unique<T>();
    T& ref = *owned;
    addSystem(std::move(owned));
    return ref;
  }
  // Components ask for their system on every call (the physics' bodies many times a step):
  // what a type found is kept until the systems change, under the address of its type_info
  // (cheaper to compare than the types, which may compare their names).
  template <class T>
  T* findSystem() const {
    const std::type_info* key = &typeid(T);
    for (const auto& [type, found] : foundSystems_)
      if (type == key) return static_cast<T*>(found);
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) {
        foundSystems_.emplace_back(key, t);
        return t;
      }
    return nullptr;
  }
  void addSystem(std::unique_ptr<System> system);

  RoutineScheduler& routines() { return routines_; }
  Invoker& invoker() { return invoker_; }
  Tweens& tweens() { return tweens_; }
  SceneManager& scenes() { return scenes_; }

  // Objects of every loaded scene, in creation order (destroyed ones until freed).
  const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
  std::size_t objectCount() const { return objects_.size(); }
  int activeSceneId() const { return activeScene_; }

  // --- used by the object model ---
  SceneObject& newObject(std::string name, SceneObject* parent);
  void registerComponent(Component& c);
  void requestDestroy(SceneObject& o);
  void requestDestroy(Component& c);
  void componentActivationChanged(Component& c, bool nowActiveAndEnabled);
  // Clock state, read through Time.
  struct Clocks {
    double time = 0, unscaledTime = 0, fixedTime = 0;
    float deltaTime = 0, unscaledDeltaTime = 0;
    float timeScale = 1;
    std::int64_t frameCount = 0;
    bool inFixedStep = false;
    double lastReal = 0;
    double accumulator = 0;
  };
  Clocks& clocks() { return clocks_; }

 private:
  template <class Fn>
  void forEachSystem(Fn&& fn);
  void advanceClocks();
  void runStarts();
  void runFixedSteps();
  void runUpdates();
  void freeDestroyed();
  void unloadActiveScene();
  void freeObject(SceneObject& o);
  const std::vector<Component*>& sortedComponents();
  struct HookList {
    std::vector<Component*> list;
    bool dirty = true;  // made again at the next call
  };
  HookList& componentsWith(std::uint8_t hook);

  AppOptions options_;
  std::unique_ptr<Clock> clock_;
  VirtualClock* virtualClock_ = nullptr;
  bool paused_ = false;
  bool quit_ = false;
  Clocks clocks_;
  std::vector<std::unique_ptr<System>> systems_;
  mutable std::vector<std::pair<const std::type_info*, void*>> foundSystems_;
  RoutineScheduler routines_;
  Invoker invoker_;
  Tweens tweens_;
  SceneManager scenes_;

  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Component*> components_;  // live components, creation order
  bool componentsSorted_ = true;
  std::vector<Component*> ordered_;  // by execution order, then creation
  HookList hookLists_[3];            // update, lateUpdate, fixedUpdate
  std::vector<Component*> pendingStart_;
  bool destroyPending_ = false;
  std::uint64_t nextObjectId_ = 1;
  std::uint64_t nextComponentSeq_ = 1;
  int activeScene_ = 1;
};

}  // namespace p8
