// The television director's frame step with 40 track cameras against what
// it must do anyway: the followed car's nearest point on the reference line
// and 40 bare stretch tests. A car is carried along the sample short oval's
// reference line. Goal: the step costs at most 1.5x that work.
#include <benchmark/benchmark.h>

#include <vector>

#include "Source/Common/Camera/camera.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/viewport/viewport.h"
#include "bench_camera_world.h"
#include "bench_ratio.h"
#include "game/camera/camdemo.h"
#include "game/camera/camgame.h"
#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/ptrack_query.h"
#include "platform/memmap.h"
#include "trackgen/trackgen.h"

namespace {
Car_t g_car{};
PhysObj_t g_obj{};
std::vector<Vec3_t> g_path;
std::vector<u8> g_entry, g_cams;
CamMain_t* g_cam = nullptr;
u32 g_segments = 0;

// Both benchmarks call this, and the flag makes later calls return at once, so they share the same
// world, camera and path.
void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  benchcam::WorldUp(&g_entry);
  // Needs the world loaded just above. The camera stretches, the list load and the path all depend
  // on this count.
  g_segments = PtkGetNumLineSegs(0, 0);
  // 40 cameras, two segments each, in the live set.
  std::vector<TrackCameraT> cams;
  for (u32 i = 0; i < 40; ++i) {
    TrackCameraT c{};
    c.id = s32(i), c.set = CAMSET_ALL, c.type = 4 + s32(i % 2), c.focal = 50.0f;
    c.up = Vec3_t{0.0f, 0.0f, 1.0f};
    c.pos = Vec3_t{0.0f, -100.0f, 30.0f};
    // Stretches are measured in segments and meet end to end. On an 80-segment line camera 3
    // covers 6.1 to 8.1, while camera 39 would end at 80.1, which wraps to 0.1 and leaves its
    // start above its end.
    c.start = f32(i) * f32(g_segments) / 40.0f + 0.1f;
    c.end = f32(i + 1) * f32(g_segments) / 40.0f + 0.1f;
    if (c.end >= f32(g_segments)) c.end -= f32(g_segments);
    cams.push_back(c);
  }
  g_cams = trackgen::CameraEntry(cams);
  CameraManC::Create()->GetTrackCameraList().LoadFromMemory(0, g_cams.data(), u32(g_cams.size()), g_segments);
  for (u32 seg = 0; seg < g_segments; ++seg) {
    const Vec3_t* cv = PtkGetSegCVs(0, 0, seg);
    // Eight points per segment, at t = 0, 0.125 and so on to 0.875. t = 1 is left out because the
    // next segment starts there.
    for (u32 i = 0; i < 8; ++i) {
      g_path.push_back(benchcam::SegPoint(cv, f32(i) / 8.0f));
    }
  }
  g_car.pPhysObj = &g_obj;
  _gmData.numPlayersLocal = 1;
  VptManagerSetAspectRatio(4.0f / 3.0f);
  VptManagerInit();
  VptViewportHdr_t* v = VptManagerInitViewport(0);
  VptManagerAddViewport(v, 0);
  CamRandInit(1);
  CamGameStart(v, 0);
  g_cam = CamGameGetCamera(0);
  CamDemoDirectorForceTargets(g_cam, &g_car, nullptr);
  CamDemoDirectorForceCamera(g_cam, 0);
  // Looked up again after the forced choice, so the locks and the timed loop use the camera that
  // slot 0 holds from then on.
  g_cam = CamGameGetCamera(0);
  // The shot stays on the car: no cut during the measurement.
  CamDemoDirectorLockCamera(g_cam, 1);
  CamDemoDirectorLockTargets(g_cam, 1);
}

// Moves the car by its position alone; orientation and momentum stay as they were.
void Place(const Vec3_t& p) { g_obj.vPosition = Vec4_t{p.vx, p.vy, p.vz, 0.0f}; }

void BM_DirectorStep(benchmark::State& state) {
  SetUp();
  size_t i = 0;
  for (auto _ : state) {
    Place(g_path[i]);
    CamDemoDirectorProcess(g_cam);
    benchmark::DoNotOptimize(CameraManC::Get()->GetTrackCameraList().GetAtIndex(0)->allowed);
    // Each iteration moves on by an eighth of a segment and wraps at the end of the path, so the
    // time averages over the line instead of one spot. The bare loop steps the same way.
    i = i + 1 == g_path.size() ? 0 : i + 1;
  }
}

void BM_BareWork(benchmark::State& state) {
  SetUp();
  const _TrackCameraListC& list = CameraManC::Get()->GetTrackCameraList();
  size_t i = 0;
  for (auto _ : state) {
    Place(g_path[i]);
    AILine_t rec{};
    AILineCalcNearestPoint(-1, 0, 0, &rec, &g_obj.vPosition);
    // Segment and fraction become one number in the unit of the stretches: segment 7 with t 0.25
    // gives 7.25.
    const f32 p = f32(rec.loc.segment) + rec.loc.t;
    u32 in = 0;
    for (u32 k = 0; k < list.GetCount(); ++k) {
      // A stretch whose start is above its end crosses the start line, so lying past either bound
      // is enough. For 78.1 to 0.1, positions 79 and 0.05 are inside and 40 is not.
      const TrackCameraT* c = list.GetAtIndex(k);
      in += c->start <= c->end ? (c->start < p && p < c->end) : (p < c->end || p > c->start);
    }
    benchmark::DoNotOptimize(in);
    i = i + 1 == g_path.size() ? 0 : i + 1;
  }
}

BENCHMARK(BM_DirectorStep)->Name("director step/40 cameras");
BENCHMARK(BM_BareWork)->Name("nearest point + 40 stretch tests");
}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("bare");
  benchratio::PrintRatio("director step vs its bare work", reporter.Best("director step/40 cameras"),
                         reporter.Best("nearest point + 40 stretch tests"), "bare");
  // The goal is only printed for the reader; the exit code stays 0 whatever the ratio.
  std::printf("  goal: the step at most 1.5x the bare work\n");
  return 0;
}
