// Texture conversion of movie frames: YUV_convert_RGBA of a 640x224 frame
// against a memcpy of its 640x224 RGBA output (goal: ours at least 0.2x as
// fast, that is a ratio ours/memcpy of at most 5).
#include <cstring>
#include <vector>

#include "Source/Common/MovieRcmp/movierc.h"
#include "bench_ratio.h"
#include "kmvenc/kmvenc.h"

namespace {
constexpr u32 kW = 640, kH = 224;

void BM_YuvConvertRgba(benchmark::State& state) {
  const kmvenc::Picture p = kmvenc::TestPicture(kW, kH, 5, 12);
  std::vector<u32> out(kW * kH);
  for (auto _ : state) {
    if (YUV_convert_RGBA(p.y.data(), p.u.data(), p.v.data(), kW, kW, kH, out.data(), kW * 4, 0) != 0)
      state.SkipWithError("refused");
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * 4));
}
BENCHMARK(BM_YuvConvertRgba)->Unit(benchmark::kMicrosecond);

void BM_MemcpyRgba(benchmark::State& state) {
  std::vector<u32> src(kW * kH, 0xFF336699u), out(kW * kH);
  for (auto _ : state) {
    std::memcpy(out.data(), src.data(), out.size() * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * 4));
}
BENCHMARK(BM_MemcpyRgba)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("memcpy");
  benchratio::PrintRatio("640x224 frame to RGBA (goal <= 5)", reporter.Best("BM_YuvConvertRgba"),
                         reporter.Best("BM_MemcpyRgba"), "memcpy");
  benchmark::Shutdown();
  return 0;
}
