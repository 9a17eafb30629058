// Cost of one headless frame with many idle objects (each with a component whose hooks run).
#include <benchmark/benchmark.h>

#include "platform/app.h"

namespace {

class Idle : public p8::Component {
 public:
  // A single increment keeps the hook's own work tiny, so the time measured is mostly the frame
  // loop's.
  void update() override { ++n; }
  void fixedUpdate() override { ++n; }
  int n = 0;
};

void BM_FrameWithIdleObjects(benchmark::State& state) {
  p8::App app;
  for (int i = 0; i < state.range(0); ++i)
    p8::SceneObject::create("idle" + std::to_string(i)).addComponent<Idle>();
  // One frame runs untimed, so work done only on a first frame stays out of the figure.
  app.frame();
  for (auto _ : state) app.frame();
  state.SetLabel(std::to_string(app.objectCount()) + " objects, time scale 2");
}
BENCHMARK(BM_FrameWithIdleObjects)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FindByNameAmong1000(benchmark::State& state) {
  p8::App app;
  for (int i = 0; i < 1000; ++i) p8::SceneObject::create("obj" + std::to_string(i));
  // The name sought is the last one created, so a search in creation order passes the 999 others
  // first.
  for (auto _ : state) benchmark::DoNotOptimize(p8::SceneObject::find("obj999"));
}
BENCHMARK(BM_FindByNameAmong1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
