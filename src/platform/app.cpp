#include "platform/app.h"

#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/services.h"
#include "platform/ui_canvas.h"

namespace p8 {

namespace {
App* gCurrent = nullptr;
}

App::App(AppOptions options) : options_(std::move(options)) {
#if defined(__GLIBC__)
  // A decoded image is a block of a few hundred KiB to a few MiB, read on worker threads.
  // Once such a block is freed, glibc raises its mapping threshold above it and serves the
  // next ones from the threads' arenas, which keep what is freed: scene after scene the
  // process grew by tens of MiB of free memory. A fixed threshold gives each large block a
  // mapping of its own, handed back to the system when the image is let go.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  if (gCurrent) SDL_Log("App: a second app replaces the current one");
  gCurrent = this;
  if (options_.mode == RunMode::Headless) {
    auto vc = std::make_unique<VirtualClock>();
    virtualClock_ = vc.get();
    clock_ = std::move(vc);
  } else {
    clock_ = std::make_unique<SdlClock>();
  }
  clocks_.lastReal = clock_->now();
  clocks_.timeScale = std::max(0.f, options_.timeScale);
  if (!options_.dataDir.empty()) Resources::setDataDir(options_.dataDir);
  Random::seed(options_.seed);
  // The engine systems, once the data folder is known (the physics reads its layer matrix).
  // The interface hooks itself into the input as it is made, so the input comes first.
  addSystem(std::make_unique<Input>());
  addSystem(std::make_unique<EventSystem>());
  addSystem(std::make_unique<PhysicsWorld>());
  addSystem(std::make_unique<AudioSystem>());
  addSystem(std::make_unique<RenderSystem>());
}

App::~App() {
  // Free every object with its hooks, newest scene last, then the engine systems.
  for (auto& o : objects_) o->markDestroyed();
  destroyPending_ = true;
  freeDestroyed();
  routines_.clear();
  invoker_.clear();
  tweens_.clear();
  foundSystems_.clear();
  systems_.clear();
  if (gCurrent == this) gCurrent = nullptr;
}

App& App::current() {
  if (!gCurrent) {
    SDL_Log("App::current: no app is running");
    std::abort();
  }
  return *gCurrent;
}

bool App::exists() { return gCurrent != nullptr; }

void App::setClock(std::unique_ptr<Clock> clock) {
  clock_ = std::move(clock);
  virtualClock_ = dynamic_cast<VirtualClock*>(clock_.get());
  clocks_.lastReal = clock_->now();
}

template <class Fn>
void App::forEachSystem(Fn&& fn) {
  // By index: a hook may create another system (App::system<T>) while we walk the list.
  for (std::size_t i = 0; i < systems_.size(); ++i) fn(*systems_[i]);
}

void App::addSystem(std::unique_ptr<System> system) {
  foundSystems_.clear();
  systems_.push_back(std::move(system));
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

// ---------------------------------------------------------------- the frame
void App::frame() {
  App* previous = gCurrent;
  gCurrent = this;

  // 1. Clocks, then OS events.
  advanceClocks();
  forEachSystem([&](System& s) { s.beginFrame(); });
  // 2. Start hooks.
  runStarts();
  // 3. Fixed steps: hooks, then physics and its events.
  runFixedSteps();
  // 4. Input: the interface first, then colliders under the pointer.
  forEachSystem([&](System& s) { s.dispatchInput(); });
  // 5. Frame hooks.
  runUpdates();
  // 6. Routines, delayed calls, deferred actions; tweens.
  routines_.resumeDue();
  invoker_.runDue();
  tweens_.advance(clocks_.deltaTime, clocks_.unscaledDeltaTime);
  // 7. Drawing, then end-of-frame routines.
  forEachSystem([&](System& s) { s.render(); });
  routines_.resumeEndOfFrame();
  // 8. Free destroyed objects; load a requested scene.
  freeDestroyed();
  if (auto name = scenes_.takeReady()) {
    unloadActiveScene();
    activeScene_ = ++scenes_.sceneCounter;
    scenes_.build(*name);
    forEachSystem([&](System& s) { s.sceneLoaded(); });
  }
  forEachSystem([&](System& s) { s.endFrame(); });

  gCurrent = previous ? previous : this;
}

void App::runFrames(int n) {
  for (int i = 0; i < n && !quit_; ++i) frame();
}

void App::runSeconds(double realSeconds) {
  const double end = clocks_.unscaledTime + realSeconds - 1e-9;
  while (clocks_.unscaledTime < end && !quit_) frame();
}

void App::advanceClocks() {
  if (virtualClock_) virtualClock_->advance(options_.virtualFrameSeconds);
  const double now = clock_->now();
  double dt = std::clamp(now - clocks_.lastReal, 0.0, kMaxFrameDelta);
  clocks_.lastReal = now;
  if (paused_) dt = 0;
  clocks_.unscaledDeltaTime = static_cast<float>(dt);
  clocks_.unscaledTime += dt;
  const double gameDt = dt * clocks_.timeScale;
  clocks_.deltaTime = static_cast<float>(gameDt);
  clocks_.time += gameDt;
  clocks_.accumulator += gameDt;
  ++clocks_.frameCount;
}

const std::vector<Component*>& App::sortedComponents() {
  if (!componentsSorted_) {
    ordered_ = components_;
    std::stable_sort(ordered_.begin(), ordered_.end(), [](Component* a, Component* b) {
      return a->executionOrder() < b->executionOrder();
    });
    componentsSorted_ = true;
    for (HookList& h : hookLists_) h.dirty = true;
  }
  // Walked in place: only the next call sorts it again, and components made meanwhile wait
  // for that.
  return ordered_;
}

// The sorted components whose class may have the hook: most have none of their own, and the
// app need not visit them every frame and step.
App::HookList& App::componentsWith(std::uint8_t hook) {
  const std::vector<Component*>& all = sortedComponents();
  HookList& h = hookLists_[hook == Component::kUpdateHook       ? 0
                           : hook == Component::kLateUpdateHook ? 1
                                                                : 2];
  if (h.dirty) {
    h.list.clear();
    // Only started ones run hooks, and a component starts only in runStarts, which makes the
    // lists again: the many idle components never started (hidden screens) are not walked.
    for (Component* c : all)
      if ((c->hooks_ & hook) && c->started_) h.list.push_back(c);
    h.dirty = false;
  }
  return h;
}

void App::runStarts() {
  if (pendingStart_.empty()) return;
  std::vector<Component*> batch;
  batch.swap(pendingStart_);
  std::stable_sort(batch.begin(), batch.end(), [](Component* a, Component* b) {
    if (a->executionOrder() != b->executionOrder())
      return a->executionOrder() < b->executionOrder();
    return a->seq_ < b->seq_;
  });
  for (Component* c : batch) {
    if (c->destroyed_ || c->started_) continue;
    // An inactive one is queued again when it is first active and enabled
    // (componentActivationChanged), so idle objects are not sorted again every frame.
    if (!c->isActiveAndEnabled()) continue;
    c->started_ = true;
    for (HookList& h : hookLists_) h.dirty = true;
    c->start();
  }
}

void App::runFixedSteps() {
  const double step = kFixedDeltaTime;
  int steps = 0;
  while (clocks_.accumulator + 1e-9 >= step) {
    if (steps == options_.maxFixedStepsPerFrame) {
      clocks_.accumulator = std::fmod(clocks_.accumulator, step);
      break;
    }
    clocks_.accumulator -= step;
    ++steps;
    clocks_.inFixedStep = true;
    clocks_.fixedTime += step;
    HookList& fixed = componentsWith(Component::kFixedUpdateHook);
    for (Component* c : fixed.list)
      if (c->started_ && c->isActiveAndEnabled()) {
        c->fixedUpdate();
        if (!(c->hooks_ & Component::kFixedUpdateHook)) fixed.dirty = true;
      }
    forEachSystem([&](System& s) { s.fixedStep(kFixedDeltaTime); });
    clocks_.inFixedStep = false;
  }
}

void App::runUpdates() {
  // Both lists from one sort, as they stand before any update runs.
  HookList& updates = componentsWith(Component::kUpdateHook);
  HookList& lates = componentsWith(Component::kLateUpdateHook);
  for (Component* c : updates.list)
    if (c->started_ && c->isActiveAndEnabled()) {
      c->update();
      if (!(c->hooks_ & Component::kUpdateHook)) updates.dirty = true;
    }
  for (Component* c : lates.list)
    if (c->started_ && c->isActiveAndEnabled()) {
      c->lateUpdate();
      if (!(c->hooks_ & Component::kLateUpdateHook)) lates.dirty = true;
    }
}

// ---------------------------------------------------------------- objects
SceneObject& App::newObject(std::string name, SceneObject* parent) {
  const int scene = parent ? parent->sceneId() : activeScene_;
  objects_.push_back(
      std::unique_ptr<SceneObject>(new SceneObject(std::move(name), nextObjectId_++, scene)));
  SceneObject& o = *objects_.back();
  if (parent) {
    if (parent->isDestroyed()) o.markDestroyed(), destroyPending_ = true;
    o.transform().setParent(&parent->transform(), false);
  }
  return o;
}

void App::registerComponent(Component& c) {
  c.seq_ = nextComponentSeq_++;
  components_.push_back(&c);
  componentsSorted_ = false;
  pendingStart_.push_back(&c);
}

void App::componentActivationChanged(Component& c, bool nowActiveAndEnabled) {
  if (nowActiveAndEnabled && !c.started_ &&
      std::find(pendingStart_.begin(), pendingStart_.end(), &c) == pendingStart_.end())
    pendingStart_.push_back(&c);
}

void App::requestDestroy(SceneObject& o) {
  o.markDestroyed();
  destroyPending_ = true;
}

void App::requestDestroy(Component& c) {
  c.destroyed_ = true;
  touchTree();
  ++c.routineEpoch_;
  destroyPending_ = true;
}

void App::freeDestroyed() {
  if (!destroyPending_) return;
  destroyPending_ = false;
  // Routines, then hooks, while everything is still in memory. A hook (or a routine's locals
  // as its frame goes) may destroy more; rounds go on until nothing is dying, so every freed
  // component has had its hooks and lost its routines.
  for (;;) {
    std::vector<Component*> dying;
    for (Component* c : components_)
      if (c->destroyed_ && c->life_->alive) dying.push_back(c);
    if (dying.empty()) break;
    routines_.dropDestroyedHosts();
    for (Component* c : dying)
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->onDisable();
      }
    for (Component* c : dying) {
      if (c->awoken_) c->onDestroy();
      c->life_->alive = false;
    }
  }
  auto isDying = [](Component* c) { return !c->life_->alive; };
  components_.erase(std::remove_if(components_.begin(), components_.end(), isDying),
                    components_.end());
  pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), isDying),
                      pendingStart_.end());
  componentsSorted_ = false;
  // Components removed alone.
  for (auto& o : objects_) {
    if (o->destroyed_) continue;
    auto& list = o->components_;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::unique_ptr<Component>& c) { return !c->life_->alive; }),
               list.end());
  }
  // Objects: unhook from surviving parents, then free.
  for (auto& o : objects_) {
    if (!o->destroyed_) continue;
    o->life_->alive = false;
    Transform* p = o->transform_.parent_;
    if (p && !p->owner_.destroyed_) {
      auto& sib = p->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), &o->transform_), sib.end());
    }
  }
  objects_.erase(
      std::remove_if(objects_.begin(), objects_.end(),
                     [](const std::unique_ptr<SceneObject>& o) { return o->destroyed_; }),
      objects_.end());
  touchTree();
}

