// Tearing down: routines of freed hosts, routines that stop themselves, destroy cascades and
// the app's own end. Each case frees memory that a late access would read; the sanitizer
// build turns such an access into a failure.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/app.h"

namespace p8 {
namespace {

// A host whose routines write to it when they end, as a routine restoring its host's state on
// the way out does.
class Busy : public Component {
 public:
  int running = 0;
};

// Ends with the routine's frame, whenever that is freed.
struct Leaving {
  Busy& host;
  int* ended;
  ~Leaving() {
    --host.running;
    ++*ended;
  }
};

Routine hold(Busy& host, int* ended, int clock) {
  ++host.running;
  Leaving leaving{host, ended};
  for (;;) {
    switch (clock) {
      case 0:
        co_await waitSeconds(100.f);
        break;
      case 1:
        co_await waitRealtime(100.f);
        break;
      case 2:
        co_await waitUntil([&host] { return host.running < 0; });
        break;
      case 3:
        co_await nextFrame();
        break;
      default:
        co_await endOfFrame();
        break;
    }
  }
}
constexpr int kClocks = 5;

// Every host gets one routine on each clock.
int startOnEveryClock(std::vector<Busy*>& hosts, int* ended) {
  int started = 0;
  for (Busy* h : hosts)
    for (int clock = 0; clock < kClocks; ++clock, ++started)
      startRoutine(*h, hold(*h, ended, clock));
  return started;
}

std::vector<Busy*> makeHosts(int n) {
  std::vector<Busy*> hosts;
  for (int i = 0; i < n; ++i)
    hosts.push_back(&SceneObject::create("busy" + std::to_string(i)).addComponent<Busy>());
  return hosts;
}

TEST(Teardown, ASceneLoadFreesTheRoutinesOfEveryObjectItFrees) {
  App app;
  SceneManager::registerScene("Quiet", [] { SceneObject::create("quiet"); });
  auto hosts = makeHosts(40);
  int ended = 0;
  const int started = startOnEveryClock(hosts, &ended);
  app.runFrames(2);
  ASSERT_EQ(ended, 0);
  SceneManager::loadScene("Quiet");
  app.frame();
  EXPECT_EQ(ended, started);  // in the load itself, while the hosts were still there
  EXPECT_EQ(app.routines().count(), 0u);
  app.runFrames(3);
  EXPECT_EQ(ended, started);
}

TEST(Teardown, AnAppEndingFreesRoutinesWaitingOnEveryClockBeforeTheirHosts) {
  int ended = 0, started = 0;
  {
    App app;
    auto hosts = makeHosts(10);
    started = startOnEveryClock(hosts, &ended);
    app.runFrames(2);
    auto& kept = SceneObject::create("kept").addComponent<Busy>();
    kept.object().dontDestroyOnLoad();
    startRoutine(kept, hold(kept, &ended, 1));
    ++started;
  }
  EXPECT_EQ(ended, started);
}

TEST(Teardown, ADestroyedComponentLosesItsRoutinesInTheFrameItIsFreed) {
  App app;
  auto hosts = makeHosts(3);
  int ended = 0;
  startOnEveryClock(hosts, &ended);
  destroy(*hosts[1]);  // the component alone: its object stays
  app.frame();
  EXPECT_EQ(ended, kClocks);
  EXPECT_EQ(hosts[0]->running, kClocks);
  EXPECT_EQ(hosts[2]->running, kClocks);
}

// Stops routines from inside a routine body at a chosen resume: 0 is the first run, inside
// startRoutine. `after` counts the statements after the stop up to the next wait.
struct StopCase {
  const char* what;
  int at;            // resume on which the stop is called
  bool all;          // stopAllRoutines(host), else stopRoutine(own id)
  int siblingsLeft;  // routines of the host still running afterwards
};

class Stopper : public Busy {
 public:
  RoutineId self;
  int resumes = 0, after = 0, ended = 0;
};

Routine stopOnResume(Stopper& host, StopCase c) {
  Leaving leaving{host, &host.ended};
  ++host.running;
  for (;;) {
    if (host.resumes++ == c.at) {
      if (c.all)
        stopAllRoutines(host);
      else
        stopRoutine(host.self);
      ++host.after;  // still runs: the stop takes effect at the next wait
    }
    co_await nextFrame();
  }
}

TEST(Teardown, ARoutineStoppingItselfOrItsHostEndsAtItsNextWait) {
  const StopCase cases[] = {
      {"itself by id", 2, false, 2},
      {"every routine of its host", 2, true, 0},
      {"every routine of its host in its first run", 0, true, 0},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    App app;
    auto& host = SceneObject::create("stopper").addComponent<Stopper>();
    startRoutine(host, hold(host, &host.ended, 3));
    startRoutine(host, hold(host, &host.ended, 0));
    host.self = startRoutine(host, stopOnResume(host, c));
    app.runFrames(6);
    EXPECT_EQ(host.after, 1);
    EXPECT_EQ(host.resumes, c.at + 1);  // never resumed after the stop
    EXPECT_EQ(host.running, c.siblingsLeft);
    EXPECT_EQ(host.ended, 3 - c.siblingsLeft);
  }
}

TEST(Teardown, ARoutineStartedFromARoutineMayStopItsStarter) {
  App app;
  auto& host = SceneObject::create("host").addComponent<Stopper>();
  int ended = 0, afterStop = 0;
  auto starter = [](Stopper& h, int* ended, int* afterStop) -> Routine {
    Leaving leaving{h, ended};
    co_await nextFrame();
    auto stopper = [](Stopper& h) -> Routine {
      stopAllRoutines(h);  // the starter is on the stack below this frame
      co_await nextFrame();
    };
    startRoutine(h, stopper(h));
    ++*afterStop;
    co_await nextFrame();
    ++*afterStop;
  };
  startRoutine(host, starter(host, &ended, &afterStop));
  app.runFrames(5);
  EXPECT_EQ(afterStop, 1);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(app.routines().count(), 0u);
}

// Destroys the next link of the chain from its destroy hook.
class Link : public Component {
 public:
  SceneObject* next = nullptr;
  int* destroyed = nullptr;
  void onDestroy() override {
    ++*destroyed;
    if (next) p8::destroy(*next);
  }
};

TEST(Teardown, ADestroyCascadeRunsUntilNothingIsDying) {
  App app;
  constexpr int kDepth = 20;
  int destroyed = 0;
  std::vector<Weak<Link>> links;
  SceneObject* next = nullptr;
  for (int i = 0; i < kDepth; ++i) {
    auto& link = SceneObject::create("link" + std::to_string(i)).addComponent<Link>();
    link.next = next;
    link.destroyed = &destroyed;
    next = &link.object();
    links.push_back(&link);
  }
  SceneObject::create("bystander").addComponent<Busy>();
  app.frame();
  const std::size_t before = app.objectCount();
  destroy(*next);  // the last made: it takes every other one with it
  app.frame();
  EXPECT_EQ(destroyed, kDepth);
  EXPECT_EQ(app.objectCount(), before - kDepth);
  for (auto& l : links) EXPECT_FALSE(l);
  app.runFrames(2);  // the next frames walk the component list
  EXPECT_NE(SceneObject::find("bystander"), nullptr);
}

#ifndef NDEBUG
TEST(TeardownDeathTest, AnEmptyWeakHandleDereferencedStopsADebugBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Weak<Busy> none;
        none->running = 1;
      },
      "Weak: dereferenced");
  EXPECT_DEATH(
      {
        App app;
        auto& busy = SceneObject::create("gone").addComponent<Busy>();
        Weak<Busy> gone(&busy);
        destroy(busy);
        app.frame();
        (*gone).running = 1;
      },
      "Weak: dereferenced");
}
#endif

}  // namespace
}  // namespace p8
