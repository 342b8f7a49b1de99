// Track objects: the long oval seen from the pole position, clipped through
// the region tree (with its detail levels) and drawn in every pass, next to
// the same passes drawing every instance of the model unclipped (goal:
// clipped/every <= 0.5).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "bench_ratio.h"
#include "game/render/geominst.h"
#include "game/render/trackobj.h"
#include "game/world/ptrack.h"
#include "gcmp/gcmptool.h"
#include "platform/gx.h"
#include "platform/gx_backend.h"
#include "trackgen/trackgen.h"
#include "trackgen/trackgen_render.h"

namespace {

// ok stays false until the whole set-up has succeeded, and the benchmarks skip when it is false.
// all holds one list head for each geometry, and the instances are chained through their own
// pNext.
struct Scene {
  bool ok = false;
  Mat_t proj{};
  Mat_t cam{};
  std::vector<TMInstanceDef_T*> all;  // every instance, by geometry
};

// A camera 4 ft above the pole position looking along the grid.
Mat_t GridCamera(const ptrack_t& m) {
  Mat_t cam;
  MatMakeUnitMatrix(&cam);
  const std::vector<PtkStartPos_t>& grid = m.startPos[0];
  // The direction needs places 0 and 2, so a shorter grid gives the unit matrix.
  if (grid.size() < 3) return cam;
  const Vec3_t eye = {grid[0].pos.vx, grid[0].pos.vy, grid[0].pos.vz + 4.0f};
  f32 fx = grid[0].pos.vx - grid[2].pos.vx, fy = grid[0].pos.vy - grid[2].pos.vy;
  const f32 len = std::sqrt(fx * fx + fy * fy);
  // Two places at the same point leave the direction at zero instead of dividing by zero.
  if (len > 0) fx /= len, fy /= len;
  // The rows are the camera's right, up and backward axes in world space. For a grid facing +y, f
  // is (0, 1), right is (1, 0, 0) and backward is (0, -1, 0), so the camera looks down its own -z.
  const f32 rows[3][3] = {{fy, -fx, 0}, {0, 0, 1}, {-fx, -fy, 0}};
  for (u32 r = 0; r < 3; ++r) {
    for (u32 c = 0; c < 3; ++c) cam.m[r * 4 + c] = rows[r][c];
    // The last column is minus the eye projected on each axis, which moves the eye to the origin.
    cam.m[r * 4 + 3] = -(rows[r][0] * eye.vx + rows[r][1] * eye.vy + rows[r][2] * eye.vz);
  }
  return cam;
}

Scene& GetScene() {
  static Scene s = [] {
    Scene sc;
    gcmptool::SetUp();  // the main heap
    TMModelInit(17);
    void* fifo = MemHAllocMem(MEM_HEAP_MAIN, 0x10000, MEM_FLAG_ALIGN32, 0);
    GXInit(fifo, 0x10000);
    TMTexLibRegistryInit(8);
    TMTexLibRegistryReset();
    TMRenderInit();
    TMMaterialListInit(2000);
    static const u32 kTexStateNodes[9] = {0, 0, 0, 0, 2000, 0, 0, 0, 256};
    TMMaterialInit(kTexStateNodes);
    TMShaderLibRegistryInit(61, 4);
    TMShaderStockInit();
    MatInit(1);
    MatNewStack(MAT_NUM_RESERVED_STACKS, 16);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    trackgen::Params longOval;
    // There is no break, so the last matching sample is used, and without a match longOval keeps
    // its default values.
    for (const trackgen::Params& p : trackgen::SampleTracks())
      if (p.name.find("Superspeedway") != std::string::npos) longOval = p;
    trackgen::Track t;
    std::string error;
    // Loading is tried only if generation worked, because || stops at the first failure.
    if (!trackgen::Generate(longOval, &t, &error) || PtkLoadFromMemory(t.phys.data(), u32(t.phys.size())) != 0) {
      std::fprintf(stderr, "bench_trackobj: the long oval: %s\n", error.c_str());
      return sc;
    }
    // The camera is taken from the loaded track's start positions, so this has to come before
    // PtkFreeModel.
    sc.cam = GridCamera(*PTrack_pHdr);
    PtkFreeModel();
    // The generated track is local to this lambda, so the render image is copied to a heap block
    // that stays.
    u8* img = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(t.render.size()), MEM_FLAG_ALIGN32, 0));
    std::memcpy(img, t.render.data(), t.render.size());
    LLTrackObjInitImage(img, u32(t.render.size()));
    TMModel_T* model = LLTrackObjGetTrackModel();
    if (!model || !model->pInstances) return sc;
    // A 4:3 view of some 80 degrees, near 1 ft, far 10000 ft.
    sc.proj.m[0] = 1.2f, sc.proj.m[5] = 1.6f, sc.proj.m[10] = -1.0002f, sc.proj.m[11] = -2.0002f, sc.proj.m[14] = -1;
    TMInstanceDefHeader_t* h = model->pInstances;
    u32 geoms = 0;
    const u32 n = GeomInstGetNumInstances(h);
    // Finds the highest geometry number plus one, counting negative numbers as 0: references 0, 4
    // and -1 give 5 list heads.
    for (u32 i = 0; i < n; ++i) geoms = std::max(geoms, u32(std::max(h->pDef.get()[i].iRefGeom, 0)) + 1);
    sc.all.assign(geoms, nullptr);
    sc.ok = n > 0;
    return sc;
  }();
  return s;
}

