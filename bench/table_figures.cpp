// Figures of the table on the real game scene, headless: a full-power break on the Classic
// layout (time until every ball rests, how far the rack spreads, how many drop) with the
// balls' spin capped at 150 rad/s and uncapped, and the volumes the ball behaviour asks for at
// three contact speeds. Each figure is one simulated run, reported as counters.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/resources.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "play/game_controller.h"
#include "play/global_variable.h"
#include "rack_scene.h"
#include "scenes/game_scene.h"
#include "shell/stored_keys.h"
#include "table/ball_controller.h"
#include "table/spawn_balls.h"

namespace {

using namespace p8;

// The game scene on layout 0 with a full rack on markers 0..14 (apex at marker 0).
std::unique_ptr<App> openRack(int balls) {
  const int order[15] = {1, 9, 2, 10, 8, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};
  return bench::openRackScene(std::vector<int>(order, order + balls),
                              [] { stored::setSoundVolume(1.f); });
}

void BM_FullPowerBreak(benchmark::State& state) {
  const bool capped = state.range(0) != 0;
  double seconds = 0, spread = 0, potted = 0, fastestSpin = 0;
  for (auto _ : state) {
    auto app = openRack(15);
    SpawnBalls& rack = *SpawnBalls::instnace;
    for (Rigidbody* rb : rack.rigidbodies)
      if (rb && !capped) rb->setMaxAngularVelocity(std::numeric_limits<float>::infinity());
    // Power 50: 1.55 of impulse along +x into the apex.
    Rigidbody& cue = *rack.rigidbodies[0];
    cue.addForce({1.55f, 0, 0}, ForceMode::Impulse);
    const double start = Time::time();
    int still = 0;
    while (Time::time() - start < 60 && still < 3) {
      app->runFrames(1);
      for (Rigidbody* rb : rack.rigidbodies)
        if (rb) fastestSpin = std::max(fastestSpin, double(rb->angularVelocity().length()));
      still = rack.allBallsAtRest() ? still + 1 : 0;
    }
    seconds = Time::time() - start;
    // Spread: root-mean-square distance of the object balls left on the table from their
    // centroid (the rack itself starts at 0.47).
    Vec3 c;
    int n = 0;
    for (std::size_t i = 1; i < rack.balls.size(); ++i)
      if (rack.enabledScripts[i]->ballActive) {
        c += rack.balls[i]->transform().position();
        ++n;
      } else {
        ++potted;
      }
    if (n) c = c / float(n);
    double sum = 0;
    for (std::size_t i = 1; i < rack.balls.size(); ++i)
      if (rack.enabledScripts[i]->ballActive) {
        const Vec3 d = rack.balls[i]->transform().position() - c;
        sum += d.x * d.x + d.y * d.y;
      }
    spread = n ? std::sqrt(sum / n) : 0;
    app.reset();
    PlayerPrefs::close();
  }
  state.counters["rest_s"] = seconds;
  state.counters["spread_units"] = spread;
  state.counters["potted"] = potted;
  state.counters["max_spin_rad_s"] = fastestSpin;
  state.SetLabel(capped ? "spin capped at 150 rad/s" : "spin uncapped");
}
BENCHMARK(BM_FullPowerBreak)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// A ball sent straight at the bottom cushion from half a unit away, and into a resting ball
// with a half-ball hit, at a given speed (tenths of units/s): the volumes the cushion and the
// click sources are given. Both come from the speeds after the contact.
void BM_ContactVolume(benchmark::State& state) {
  const float speed = float(state.range(0)) / 10.f;
  double cushion = 0, click = 0;
  for (auto _ : state) {
    auto app = openRack(2);
    SpawnBalls& rack = *SpawnBalls::instnace;
    SceneObject& a = *rack.balls[1];
    SceneObject& b = *rack.balls[2];
    Rigidbody& ra = *rack.rigidbodies[1];
    Rigidbody& rb = *rack.rigidbodies[2];
    BallController& sa = *rack.enabledScripts[1];
    AudioSource* thud = sa.audioSources[BallController::kCushion];
    AudioSource* tick = sa.audioSources[BallController::kClick];
    thud->setVolume(0);
    ra.setPosition({1.5f, -3.11f, 0});
    rb.setPosition({-4, 0, 0});
    ra.setVelocity({0, -speed, 0});
    for (int i = 0; i < 120 && !thud->isPlaying(); ++i) app->runFrames(1);
    cushion = thud->volume();
    tick->setVolume(0);
    ra.setPosition({-2, 0, 0});
    ra.setAngularVelocity({});
    rb.setPosition({-1, kBallRadius, 0});
    rb.setVelocity({});
    ra.setVelocity({speed, 0, 0});
    for (int i = 0; i < 120 && !tick->isPlaying(); ++i) app->runFrames(1);
    click = tick->volume();
    (void)a;
    (void)b;
    app.reset();
    PlayerPrefs::close();
  }
  state.counters["speed_units_s"] = speed;
  state.counters["cushion_volume"] = cushion;
  state.counters["click_volume"] = click;
}
BENCHMARK(BM_ContactVolume)
    ->Arg(20)
    ->Arg(40)
    ->Arg(80)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
