// Track map and driving line. The driving line's colour with its
// look-ahead (IBLCalcColor) against one recorded-speed look-up
// (AISpeedsGet), goal <= 4x; four maps with 43 car markers each against the
// four map quads alone, goal <= 3x. Process CPU time, best of several
// repetitions, on the recording back end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "bench_ratio.h"
#include "bench_render_setup.h"
#include "game/ai/ai.h"
#include "game/ai/aicore.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate_local.h"
#include "game/render/carobj.h"
#include "game/render/ibl.h"
#include "game/render/shaders.h"
#include "game/render/trackmap.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "platform/gx.h"
#include "platform/memmap.h"
#include "texfile/texfile.h"
#include "trackgen/trackgen.h"

namespace {

constexpr s32 kCars = 43;
// These vectors are global so that their bytes outlive the set-up, during which pointers into them
// are handed to the loaders.
std::vector<u8> g_phys, g_speeds, g_marker, g_map;
Car_t g_cars[kCars];
CarInfo_t g_info[kCars];
PhysObj_t g_body[kCars];
CarPhysics_t g_physics;
AILine_t g_line;

// Makes a texture file in memory holding one square picture named "T", with each byte of its RGBA
// set to 200. A side of 16 needs 16 x 16 x 4 = 1024 bytes of pixels.
std::vector<u8> Library(u32 side) {
  texfile::Texture t;
  t.Name = "T";
  t.Pixels.Width = t.Pixels.Height = side;
  t.Pixels.Rgba.assign(size_t(side) * side * 4, 200);
  std::vector<u8> out;
  texfile::BuildMaterialFile({t}, {}, &out, nullptr);
  return out;
}

// Each benchmark calls this first, but the work is done once and the result kept. After a failure
// each of them skips itself instead of timing a half-built scene.
bool SetUp() {
  static bool ok = [] {
    benchsetup::RenderStart(0x1000000, 256);
    // The sample superspeedway, its speeds and its ribbon.
    trackgen::Track t;
    // Returns false so that a step can print its reason and leave in one statement.
    auto fail = [](const char* what) {
      std::fprintf(stderr, "bench_trackmap: %s\n", what);
      return false;
    };
    std::string error;
    if (!trackgen::Generate(trackgen::SampleTracks()[1], &t, &error)) return fail(error.c_str());
    // t goes away when this lambda returns, so its bytes are copied out before the loaders see
    // them.
    g_phys = t.phys;
    g_speeds = t.speeds;
    // The two loaders report in opposite ways: this one returns 0 for success, while the speeds
    // loader below returns false for failure.
    if (PtkLoadFromMemory(g_phys.data(), u32(g_phys.size())) != 0) return fail("the track does not load");
    if (!AISpeedsLoadBlob(g_speeds.data(), u32(g_speeds.size()))) return fail("the speeds do not load");
    IBLInit();
    // A field of 43 on the lap, four of them players, in a race.
    for (s32 i = 0; i < kCars; ++i) {
      Car_t& c = g_cars[i];
      c.iCarIndex = i;
      // Cars 0 to 3 are players 0 to 3, and the other 39 carry -1.
      c.cPlayerIndex = s8(i < 4 ? i : -1);
      c.pInfo = &g_info[i];
      c.pPhysObj = &g_body[i];
      c.render.uFlags = CAROBJ_VISIBLE;
      // The multipliers scatter the cars over x from -200 to 199 and y from -150 to 149. Car 11
      // gets 407 % 400 - 200 = -193 and 583 % 300 - 150 = 133. 37 shares no factor with 400, so no
      // two cars have the same x.
      g_body[i].vPosition = {f32(i * 37 % 400) - 200.0f, f32(i * 53 % 300) - 150.0f, 0.0f, 0.0f};
      RMOUpdatePositionForLeaderboard(&c, u8(i));
      if (i < 4) gPlayerCars[i] = &c;
    }
    cars = g_cars;
    CarLeader = &g_cars[7];
    _gmData.numPlayers = _gmData.numPlayersLocal = 4;
    _gmData.numRacers = kCars;
    _rsRaceState.raceType = 3;
    _rsInit = 1;
    RSSetFlowStageQuery([] { return int(FS_RACE_RACE); });
    g_physics.fSpeedMag = 180.0f / 60.0f;
    // These four values match the arguments BM_AISpeedsGet passes, (1, 0, 40, 0.3), so the colour
    // and the plain look-up work from the same spot on the track. Change both together.
    g_line.loc.line.type = 1;
    g_line.loc.line.index = 0;
    g_line.loc.segment = 40;
    g_line.loc.t = 0.3f;
    // Only car 0 gets physics and a current line, because the colour is timed for index 0 alone.
    // Timing another index needs the same set-up for its car.
    g_cars[0].pPhysics = &g_physics;
    g_cars[0].ai.pCurLine = &g_line;
    IBLSetEnable(0, 1);
    u32 first, end;
    _IBLCalcDrawRange(&first, &end, 0);
    g_marker = Library(16);
    g_map = Library(128);
    TrackMapBuildMatrix({0.00001f, 0.0f, 0.0f, 0.0f}, TrackMap_afMapHalfSizes[3], &TrackMap_Matrix);
    // Texture files are relocated where the graphics library reads them: the heap.
    auto inHeap = [](const std::vector<u8>& v) {
      void* p = MemHAllocMem(MEM_HEAP_MAIN, u32(v.size()), MEM_FLAG_ALIGN32, 0);
      // If the allocation fails, the copy is skipped and null is passed on.
      if (p) std::memcpy(p, v.data(), v.size());
      return p;
    };
    LLTrackMapBindImages(inHeap(g_marker), u32(g_marker.size()), inHeap(g_map), u32(g_map.size()));
    // fail prints and yields false, so the whole expression is true only when a map library is
    // present.
    return LLTrackMapGetMapLib() != nullptr || fail("no map picture");
  }();
  return ok;
}

void BM_IBLCalcColor(benchmark::State& state) {
  if (!SetUp()) {
    state.SkipWithError("set-up failed");
    return;
  }
  u8 rgba[4];
  for (auto _ : state) {
    // Nothing changes between passes, so each one repeats the same calculation for the same car.
    IBLCalcColor(0, rgba);
    benchmark::DoNotOptimize(rgba);
  }
}

void BM_AISpeedsGet(benchmark::State& state) {
  if (!SetUp()) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(AISpeedsGet(1, 0, 40, 0.3f));
}

void BM_FourMapsWithField(benchmark::State& state) {
  if (!SetUp()) {
    state.SkipWithError("set-up failed");
    return;
  }
  // One pass is four slots, each with its track first and its cars after it. BM_FourMapQuads makes
  // the same track calls, so the difference between the two times is the cost of the markers.
  for (auto _ : state)
    for (s32 slot = 0; slot < 4; ++slot) {
      LLTrackMapDrawTrack(slot);
      LLTrackMapDrawCars(slot);
    }
}

void BM_FourMapQuads(benchmark::State& state) {
  if (!SetUp()) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state)
    for (s32 slot = 0; slot < 4; ++slot) LLTrackMapDrawTrack(slot);
}

BENCHMARK(BM_IBLCalcColor);
BENCHMARK(BM_AISpeedsGet);
BENCHMARK(BM_FourMapsWithField)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FourMapQuads)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("ref");
  const double colour = reporter.Best("BM_IBLCalcColor"), speeds = reporter.Best("BM_AISpeedsGet");
  benchratio::PrintRatio("driving-line colour", colour, speeds, "ref");
  // This goal is an upper limit, so the ratio is ours over the reference and lower is better: 90
  // ns against 30 ns gives 3.000 and passes.
  if (speeds > 0) std::printf("  %-34s colour/speed %.3f (goal <= 4)\n", "", colour / speeds);
  const double maps = reporter.Best("BM_FourMapsWithField"), quads = reporter.Best("BM_FourMapQuads");
  benchratio::PrintRatio("four maps, 43 markers each", maps, quads, "ref");
  // A ratio of 3 means the markers take twice as long as the quads they are drawn on.
  if (quads > 0) std::printf("  %-34s maps/quads %.3f (goal <= 3)\n", "", maps / quads);
  return 0;
}
