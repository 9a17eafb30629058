// Cost of committed store writes: 10,000 writes per iteration, in both sync modes, on the disk
// that holds the build (not a RAM disk).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/store.h"

namespace {

constexpr int kWrites = 10000;

// A store file beside the working directory, removed with its log afterwards.
struct BenchFile {
  std::string path;
  BenchFile() {
    path = (std::filesystem::current_path() / ("bench-store-" + std::to_string(getpid()) + ".db"))
               .string();
    remove();
  }
  ~BenchFile() { remove(); }
  void remove() const {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  }
};

void writes(benchmark::State& state, p8::StoreSync sync) {
  BenchFile file;
  auto store = p8::Store::open(file.path, sync);
  if (store->inMemory()) {
    state.SkipWithError("store fell back to memory");
    return;
  }
  // The game rewrites a handful of keys ("Score" after each pot, the volumes from sliders).
  std::vector<std::string> keys;
  for (int i = 0; i < 32; ++i) keys.push_back("key" + std::to_string(i));
  int v = 0;
  for (auto _ : state) {
    for (int i = 0; i < kWrites; ++i) {
      if (!store->setInt(keys[i % keys.size()], ++v)) state.SkipWithError("write failed");
    }
  }
  // Time is per 10,000 writes; items_per_second gives writes per second.
  state.SetItemsProcessed(state.iterations() * kWrites);
}

void BM_10kWrites_Normal(benchmark::State& state) { writes(state, p8::StoreSync::Normal); }
void BM_10kWrites_Full(benchmark::State& state) { writes(state, p8::StoreSync::Full); }

BENCHMARK(BM_10kWrites_Normal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_10kWrites_Full)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
