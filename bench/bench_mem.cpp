// Heap manager against the C library on a game-like mix (many small blocks,
// some large ones, freed in random order) and on a fragmented heap. Prints
// the best CPU times and the ratios heap manager / malloc (below 1 means the
// heap manager is faster). `--trace FILE` writes hashes of the heap's
// placements instead (see Trace).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem_local.h"
#include "bench/bench_ratio.h"
#include "cli/cli.h"
#include "platform/memmap.h"

namespace {

constexpr u32 kHeapId = 3;
constexpr u32 kNoHeap = 0x40000000u;

struct Op {
  u32 slot;  // slot freed when size is 0, else allocated into
  u32 size;
};

// A fixed sequence of allocations and frees. The first warmup steps only
// allocate; after them a step frees a random live block with freePct percent
// (always above liveCap). Sizes: smallPct percent small (16..256), up to
// mediumPct medium (..4 KiB), the rest large (16..128 KiB).
struct Mix {
  int steps, warmup;
  u32 freePct, liveCap, smallPct, mediumPct;
};

constexpr u32 kSeed = 20240611;

std::vector<Op> MakeSequence(const Mix& mix, u32 seed = kSeed) {
  std::mt19937 rng(seed);
  std::vector<Op> out;
  std::vector<u32> live, freeSlots;
  u32 slots = 0;
  for (int i = 0; i < mix.steps; ++i) {
    if (!live.empty() && ((i >= mix.warmup && rng() % 100 < mix.freePct) || live.size() > mix.liveCap)) {
      size_t k = rng() % live.size();
      out.push_back({live[k], 0});
      freeSlots.push_back(live[k]);
      live[k] = live.back();
      live.pop_back();
      continue;
    }
    u32 r = rng() % 100, size;
    if (r < mix.smallPct)
      size = 16 + rng() % 241;
    else if (r < mix.mediumPct)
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
}

// The game-like mix: about 3,000 live blocks and a few hundred free ones.
// 80% small, 17% medium, 3% large; about half the steps free.
constexpr Mix kGameMix{200000, 0, 48, 3000, 80, 97};
// A fragmented heap: 60,000 live blocks, mostly small, freed at random: about
// a thousand free blocks while it churns, up to 14,000 in the final frees.
constexpr Mix kFragmentedMix{200000, 60000, 50, 60000, 95, 100};

const std::vector<Op>& Sequence() {
  static const std::vector<Op> ops = MakeSequence(kGameMix);
  return ops;
}

const std::vector<Op>& Fragmented() {
  static const std::vector<Op> ops = MakeSequence(kFragmentedMix);
  return ops;
}

u32 SlotCount(const std::vector<Op>& ops) {
  u32 n = 0;
  for (const Op& o : ops) n = std::max(n, o.slot + 1);
  return n;
}

// The bench heap over all of main RAM, with the debug options given.
void MakeHeap(u32 debugOptions) {
  plat::MemMapInit();
  MemInit(nullptr);
  MemDebugSetup(debugOptions, nullptr);
  MemHeapDef_t def{};
  std::memcpy(def.HeapName, "BENCH", 6);
  def.HeapID = kHeapId;
  def.HeapAddr = plat::kMainRamBase;
  def.HeapSize = plat::kMainRamSize;
  def.BlockAlign = 16;
  MemInitHeap(&def);
  MemSetDefaultHeap(kHeapId);
}

void RunHeap(benchmark::State& state, const std::vector<Op>& ops) {
  MakeHeap(0);  // no fill, debug records or checks: malloc has none either
  std::vector<void*> slots(SlotCount(ops));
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

void RunMalloc(benchmark::State& state, const std::vector<Op>& ops) {
  std::vector<void*> slots(SlotCount(ops));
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

void BM_MemHeap(benchmark::State& state) { RunHeap(state, Sequence()); }
void BM_Malloc(benchmark::State& state) { RunMalloc(state, Sequence()); }
void BM_MemHeapFragmented(benchmark::State& state) { RunHeap(state, Fragmented()); }
void BM_MallocFragmented(benchmark::State& state) { RunMalloc(state, Fragmented()); }
BENCHMARK(BM_MemHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Malloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemHeapFragmented)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MallocFragmented)->Unit(benchmark::kMillisecond);

inline void Mix64(u64& h, u64 v) {
  h = (h ^ v) * 0x100000001b3ull;
  h ^= h >> 29;
}

// The free tree's shape: every node with its size and links, in preorder.
u64 TreeHash(const MemHeapT* h) {
  u64 x = 1469598103934665603ull;
  Mix64(x, h->FreeList.pMore);
  std::vector<u32> stack;
  if (h->FreeList.pMore) stack.push_back(h->FreeList.pMore);
  while (!stack.empty()) {
    const u32 n = stack.back();
    stack.pop_back();
    const MemFreeT* f = MemRec<MemFreeT>(n);
    for (u32 v : {n, f->iSize, f->pParent, f->pLess, f->pMore}) Mix64(x, v);
    if (f->pMore) stack.push_back(f->pMore);
    if (f->pLess) stack.push_back(f->pLess);
  }
  return x;
}

// Speed work on the heap must not move a block: runs both sequences with two
// seeds, without and with fill and debug records, and writes every 5,000
// steps a hash of the addresses handed out so far, of the free tree and of
// all heap memory (headers, end marks, tree nodes, fill), for comparing the
// files of two builds.
int Trace(const char* path) {
  FILE* out = std::fopen(path, "w");
  if (!out) {
    std::fprintf(stderr, "bench_mem: cannot write %s\n", path);
    return 1;
  }
  for (u32 seed : {kSeed, 987654u}) {
    for (const Mix& mix : {kGameMix, kFragmentedMix}) {
      const std::vector<Op> ops = MakeSequence(mix, seed);
      for (u32 options : {0u, 1u, 2u, 3u}) {
        MakeHeap(options);
        const MemHeapT* h = _FindHeapById(kHeapId);
        std::vector<void*> slots(SlotCount(ops));
        u64 addrs = 1469598103934665603ull;
        for (size_t i = 0; i < ops.size(); ++i) {
          const Op& o = ops[i];
          if (o.size) {
            slots[o.slot] = MemAllocMem(o.size, 0, 0);
            Mix64(addrs, MemAddrOf(slots[o.slot]));
          } else {
            MemFree(slots[o.slot]);
          }
          if (i % 5000 != 4999 && i + 1 != ops.size()) continue;
          u64 memory = 1469598103934665603ull;
          const u64* words = MemRec<u64>(plat::kMainRamBase);
          for (u32 w = 0; w < plat::kMainRamSize / 8; ++w) Mix64(memory, words[w]);
          std::fprintf(out, "seed %u live cap %u options %u step %zu: addresses %016llx tree %016llx memory %016llx "
                       "largest %u\n", seed, mix.liveCap, options, i, (unsigned long long)addrs,
                       (unsigned long long)TreeHash(h), (unsigned long long)memory, MemGetLargestFree(kHeapId));
        }
        MemSetDefaultHeap(kNoHeap);
        MemShutdown();
      }
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  static const char* const kUsage =
      "usage: bench_mem [--trace FILE] [benchmark options]\n"
      "Times the heap manager against malloc on an allocation mix and a fragmented heap. --trace FILE\n"
      "writes hashes of the addresses, the free tree and the heap memory instead, to compare builds.\n"
      "Benchmark library options: --benchmark_filter=REGEX, --benchmark_repetitions=N, --benchmark_min_time=T,\n"
      "--benchmark_format=console|json|csv, --benchmark_list_tests=true and the other --benchmark_NAME=VALUE.\n";
  std::map<std::string, std::string> args;
  int code = 0;
  if (!cli::BenchArgs("bench_mem", kUsage, {{"--trace", 0}}, argc, argv, &args, &code)) return code;
  if (args.count("--trace")) return Trace(args["--trace"].c_str());
  // malloc at its best keeps what it frees, as the heap manager does: by
  // default it hands the top of its arena back to the system each time a
  // large block there is freed and faults it in again, about a quarter of
  // its time on the mix.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  Sequence();
  Fragmented();
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("malloc");
  benchratio::PrintRatio("allocation mix", reporter.Best("BM_MemHeap"), reporter.Best("BM_Malloc"), "malloc");
  benchratio::PrintRatio("fragmented heap", reporter.Best("BM_MemHeapFragmented"), reporter.Best("BM_MallocFragmented"),
                         "malloc");
  benchmark::Shutdown();
  return 0;
}
