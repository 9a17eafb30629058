// Start-up and memory of the game itself, run as a child process off-screen on level 3: the
// wall time from spawning it to its exit after the level's first drawn frame (frame 1 builds
// the scene, frame 2 draws it; the exit's own clean-up is included), and the peak memory
// (max RSS) of a run that plays the level for 300 frames.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the game with these arguments; its max RSS in KiB, or -1 when it failed.
long runGame(std::vector<std::string> args) {
  args.insert(args.begin(), P8_GAME);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, P8_GAME, &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return -1;
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return ru.ru_maxrss;
}

const std::vector<std::string> kLevel = {"--offscreen", "--level", "3", "--store", ":memory:"};

void BM_StartToFirstLevelFrame(benchmark::State& state) {
  auto args = kLevel;
  args.insert(args.end(), {"--frames", "2"});
  for (auto _ : state)
    if (runGame(args) < 0) state.SkipWithError("the game did not run");
}
BENCHMARK(BM_StartToFirstLevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_PeakMemoryInALevel(benchmark::State& state) {
  auto args = kLevel;
  args.insert(args.end(), {"--frames", "300"});
  long peak = 0;
  for (auto _ : state) {
    const long kb = runGame(args);
    if (kb < 0) state.SkipWithError("the game did not run");
    peak = std::max(peak, kb);
  }
  state.counters["max_rss_MiB"] = double(peak) / 1024.0;
}
BENCHMARK(BM_PeakMemoryInALevel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