// Both benchmarks draw through this, so they differ only in which instances are listed. The caller
// must call LLTrackObjRenderBegin first; it is left out here because the unclipped run sets its
// own lists between that call and the passes.
void DrawPasses() {
  LLTrackObjRenderSurface();
  LLTrackObjRenderSurfaceZBias();
  LLTrackObjRenderObjects();
  LLTrackObjRenderAlpha();
  LLTrackObjRenderEnd();
}

void BM_ClippedFromTheGrid(benchmark::State& state) {
  Scene& s = GetScene();
  if (!s.ok) return state.SkipWithError("no long-oval model");
  // The recorder's count is not reset here, so the start value is subtracted later, and dividing
  // by the iterations gives draws per frame.
  const u64 before = plat::gx::DefaultRecorder().drawCount;
  for (auto _ : state) {
    TMRenderBeginFrame();
    LLTrackObjClip(&s.proj, &s.cam, 0);
    LLTrackObjRenderBegin();
    DrawPasses();
  }
  state.counters["draws"] = f64(plat::gx::DefaultRecorder().drawCount - before) / f64(state.iterations());
}

void BM_EveryInstanceUnclipped(benchmark::State& state) {
  Scene& s = GetScene();
  if (!s.ok) return state.SkipWithError("no long-oval model");
  TMInstanceDefHeader_t* h = LLTrackObjGetTrackModel()->pInstances;
  TMInstanceDef_T* defs = h->pDef.get();
  const u32 n = GeomInstGetNumInstances(h);
  const u64 before = plat::gx::DefaultRecorder().drawCount;
  for (auto _ : state) {
    TMRenderBeginFrame();
    // Every instance listed under its geometry, every detail level at once.
    std::fill(s.all.begin(), s.all.end(), nullptr);
    // Instances are pushed on the front, so going backwards leaves each list in rising index
    // order. Testing before the decrement also keeps the unsigned i from wrapping into the body
    // when n is 0.
    for (u32 i = n; i-- > 0;) {
      TMInstanceDef_T* d = &defs[i];
      // A negative reference has no list head, and using it as an index would reach outside the
      // array.
      if (d->iRefGeom < 0 || u32(d->iRefGeom) >= s.all.size()) continue;
      d->pNext = s.all[d->iRefGeom];
      s.all[d->iRefGeom] = d;
    }
    LLTrackObjRenderBegin();
    // Comes after LLTrackObjRenderBegin and before the passes, so that they draw from these full
    // lists.
    GeomInstRenderSetInstDefListArray(s.all.data(), u32(s.all.size()));
    DrawPasses();
  }
  state.counters["draws"] = f64(plat::gx::DefaultRecorder().drawCount - before) / f64(state.iterations());
}

BENCHMARK(BM_ClippedFromTheGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryInstanceUnclipped)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("every");
  const double ours = reporter.Best("BM_ClippedFromTheGrid"), ref = reporter.Best("BM_EveryInstanceUnclipped");
  benchratio::PrintRatio("long oval from the grid", ours, ref, "every");
  // Lower is better here: 40 us clipped against 100 us for the full set gives 0.400 and meets the
  // goal.
  if (ref > 0) std::printf("  %-34s ours/every %.3f (goal <= 0.5)\n", "", ours / ref);
  return 0;
}
