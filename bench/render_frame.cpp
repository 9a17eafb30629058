// Frame cost of level 3 and of the Showcase scene with the software renderer off-screen (what
// screenshots and pixel tests use) and headless (no drawing), with the median and 99th
// percentile of single frames, and the cost of drawing textured lit balls alone.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "../tests/render/level_frame.h"
#include "platform/app.h"
#include "platform/camera.h"
#include "platform/mesh.h"
#include "platform/render.h"
#include "platform/scenes.h"

namespace p8 {
void registerShowcaseScene();
}

namespace {

using namespace p8;

void percentiles(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void frames(benchmark::State& state, App& app, int warmUp) {
  for (int i = 0; i < warmUp; ++i) app.frame();
  std::vector<double> ms;
  const double freq = double(SDL_GetPerformanceFrequency());
  for (auto _ : state) {
    const Uint64 t0 = SDL_GetPerformanceCounter();
    app.frame();
    ms.push_back(double(SDL_GetPerformanceCounter() - t0) / freq * 1000);
  }
  percentiles(state, ms);
  state.counters["drawables"] = RenderSystem::get().stats().drawables;
  state.counters["triangles"] = double(RenderSystem::get().stats().triangles);
}

void showcase(benchmark::State& state, RunMode mode) {
  AppOptions o;
  o.mode = mode;
  App app(o);
  registerShowcaseScene();
  SceneManager::loadScene("Showcase");
  frames(state, app, 30);  // built, textures uploaded, caches warm
}

// Level 3 from its first frame on: the fade-in and the first upload count in the 99th
// percentile, as they do in play.
void BM_LevelFrameOffscreen(benchmark::State& state) {
  LevelFrameRun run(false);
  frames(state, run.app(), 1);  // the frame that builds the scene
}
BENCHMARK(BM_LevelFrameOffscreen)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ShowcaseFrameOffscreen(benchmark::State& state) { showcase(state, RunMode::Offscreen); }
BENCHMARK(BM_ShowcaseFrameOffscreen)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ShowcaseFrameHeadless(benchmark::State& state) { showcase(state, RunMode::Headless); }
BENCHMARK(BM_ShowcaseFrameHeadless)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LitBalls(benchmark::State& state) {
  AppOptions o;
  o.mode = RunMode::Offscreen;
  App app(o);
  SceneObject& c = SceneObject::create("cam");
  c.transform().setPosition({0, 0, -10});
  c.addComponent<Camera>().setOrthographicSize(7.2f);
  for (int i = 0; i < state.range(0); ++i) {
    SceneObject& b = SceneObject::create("ball");
    b.transform().setPosition({-6 + float(i % 8) * 1.5f, -2 + float(i / 8) * 1.5f, 0});
    b.transform().setLocalScale({0.38f, 0.38f, 0.38f});
    auto m = Material::create(ShaderKind::Lit);
    m->mainTexture = Texture::load("ball_" + std::to_string(i % 15 + 1));
    b.addComponent<MeshDrawer>(MeshShape::Sphere, m);
  }
  app.frame();
  for (auto _ : state) app.frame();
  state.counters["triangles"] = double(RenderSystem::get().stats().triangles);
}
BENCHMARK(BM_LitBalls)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
