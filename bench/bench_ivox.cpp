// Vector-UI runtime values against the C++ library: boxed temporaries made
// and flushed each update versus new/delete of 12-byte objects (goal: ours at
// least as fast), and a 10 KiB text built from 1-byte appends versus
// std::string (goal: ours at least 0.3x as fast).
#include <cstring>
#include <string>

#include "Source/Common/Memory/mem.h"
#include "bench_ivox_runtime.h"
#include "bench_ratio.h"
#include "platform/memmap.h"
#include "ui/runtime/IvoxValue.h"
#include "ui/runtime/KivString.h"
#include "ui/runtime/ivox.h"

namespace {
using benchivox::RuntimeUp;
constexpr int kPerUpdate = 1000;  // temporaries between two flushes
constexpr int kUpdates = 1000;    // 1M temporaries per iteration
constexpr int kTextSize = 10 * 1024;

void BM_BoxedTemporaries(benchmark::State& state) {
  RuntimeUp up;
  for (auto _ : state) {
    for (int u = 0; u < kUpdates; ++u) {
      for (int i = 0; i < kPerUpdate; ++i) benchmark::DoNotOptimize(IvoxFloat::Create(float(i)));
      gpValuesToRelease->ReleaseValues();
    }
  }
}
BENCHMARK(BM_BoxedTemporaries)->Unit(benchmark::kMillisecond);

struct Twelve {
  u32 header, vtable, datum;
};
void BM_NewDelete12(benchmark::State& state) {
  Twelve* live[kPerUpdate];
  for (auto _ : state) {
    for (int u = 0; u < kUpdates; ++u) {
      for (int i = 0; i < kPerUpdate; ++i) {
        live[i] = new Twelve{5, 0, u32(i)};
        benchmark::DoNotOptimize(live[i]);
      }
      for (int i = kPerUpdate - 1; i >= 0; --i) delete live[i];
    }
  }
}
BENCHMARK(BM_NewDelete12)->Unit(benchmark::kMillisecond);

void BM_KivAppends(benchmark::State& state) {
  RuntimeUp up;
  for (auto _ : state) {
    KivStringC s;
    for (int i = 0; i < kTextSize; ++i) s += "x";
    benchmark::DoNotOptimize(s.c_str());
  }
}
BENCHMARK(BM_KivAppends)->Unit(benchmark::kMicrosecond);

void BM_StdStringAppends(benchmark::State& state) {
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < kTextSize; ++i) s += "x";
    benchmark::DoNotOptimize(s.c_str());
  }
}
BENCHMARK(BM_StdStringAppends)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("c++ library");
  benchratio::PrintRatio("1M boxed temporaries (goal <= 1)", reporter.Best("BM_BoxedTemporaries"),
                         reporter.Best("BM_NewDelete12"), "new");
  benchratio::PrintRatio("10 KiB by 1-byte appends (goal <= 3.3)", reporter.Best("BM_KivAppends"),
                         reporter.Best("BM_StdStringAppends"), "string");
  benchmark::Shutdown();
  return 0;
}
