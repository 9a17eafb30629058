// The two clocks, routines, delayed calls by name and deferred actions.
#include <gtest/gtest.h>

#include "platform/app.h"

namespace p8 {
namespace {

// Measures when delayed work runs on a clock at double speed, where game time and real time give
// different answers. Host counts calls made by name; routines and deferred actions raise counters
// local to each test. Each test schedules work, runs the app to just short of the due time and
// then past it, checking the counter on both sides.
class Host : public Component {
 public:
  int calls = 0;
  void ping() { ++calls; }
  const NamedOps* namedOps() const override {
    // Built on the first call and shared by all hosts, so the returned pointer stays valid.
    static const NamedOps ops = opsOf<Host>({{"ping", &Host::ping}});
    return &ops;
  }
};

class Clocks : public ::testing::Test {
 protected:
  // Declared before the host because members are built in order, and the host's object needs a
  // running app.
  App app{[] { AppOptions o; o.timeScale = 2.f; return o; }()};  // the game's own speed
  Host& host = SceneObject::create("host").addComponent<Host>();
};

// The routine keeps the pointer across its wait, so the counter must outlive it.
Routine countAfter(float s, bool realTime, int* counter) {
  if (realTime) co_await waitRealtime(s); else co_await waitSeconds(s);
  ++*counter;
}

TEST_F(Clocks, DeferredActionWaitsRealTimeAtTimeScaleTwo) {
  int ran = 0;
  WaitExtantion::Wait(host, 1.f, [&] { ++ran; });
  app.runSeconds(0.9);  // 1.8 s of game time, 0.9 s real
  EXPECT_EQ(ran, 0);
  // Now 1.05 s real, past the delay of 1 s. On game time the action would have run before the
  // earlier check.
  app.runSeconds(0.15);
  EXPECT_EQ(ran, 1);
  app.runSeconds(1);
  EXPECT_EQ(ran, 1);  // once
}

TEST_F(Clocks, DeferredActionNeverRunsInsideTheCallAndSeveralAreIndependent) {
  int a = 0, b = 0;
  WaitExtantion::Wait(host, 0.f, [&] { ++a; });
  WaitExtantion::Wait(host, 0.5f, [&] { ++b; });
  EXPECT_EQ(a, 0);
  // Even a delay of zero waits for the next frame.
  app.frame();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  app.runSeconds(0.5);
  EXPECT_EQ(b, 1);
}

TEST_F(Clocks, RoutineWaitsGameTime) {
  int n = 0;
  startRoutine(host, countAfter(1.f, false, &n));
  app.runSeconds(0.45);  // 0.9 s of game time
  EXPECT_EQ(n, 0);
  app.runSeconds(0.1);
  EXPECT_EQ(n, 1);
}

TEST_F(Clocks, NothingRunsForADestroyedOrDeactivatedHost) {
  auto& other = SceneObject::create("other").addComponent<Host>();
  int game = 0, real = 0, deferred = 0, deferred2 = 0;
  startRoutine(host, countAfter(0.1f, false, &game));
  startRoutine(host, countAfter(0.1f, true, &real));
  WaitExtantion::Wait(host, 0.1f, [&] { ++deferred; });
  WaitExtantion::Wait(other, 0.1f, [&] { ++deferred2; });
  invoke(other, "ping", 0.1f);
  host.object().setActive(false);
  destroy(other.object());
  app.runSeconds(1);
  host.object().setActive(true);  // coming back does not revive what was dropped
  app.runSeconds(1);
  EXPECT_EQ(game + real + deferred + deferred2, 0);
}

TEST_F(Clocks, RoutinesNestAndWaitForConditions) {
  bool gate = false;
  int n = 0;
  auto inner = [](int* c) -> Routine {
    co_await nextFrame();
    ++*c;
  };
  // A routine reads its captures from the lambda object, so this one must live until the routine
  // ends.
  auto outer = [&](int* c) -> Routine {
    co_await waitUntil([&] { return gate; });
    co_await inner(c);
    ++*c;
  };
  startRoutine(host, outer(&n));
  app.runFrames(5);
  EXPECT_EQ(n, 0);
  gate = true;
  // Three frames leave room for the condition, the inner routine's own wait and the return to the
  // outer one.
  app.runFrames(3);
  EXPECT_EQ(n, 2);
}

TEST_F(Clocks, DelayedCallsByNameAndCancellation) {
  invoke(host, "ping", 0.5f);  // game time: 0.25 s real at time scale 2
  invoke(host, "ping", 1.0f);
  invoke(host, "nope", 0.1f);  // unknown: logged, never called
  EXPECT_TRUE(isInvoking(host, "ping"));
  // That is 0.6 s of game time: the call at 0.5 has run and the one at 1.0 is still pending for
  // the cancel.
  app.runSeconds(0.3);
  EXPECT_EQ(host.calls, 1);
  cancelInvokes(host);
  EXPECT_FALSE(isInvoking(host, "ping"));
  app.runSeconds(1);
  EXPECT_EQ(host.calls, 1);
  invokeRepeating(host, "ping", 0.f, 0.2f);
  app.runSeconds(0.5);  // 1 s of game time: calls at 0, .2, .4, .6, .8, 1.0
  // Takes off the one earlier call; the tolerance covers the call due right at the end.
  EXPECT_NEAR(host.calls - 1, 6, 1);
}

TEST_F(Clocks, PausedClocksStopGameAndRealTime) {
  int n = 0;
  startRoutine(host, countAfter(0.1f, true, &n));
  app.setPaused(true);
  app.runFrames(120);
  EXPECT_EQ(n, 0);
  // Exactly zero, because the pause came before the first frame.
  EXPECT_EQ(Time::unscaledTime(), 0.0);
  app.setPaused(false);
  app.runFrames(10);
  EXPECT_EQ(n, 1);
}

}  // namespace
}  // namespace p8