void App::unloadActiveScene() {
  forEachSystem([&](System& s) { s.sceneWillUnload(); });
  for (auto& o : objects_)
    if (o->sceneId_ != 0) o->markDestroyed();
  destroyPending_ = true;
  freeDestroyed();
}

// ---------------------------------------------------------------- Time
SdlClock::SdlClock() {
  start_ = SDL_GetPerformanceCounter();
  frequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
}
double SdlClock::now() {
  return static_cast<double>(SDL_GetPerformanceCounter() - start_) / frequency_;
}

float Time::deltaTime() {
  auto& c = App::current().clocks();
  return c.inFixedStep ? kFixedDeltaTime : c.deltaTime;
}
float Time::unscaledDeltaTime() { return App::current().clocks().unscaledDeltaTime; }
double Time::time() {
  auto& c = App::current().clocks();
  return c.inFixedStep ? c.fixedTime : c.time;
}
double Time::unscaledTime() { return App::current().clocks().unscaledTime; }
float Time::timeScale() { return App::current().clocks().timeScale; }
void Time::setTimeScale(float s) { App::current().clocks().timeScale = std::max(0.f, s); }
std::int64_t Time::frameCount() { return App::current().clocks().frameCount; }
bool Time::inFixedStep() { return App::current().clocks().inFixedStep; }

}  // namespace p8
