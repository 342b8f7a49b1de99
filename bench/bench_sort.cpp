// The float-keyed quicksort against std::sort on the same records.
// Prints each size's best CPU times and the ratio ours / std::sort (below 1: ours faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Source/Common/sort/sort.h"
#include "bench/bench_ratio.h"
#include "game/time/specialsort.h"

namespace {

// Times SpecialQuickSort and std::sort on equal float-keyed records of 8 and 16 bytes, at 43, 1000
// and 100000 elements. Both templates draw their source from MakeRecords and sort a fresh copy of
// it on every pass. main pairs the results by benchmark name, so the two must be registered with
// the same record types and sizes.
struct R8 {
  f32 key;
  u32 word;
};
struct R16 {
  f32 key;
  u32 words[3];
};

template <typename R>
std::vector<R> MakeRecords(size_t n) {
  // The fixed seed gives both sorts the same key sequence, so their times compare like with like.
  std::mt19937 rng(4242);
  std::uniform_real_distribution<f32> d(-1000.0f, 1000.0f);
  std::vector<R> v(n);
  for (size_t i = 0; i < n; ++i) {
    v[i] = R{};
    v[i].key = d(rng);
  }
  return v;
}

template <typename R>
void BM_SpecialQuickSort(benchmark::State& state) {
  const auto src = MakeRecords<R>(size_t(state.range(0)));
  std::vector<R> v;
  for (auto _ : state) {
    state.PauseTiming();
    // The previous pass left v sorted, so the unsorted source is copied back while the timer is
    // paused.
    v = src;
    state.ResumeTiming();
    SpecialQuickSort(v.data(), u32(v.size()), u32(sizeof(R)));
    benchmark::DoNotOptimize(v.data());
  }
}

template <typename R>
void BM_StdSort(benchmark::State& state) {
  const auto src = MakeRecords<R>(size_t(state.range(0)));
  std::vector<R> v;
  for (auto _ : state) {
    state.PauseTiming();
    v = src;
    state.ResumeTiming();
    std::sort(v.begin(), v.end(), [](const R& a, const R& b) { return a.key < b.key; });
    benchmark::DoNotOptimize(v.data());
  }
}

BENCHMARK(BM_SpecialQuickSort<R8>)->Arg(43)->Arg(1000)->Arg(100000);
BENCHMARK(BM_StdSort<R8>)->Arg(43)->Arg(1000)->Arg(100000);
BENCHMARK(BM_SpecialQuickSort<R16>)->Arg(43)->Arg(1000)->Arg(100000);
BENCHMARK(BM_StdSort<R16>)->Arg(43)->Arg(1000)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("std::sort");
  const std::string key = "BM_SpecialQuickSort";
  for (const auto& [name, ours] : reporter.All()) {
    if (name.rfind(key, 0) != 0) continue;
    // "BM_SpecialQuickSort<R8>/43" without its first 19 characters leaves "<R8>/43", which finds
    // "BM_StdSort<R8>/43".
    benchratio::PrintRatio(name.substr(3), ours, reporter.Best("BM_StdSort" + name.substr(key.size())), "std::sort");
  }
  benchmark::Shutdown();
  return 0;
}
