// The near chase camera's frame step against the track queries it makes,
// made directly: point location of the camera, the ground under it, the
// nearest wall and the wall test, per frame of a car carried along the
// sample short oval's fast line at 180 mph. The queries are asked at the
// places the camera itself took on a lap run before, and nothing else is
// done between them. The step runs as in a race: the game manager is up (its
// counts are read from its record, not the database) and the car's state for
// each frame is made beforehand, as physics leaves it, so neither side pays
// for the harness. Goal: the step costs at most twice its queries.
// Beside them, the step's two chains of dependent trigonometry alone (the
// car's angles from its matrix, the aim from the camera to the car), a floor
// the step cannot go under while its results stay the same.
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
#include "game/camera/camgame.h"
#include "game/camera/camtool.h"
#include "game/flow/gamemanager.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"
#include "platform/memmap.h"
#include "trackgen/trackgen.h"

namespace {

struct Pose {
  Vec3_t pos;
  f32 s, c;  // heading
};

Car_t g_car{};
PhysObj_t g_obj{};
CarSetup_t g_setup{};
CarTire_t g_tires[4]{};
CarPhysics_t g_phys{};
CarTrackLoc_t g_loc{};
std::vector<Pose> g_path;
std::vector<Vec3_t> g_camAt;  // where the camera stood at each point of the path
std::vector<u8> g_entry;
std::vector<PhysObj_t> g_carAt;  // the car's state at each point of the path
CamMain_t* g_cam = nullptr;

void Place(const Pose& p) {
  Mat_t& m = g_obj.mOrientation;
  MatMakeUnitMatrix(&m);
  m.m[0] = p.c, m.m[1] = -p.s, m.m[4] = p.s, m.m[5] = p.c;
  m.m[3] = p.pos.vx, m.m[7] = p.pos.vy, m.m[11] = p.pos.vz;
  g_obj.vXAxis = Vec4_t{p.c, p.s, 0.0f, 0.0f};
  g_obj.vYAxis = Vec4_t{-p.s, p.c, 0.0f, 0.0f};
  g_obj.vZAxis = Vec4_t{0.0f, 0.0f, 1.0f, 0.0f};
  g_obj.vPosition = Vec4_t{p.pos.vx, p.pos.vy, p.pos.vz, 0.0f};
  g_obj.vVelocity = Vec4_t{-p.s * 4.4f, p.c * 4.4f, 0.0f, 0.0f};
  g_obj.vMomentum = g_obj.vVelocity;
}

void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  benchcam::WorldUp(&g_entry);
  // One lap of the fast line, a point per tick at 264 ft/s.
  const u32 segs = PtkGetNumLineSegs(1, 0);
  for (u32 seg = 0; seg < segs; ++seg) {
    const Vec3_t* cv = PtkGetSegCVs(1, 0, seg);
    const f32 len = PtkGetSegLength(1, 0, seg);
    const u32 n = u32(len / 4.4f) + 1;
    for (u32 i = 0; i < n; ++i) {
      const f32 tt = f32(i) / f32(n), u = 1.0f - tt;
      Pose p;
      p.pos = benchcam::SegPoint(cv, tt);
      const f32 dx = 2 * u * (cv[1].vx - cv[0].vx) + 2 * tt * (cv[2].vx - cv[1].vx);
      const f32 dy = 2 * u * (cv[1].vy - cv[0].vy) + 2 * tt * (cv[2].vy - cv[1].vy);
      MathSinCos(MathArcTan2(-dx, dy), &p.s, &p.c);
      g_path.push_back(p);
    }
  }
  g_car.pPhysObj = &g_obj;
  g_car.pSetup = &g_setup;
  g_car.pTires = g_tires;
  g_car.pPhysics = &g_phys;
  g_car.pTrackLoc = &g_loc;
  for (CarTire_t& tire : g_tires) tire.fLoad = 1000.0f;
  g_phys.fSpeed = 264.0f;
  g_loc.vGroundPlane = Vec4_t{0.0f, 0.0f, 1.0f, 0.0f};
  Place(g_path[0]);
  // Two players while the camera starts (no database here), one after.
  _gmData.numPlayersLocal = 2;
  VptManagerSetAspectRatio(4.0f / 3.0f);
  VptManagerInit();
  VptViewportHdr_t* v = VptManagerInitViewport(0);
  VptManagerAddViewport(v, 0);
  CamRandInit(1);
  CamGameStart(v, 0);
  CamMainFollow(CamGameGetCamera(0), CAMFOCUS_CAR, &g_car, 0);
  CamGameChangeType(0, CAMTYPE_NEAR_CHASE);
  g_cam = CamGameGetCamera(0);
  CamMainFollow(g_cam, CAMFOCUS_CAR, &g_car, 0);
  _gmData.numPlayersLocal = 1;
  // In a race the game manager is up and answers its counts from its record.
  GameManagerInit();
  for (const Pose& p : g_path) {
    Place(p);
    g_carAt.push_back(g_obj);
  }
  // Two laps to settle, the camera's places recorded on the second.
  for (u32 lap = 0; lap < 2; ++lap) {
    g_camAt.clear();
    for (const PhysObj_t& o : g_carAt) {
      g_car.pPhysObj = const_cast<PhysObj_t*>(&o);
      CamMainProcess(g_cam);
      g_camAt.push_back(CamMainHdr(g_cam)->ObjHdr.Pos);
    }
  }
}

