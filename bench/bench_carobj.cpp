// The car pipeline of one frame for 43 cars in two viewports (coverage,
// level choice and budgets, the sort, the transforms and the decal cache)
// against its bare core: 86 box clips and 43 matrix products. Goal: at most
// 3x the core's time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Source/Common/AuxRam/auxram.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "bench/bench_ratio.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/render/artc.h"
#include "game/render/carlod.h"
#include "game/render/carobj_local.h"
#include "game/render/carxform.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "platform/memmap.h"

namespace {
constexpr s32 kCars = 43;
Car_t g_cars[CAR_MAX];
PhysObj_t g_phys[CAR_MAX];
Mat_t g_proj, g_cam[2];

// Fills a row-major perspective matrix for a camera looking down negative z, with a 4:3 opening
// (0.8 by 0.6 at the near plane). Depth runs from -1 to 1: z = -1 gives -1 with w 1, and z = -5000
// gives 5000 with w 5000, so 1 after the divide.
void Perspective(Mat_t* m) {
  // Clears entry 15 too, so w is exactly -z.
  std::memset(m, 0, sizeof *m);
  const f32 n = 1.0f, f = 5000.0f, t = 0.6f, r = 0.8f;
  m->m[0] = n / r;
  m->m[5] = n / t;
  m->m[10] = -(f + n) / (f - n);
  m->m[11] = -2 * f * n / (f - n);
  m->m[14] = -1;
}

void SetUp() {
  static bool done = [] {
    static MemHeapDef_t heap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0x1000000, 64, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &heap;
    MemInit(&mp);
    const u32 first = AuxRamInit();
    MemInitExternHeap(MEM_HEAP_AUXRAM, MEM_HEAP_MAIN, first + 256, 0x400000, 128, 32);
    MathInit();
    MatInit(3);
    MatNewStack(2, 16);
    MatSetStack(2);
    Perspective(&g_proj);
    for (s32 v = 0; v < 2; ++v) {
      MatMakeUnitMatrix(&g_cam[v]);
      // The view matrices only shift along z: a car at z = 0 is 20 ahead of the first camera and
      // 50 ahead of the second, so the same car covers a different area in each view.
      g_cam[v].m[11] = -20.0f - 30.0f * f32(v);
    }
    for (s32 i = 0; i < CAR_MAX; ++i) {
      g_cars[i].iCarIndex = i;
      g_cars[i].cPlayerIndex = CAR_PLAYER_AI;
      g_cars[i].pPhysObj = &g_phys[i];
      MatMakeUnitMatrix(&g_phys[i].mOrientation);
      // A field strung out ahead of the cameras, two abreast.
      g_phys[i].mOrientation.m[3] = (i & 1) ? 4.0f : -4.0f;
      // Rows are 12 apart going away from the cameras. The last car, 42, stands at z = -252, which
      // is 302 from the second camera and well inside the far plane.
      g_phys[i].mOrientation.m[11] = -12.0f * f32(i / 2);
      g_cars[i].render.uFlags = CAROBJ_VISIBLE;
      // Slot i matches aSlots[i], filled below for the first 43 cars, the same number that numCars
      // exposes.
      g_cars[i].render.uPaletteSlot = u32(i);
    }
    cars = g_cars;
    _gmData.numCars = kCars;
    LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
    r = {};
    r.bUp = 1;
    r.iPool = ARTCCreatePool(64, kCars, 10);
    static u8 texels[64] __attribute__((aligned(32)));
    void* data = MemHAllocMem(MEM_HEAP_MAIN, 64, MEM_FLAG_ALIGN32, 0);
    std::memcpy(data, texels, 64);
    for (s32 k = 0; k < kCars; ++k) {
      // An 8 by 8 texture at one byte a texel takes the 64 bytes allocated above. All 43 textures
      // share that block, but each is added to the pool separately and gives its slot its own
      // cache index.
      TMTexture_t t{};
      TMTextureTexNew(&t, data, 8, 8, GX_TF_I8, 1, 64, nullptr);
      r.aSlots[k].iCacheIndex = ARTCAddTex(r.iPool, &t, nullptr, 0);
    }
    r.iNumSlots = kCars;
    LLCarXformInit(CAR_MAX);
    return true;
  }();
  (void)done;
}

void BM_CarPipeline(benchmark::State& state) {
  SetUp();
  const CarLodClip_t clips[2] = {{&g_proj, &g_cam[0], 1.0f}, {&g_proj, &g_cam[1], 1.0f}};
  const CarLodView_t views[2] = {{VPT_TOP_HALF, 0, &g_cars[3], 0}, {VPT_BOTTOM_HALF, 0, &g_cars[8], 1}};
  // A reference, not a copy: apSorted and iNumSorted are read after the sort has run in the same
  // iteration.
  LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  for (auto _ : state) {
    // The order matters: the sort must come before the three calls that follow it, as the budgets
    // and the transforms are handed its list and count.
    LLCarLODCoverage(clips, 2);
    _LLCarLodSelect(views, 2);
    _LLCarObjSortCars();
    CarLodLimAdjustViews(r.apSorted, r.iNumSorted, views, 2);
    LLCarXformUpdateList(r.apSorted, r.iNumSorted);
    _LLCarObjUpdateTexCache();
    benchmark::DoNotOptimize(r.iNumSorted);
  }
}

void BM_BareClipsAndProducts(benchmark::State& state) {
  SetUp();
  // A car-sized box in model space, 6.25 by 16.2 by 4.38, with its floor at z = 0 and centred on
  // the other two axes.
  TMClipBBox_t box = {{-3.125f, -8.1f, 0.0f, 1.0f}, {3.125f, 8.1f, 4.38f, 1.0f}}, ext;
  f32 z = 0;
  Mat_t out[kCars], mv;
  for (auto _ : state) {
    u32 acc = 0;
    for (s32 v = 0; v < 2; ++v) {
      TMClipProjection(&g_proj);
      for (s32 i = 0; i < kCars; ++i) {
        // Each clip needs its own model-view product, so this loop makes 86 products besides its
        // 86 clips, and the loop below adds 43 more.
        MatMulMatrices(&mv, &g_cam[v], &g_phys[i].mOrientation);
        TMClipMatrix(&mv);
        acc += TMClipBBox(&box, &ext, &z);
      }
    }
    for (s32 i = 0; i < kCars; ++i) MatMulMatrices(&out[i], &g_phys[i].mOrientation, &LLCarXform_Info.mAxis);
    // Keeping the sum and the matrices observable stops the compiler from removing the work.
    benchmark::DoNotOptimize(acc);
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(BM_CarPipeline);
BENCHMARK(BM_BareClipsAndProducts);
}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  const double ours = reporter.Best("BM_CarPipeline"), ref = reporter.Best("BM_BareClipsAndProducts");
  benchratio::PrintRatio("car pipeline, 43 cars in 2 viewports", ours, ref, "bare clips and products");
  // With a core of 10 us the pipeline may take up to 30 us. Both times must be above zero for a
  // verdict to be printed.
  if (ours > 0 && ref > 0) std::printf("goal: at most 3x -> %s\n", ours <= 3.0 * ref ? "met" : "missed");
  return 0;
}
