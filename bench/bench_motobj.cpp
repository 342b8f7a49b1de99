// Compositing of motion frames: 24 actors' two-frame compressed weight lists
// decoded and blended into their joint buffers, against a float lerp of the
// same channels already decoded. Goal: compositing at least as fast (ours/lerp
// at most 1.0).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "animfile/humanoid.h"
#include "bench/bench_ratio.h"
#include "game/render/animintf.h"
#include "game/render/motobj.h"
#include "platform/memmap.h"

namespace {
// Sizes the scene arrays and sets the item count of both benchmarks, so a changed value scales the
// two sides alike.
constexpr u32 kActors = 24;

// Each defs[a].Frame.Src points into this object's own buffers[a], three s16 per joint, so a Scene
// must stay at its address once set up.
struct Scene {
  AnimFileFormat_t* file = nullptr;
  u32 frames = 0;
  u32 joints = 0;
  s16 buffers[kActors][LLMOT_MAX_JOINTS * 3];
  LLMotObjDef_t defs[kActors];
  AnimMotFrameList_t lists[kActors];
};

// Built once by the static initializer and shared by both benchmarks. It is kept until the process
// ends, so no run pays for setup or relocates the file twice.
Scene& Up() {
  static Scene* s = [] {
    static const MemHeapDef_t mainHeap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0x400000, 32, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &mainHeap;
    MemInit(&mp);
    auto* sc = new Scene();
    const std::vector<u8> bytes =
        animfile::Build(animfile::MotionFile(1, {animfile::Motion::Walk, animfile::Motion::Run}, true, false));
    // The file is relocated in place and the scene keeps pointers into it, so it needs this heap
    // block: the vector is gone when the lambda returns.
    u8* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(bytes.size()), MEM_FLAG_ALIGN32, 0));
    std::memcpy(p, bytes.data(), bytes.size());
    // Has to be installed before AnimFileRelocate runs below.
    AnimFileSetCustomRelocateFunc(AnimExtnRelocateFile);
    sc->file = reinterpret_cast<AnimFileFormat_t*>(p);
    if (AnimFileRelocate(sc->file, u32(bytes.size())) != 0) std::abort();
    sc->frames = sc->file->NumFrames;
    sc->joints = u32(animfile::HumanoidSkeleton().size());
    for (u32 a = 0; a < kActors; ++a) {
      sc->defs[a] = {};
      sc->defs[a].Frame.NumJoints = u16(sc->joints);
      sc->defs[a].Frame.Src = sc->buffers[a];
      AnimMotFrameList_t& l = sc->lists[a];
      l = {};
      l.NumFrames = 2;
      for (u32 k = 0; k < 2; ++k) {
        // The second frame's 0.5 matches the factor of the float lerp.
        l.Frames[k].BlendPct = k ? 0.5f : 1.0f;
        l.Frames[k].pCmpTbl = sc->file->pCompressInfo;
        // Actors start three frames apart: actor 5 takes frames 15 and 16, wrapped by the frame
        // count, which must not be zero.
        l.Frames[k].pFrame = sc->file->pGlobalFrameList.get()[(a * 3 + k) % sc->frames].get();
      }
    }
    return sc;
  }();
  return *s;
}

void BM_CompositeCompressed(benchmark::State& st) {
  Scene& s = Up();
  for (auto _ : st) {
    for (u32 a = 0; a < kActors; ++a) LLMotAnimCompositeFrame(&s.defs[a], &s.lists[a]);
    benchmark::DoNotOptimize(s.buffers);
  }
  st.SetItemsProcessed(st.iterations() * kActors);
}

// The inputs are synthetic ramps; only the channel count, joints * 3 for each actor, comes from
// the scene. Channel 200 goes from 200 to 1400 % 1013 = 387, giving 293.5.
void BM_FloatLerp(benchmark::State& st) {
  Scene& s = Up();
  const u32 n = s.joints * 3;
  std::vector<f32> from(kActors * n), to(kActors * n), out(kActors * n);
  for (u32 i = 0; i < kActors * n; ++i) from[i] = f32(i % 977), to[i] = f32((i * 7) % 1013);
  for (auto _ : st) {
    for (u32 a = 0; a < kActors; ++a) {
      const f32* x = &from[a * n];
      const f32* y = &to[a * n];
      f32* o = &out[a * n];
      for (u32 i = 0; i < n; ++i) o[i] = x[i] + (y[i] - x[i]) * 0.5f;
    }
    benchmark::DoNotOptimize(out.data());
    // Makes the writes to out count as observed, so the loop cannot be optimized away.
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kActors);
}

BENCHMARK(BM_CompositeCompressed);
BENCHMARK(BM_FloatLerp);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("lerp");
  // Ours is divided by the lerp, so a figure below 1 means compositing was the faster.
  benchratio::PrintRatio("24 actors composited (goal <= 1.0)", reporter.Best("BM_CompositeCompressed"),
                         reporter.Best("BM_FloatLerp"), "lerp");
  benchmark::Shutdown();
  return 0;
}