void BM_ChaseStep(benchmark::State& state) {
  SetUp();
  size_t i = 0;
  for (auto _ : state) {
    g_car.pPhysObj = &g_carAt[i];
    CamMainProcess(g_cam);
    benchmark::DoNotOptimize(CamMainHdr(g_cam)->ObjHdr.Pos);
    i = i + 1 == g_path.size() ? 0 : i + 1;
  }
}

// What the step asks of the track, asked directly at the camera's place:
// locate it (from the last place, as the camera does), the ground under it,
// the nearest wall and the wall test on that wall or, for a free wall, on
// the camera's own place.
void BM_ChaseQueries(benchmark::State& state) {
  SetUp();
  PTrackLoc_t loc{};
  loc.kind = PTK_POLY_NONE;
  size_t i = 0;
  for (auto _ : state) {
    const Vec3_t& p = g_camAt[i];
    Vec4_t at{p.vx, p.vy, p.vz, 1.0f};
    PtkPointLoc(&at, &loc);
    at.vz = std::max(at.vz, PtkGetAlt(&loc, &at) + 5.0f);
    PTrackLoc_t wall = loc;
    PtkGetWall(&at, &wall);
    benchmark::DoNotOptimize(_CamToolColDetectWall(&at, wall.kind != PTK_POLY_WALL4 ? &wall : &loc, 0));
    i = i + 1 == g_camAt.size() ? 0 : i + 1;
  }
}

// The car's angles, then the aim from the camera's place to the car.
void BM_TrigChains(benchmark::State& state) {
  SetUp();
  size_t i = 0;
  for (auto _ : state) {
    Orient3_t car, aim;
    MatGetRotFromMatrixZYX(&car, &g_carAt[i].mOrientation);
    benchmark::DoNotOptimize(car);
    CamToolTargetAngles(&g_camAt[i], &g_path[i].pos, &aim);
    benchmark::DoNotOptimize(aim);
    i = i + 1 == g_path.size() ? 0 : i + 1;
  }
}

BENCHMARK(BM_ChaseStep)->Name("chase step/oval");
BENCHMARK(BM_TrigChains)->Name("trig chains/oval");
BENCHMARK(BM_ChaseQueries)->Name("track queries/oval");
}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("queries");
  benchratio::PrintRatio("near chase step vs its queries", reporter.Best("chase step/oval"),
                         reporter.Best("track queries/oval"), "queries");
  benchratio::PrintRatio("its trig chains alone vs the queries", reporter.Best("trig chains/oval"),
                         reporter.Best("track queries/oval"), "queries");
  std::printf("  goal: the step at most 2x its queries\n");
  return 0;
}
