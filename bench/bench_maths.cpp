// MathSin, MathCos and MathArcTan2 against std::sin, std::cos and
// std::atan2 on the same inputs; prints each pair's CPU time ratio at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Source/Common/maths/maths.h"
#include "bench/bench_ratio.h"

namespace {

// Each function under test runs over the same 4,096 pseudo-random inputs as its std counterpart.
// The inputs come from fixed seeds and are kept in function statics, so every run sees the same
// values. Angles feeds the integer versions and Radians holds the same angles converted for std,
// while both arc tangents share Points. Main pairs the best times by benchmark name.
constexpr int kCount = 4096;

const std::vector<s32>& Angles() {
  static const std::vector<s32> a = [] {
    std::vector<s32> v(kCount);
    u32 x = 12345;
    // The shift keeps the upper 24 bits of the generator's state, so angles run from 0 to
    // 16,777,215, one full turn.
    for (s32& e : v) e = s32((x = x * 1664525u + 1013904223u) >> 8);
    return v;
  }();
  return a;
}

const std::vector<float>& Radians() {
  static const std::vector<float> r = [] {
    std::vector<float> v;
    // The factor is 2 pi / 2^24: angle 4,194,304, a quarter turn, becomes about 1.5708.
    for (s32 a : Angles()) v.push_back(float(a) * 3.7450704e-7f);
    return v;
  }();
  return r;
}

const std::vector<std::pair<float, float>>& Points() {
  static const std::vector<std::pair<float, float>> p = [] {
    std::vector<std::pair<float, float>> v;
    u32 x = 777;
    for (int i = 0; i < kCount; ++i) {
      // Taken as signed and scaled by 2^-24, the state gives coordinates from about -128 to 128,
      // so the points cover all four quadrants.
      const float a = float(s32(x = x * 1664525u + 1013904223u)) * 0x1p-24f;
      const float b = float(s32(x = x * 1664525u + 1013904223u)) * 0x1p-24f;
      v.emplace_back(a, b);
    }
    return v;
  }();
  return p;
}

void BM_MathSin(benchmark::State& st) {
  // Set-up runs ahead of the loop and is not timed.
  MathInit();
  for (auto _ : st)
    for (s32 a : Angles()) benchmark::DoNotOptimize(MathSin(a));
  st.SetItemsProcessed(st.iterations() * kCount);
}
void BM_StdSin(benchmark::State& st) {
  for (auto _ : st)
    for (float r : Radians()) benchmark::DoNotOptimize(std::sin(r));
  st.SetItemsProcessed(st.iterations() * kCount);
}
void BM_MathCos(benchmark::State& st) {
  MathInit();
  for (auto _ : st)
    for (s32 a : Angles()) benchmark::DoNotOptimize(MathCos(a));
  st.SetItemsProcessed(st.iterations() * kCount);
}
void BM_StdCos(benchmark::State& st) {
  for (auto _ : st)
    for (float r : Radians()) benchmark::DoNotOptimize(std::cos(r));
  st.SetItemsProcessed(st.iterations() * kCount);
}
void BM_MathArcTan2(benchmark::State& st) {
  for (auto _ : st)
    for (auto [y, x] : Points()) benchmark::DoNotOptimize(MathArcTan2(y, x));
  st.SetItemsProcessed(st.iterations() * kCount);
}
void BM_StdAtan2(benchmark::State& st) {
  for (auto _ : st)
    for (auto [y, x] : Points()) benchmark::DoNotOptimize(std::atan2(y, x));
  st.SetItemsProcessed(st.iterations() * kCount);
}

BENCHMARK(BM_MathSin);
BENCHMARK(BM_StdSin);
BENCHMARK(BM_MathCos);
BENCHMARK(BM_StdCos);
BENCHMARK(BM_MathArcTan2);
BENCHMARK(BM_StdAtan2);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  // These strings must match the registered function names, since the reporter looks the times up
  // by them.
  const char* pairs[][2] = {
      {"BM_MathSin", "BM_StdSin"}, {"BM_MathCos", "BM_StdCos"}, {"BM_MathArcTan2", "BM_StdAtan2"}};
  benchratio::PrintHeader("std");
  // Skipping three characters drops the "BM_" prefix, giving labels such as "MathSin / StdSin".
  for (auto& p : pairs)
    benchratio::PrintRatio(std::string(p[0] + 3) + " / " + (p[1] + 3), reporter.Best(p[0]), reporter.Best(p[1]), "std");
  benchmark::Shutdown();
  return 0;
}
