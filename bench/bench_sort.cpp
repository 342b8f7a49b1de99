// The float-keyed quicksort against std::sort on the same records.
// Prints each size's times and the ratio ours / reference (below 1: faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Source/Common/sort/sort.h"
#include "game/time/specialsort.h"

namespace {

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

// Keeps each run's time so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    std::printf("\nSpecialQuickSort / std::sort (real time):\n");
    for (const auto& [name, ours] : times_) {
      const std::string key = "BM_SpecialQuickSort";
      if (name.rfind(key, 0) != 0) continue;
      std::string ref = "BM_StdSort" + name.substr(key.size());
      auto it = times_.find(ref);
      if (it == times_.end() || it->second <= 0) continue;
      std::printf("  %-36s ours %12.1f  std::sort %12.1f  ratio %.3f\n", name.c_str(), ours, it->second,
                  ours / it->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
