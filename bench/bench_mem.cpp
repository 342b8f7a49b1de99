// Heap manager against the C library on a game-like mix: many small blocks,
// some large ones, freed in random order. Prints the best CPU times and the
// ratio heap manager / malloc (below 1 means the heap manager is faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "bench/bench_ratio.h"
#include "platform/memmap.h"

namespace {

constexpr u32 kHeapId = 3;
constexpr u32 kNoHeap = 0x40000000u;

struct Op {
  u32 slot;  // slot freed when size is 0, else allocated into
  u32 size;
};

// One fixed sequence: 80% small (16..256), 17% medium (..4 KiB), 3% large
// (16..128 KiB); about half the steps free a random live block.
const std::vector<Op>& Sequence() {
  static const std::vector<Op> ops = [] {
    std::mt19937 rng(20240611);
    std::vector<Op> out;
    std::vector<u32> live, freeSlots;
    u32 slots = 0;
    for (int i = 0; i < 200000; ++i) {
      if (!live.empty() && (rng() % 100 < 48 || live.size() > 3000)) {
        size_t k = rng() % live.size();
        out.push_back({live[k], 0});
        freeSlots.push_back(live[k]);
        live[k] = live.back();
        live.pop_back();
        continue;
      }
      u32 r = rng() % 100, size;
      if (r < 80)
        size = 16 + rng() % 241;
      else if (r < 97)
        size = 256 + rng() % 3841;
      else
        size = 16384 + rng() % (112 * 1024);
      u32 slot;
      if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
      } else {
        slot = slots++;
      }
      out.push_back({slot, size});
      live.push_back(slot);
    }
    for (u32 s : live) out.push_back({s, 0});
    return out;
  }();
  return ops;
}

u32 SlotCount() {
  u32 n = 0;
  for (const Op& o : Sequence()) n = std::max(n, o.slot + 1);
  return n;
}

void BM_MemHeap(benchmark::State& state) {
  plat::MemMapInit();
  MemInit(nullptr);
  MemDebugSetup(0, nullptr);  // no fill, debug records or checks: malloc has none either
  MemHeapDef_t def{};
  std::memcpy(def.HeapName, "BENCH", 6);
  def.HeapID = kHeapId;
  def.HeapAddr = plat::kMainRamBase;
  def.HeapSize = plat::kMainRamSize;
  def.BlockAlign = 16;
  MemInitHeap(&def);
  MemSetDefaultHeap(kHeapId);
  const auto& ops = Sequence();
  std::vector<void*> slots(SlotCount());
  u32 failed = 0;
  for (auto _ : state) {
    for (const Op& o : ops) {
      if (o.size) {
        slots[o.slot] = MemAllocMem(o.size, 0, 0);
        failed += slots[o.slot] ? 0 : 1;
      } else {
        MemFree(slots[o.slot]);
      }
    }
    benchmark::ClobberMemory();
  }
  MemSetDefaultHeap(kNoHeap);
  MemShutdown();
  if (failed) std::fprintf(stderr, "heap manager: %u allocations failed\n", failed);
}
BENCHMARK(BM_MemHeap)->Unit(benchmark::kMillisecond);

void BM_Malloc(benchmark::State& state) {
  const auto& ops = Sequence();
  std::vector<void*> slots(SlotCount());
  for (auto _ : state) {
    for (const Op& o : ops) {
      if (o.size)
        slots[o.slot] = std::malloc(o.size);
      else
        std::free(slots[o.slot]);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Malloc)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Sequence();
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("malloc");
  benchratio::PrintRatio("allocation mix", reporter.Best("BM_MemHeap"), reporter.Best("BM_Malloc"), "malloc");
  benchmark::Shutdown();
  return 0;
}
