// Model relocation: turning a 1 MiB model image (grids with positions,
// normals, colours and coordinates) to host order in place, next to a plain
// memcpy of the same bytes. Goal: relocation at least half memcpy's speed
// (memcpy/relocate >= 0.5).
#include <cstdio>
#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/tmrender/tmrender.h"
#include "bench_ratio.h"
#include "gcmp/gcmptool.h"
#include "tmodel/tmodel.h"

namespace {

// file supplies the size, pristine keeps the image as built, work is the buffer relocated in
// place, and copy is the target of the memcpy benchmark. The three pointers are main-heap blocks
// of equal size and alignment.
struct Images {
  std::vector<u8> file;
  u8* pristine = nullptr;
  u8* work = nullptr;
  u8* copy = nullptr;
};

Images& Get() {
  static Images im = [] {
    Images m;
    // The heap has to be up before the MemHAllocMem calls below.
    gcmptool::SetUp();
    TMModelInit(17);
    tmodel::Build(tmodel::SampleModel(1 << 20), &m.file, nullptr);
    const u32 n = u32(m.file.size());
    m.pristine = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, n, MEM_FLAG_ALIGN32, 0));
    m.work = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, n, MEM_FLAG_ALIGN32, 0));
    m.copy = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, n, MEM_FLAG_ALIGN32, 0));
    std::memcpy(m.pristine, m.file.data(), n);
    return m;
  }();
  return im;
}

void BM_Relocate(benchmark::State& state) {
  Images& m = Get();
  const u32 n = u32(m.file.size());
  for (auto _ : state) {
    // Relocation rewrites work in place, so each pass must start again from the unrelocated image.
    // The refill happens with the timer stopped and is not counted.
    state.PauseTiming();
    std::memcpy(m.work, m.pristine, n);
    state.ResumeTiming();
    TMModelResRelocate(reinterpret_cast<TMHeader_t*>(m.work), n);
    benchmark::DoNotOptimize(m.work);
    // Tells the compiler that memory may be read here, so the writes into the buffer can't be
    // dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * n);
}

void BM_Memcpy(benchmark::State& state) {
  Images& m = Get();
  const u32 n = u32(m.file.size());
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(m.work, m.pristine, n);  // the same warm-up as the relocation
    state.ResumeTiming();
    std::memcpy(m.copy, m.work, n);
    benchmark::DoNotOptimize(m.copy);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * n);
}

BENCHMARK(BM_Relocate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  std::printf("\nmodel image: %zu bytes\n", Get().file.size());
  benchratio::PrintHeader("memcpy");
  benchratio::PrintRatio("relocate 1 MiB model", reporter.Best("BM_Relocate"), reporter.Best("BM_Memcpy"), "memcpy");
  const double ours = reporter.Best("BM_Relocate"), ref = reporter.Best("BM_Memcpy");
  // Times are divided reference first, so higher is better: 50 us for memcpy against 80 us for
  // relocation gives 0.625 and meets the goal.
  if (ours > 0) std::printf("  memcpy/relocate %.3f (goal >= 0.5)\n", ref / ours);
  return 0;
}
