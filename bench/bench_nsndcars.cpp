// The race sound manager's per-frame placement of the cars: NSndGameUpdateCars
// with 44 cars and 4 listeners (distance, perceived distance, azimuth,
// doppler, nearest listener and the sort) against a bare loop over the same
// 176 car-listener distances and arctangents (goal: a ratio of at most 2).
#include <cmath>
#include <cstring>

#include "Source/Common/maths/maths.h"
#include "bench_ratio.h"
#include "game/audio/nsndgame.h"
#include "game/camera/cammain.h"
#include "game/flow/gamemanager.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"

namespace {

Car_t g_cars[NSND_MAX_CARS];
PhysObj_t g_bodies[NSND_MAX_CARS];
CarPhysics_t g_phys[NSND_MAX_CARS];
CamMain_t g_cams[4];
CamMain_t* Camera(s32 player) { return player >= 0 && player < 4 ? &g_cams[player] : nullptr; }

void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  for (s32 i = 0; i < NSND_MAX_CARS; ++i) {
    g_cars[i].pPhysObj = &g_bodies[i];
    g_cars[i].pPhysics = &g_phys[i];
    g_cars[i].iCarIndex = i;
    g_cars[i].cPlayerIndex = i < 4 ? s8(i) : -1;
    // A field strung along a straight, closing on the cameras.
    g_bodies[i].vPosition = Vec4_t{f32(i % 4) * 12.0f, f32(i) * 25.0f, 0.0f, 0.0f};
    g_bodies[i].vVelocity = Vec4_t{0.0f, 3.0f, 0.0f, 0.0f};
  }
  cars = g_cars;
  _gmData.numCars = NSND_MAX_CARS;
  _gmData.numPlayersLocal = 4;
  for (s32 p = 0; p < 4; ++p) {
    std::memset(&g_cams[p], 0, sizeof g_cams[p]);
    g_cams[p].cam.CamHeader.Fovy = 45.0f;
    g_cams[p].cam.CamHeader.ObjHdr.Pos = Vec3_t{f32(p) * 10.0f, f32(p) * 200.0f, 5.0f};
  }
  NSndGameSetCameraSource(Camera);
}

void BM_NSndGameUpdateCars(benchmark::State& state) {
  SetUp();
  for (auto _ : state) {
    NSndGameUpdateCars(1.0f);
    benchmark::DoNotOptimize(NSndGameGetState()->sorted[0]);
  }
}
BENCHMARK(BM_NSndGameUpdateCars);

void BM_DistancesAndArcTangents(benchmark::State& state) {
  SetUp();
  for (auto _ : state) {
    f32 sum = 0.0f;
    s32 angles = 0;
    for (s32 i = 0; i < NSND_MAX_CARS; ++i)
      for (s32 p = 0; p < 4; ++p) {
        const Vec3_t& c = g_cams[p].cam.CamHeader.ObjHdr.Pos;
        const f32 dx = g_bodies[i].vPosition.vx - c.vx, dy = g_bodies[i].vPosition.vy - c.vy,
                  dz = g_bodies[i].vPosition.vz - c.vz;
        sum += std::sqrt(dx * dx + dy * dy + dz * dz);
        angles += MathArcTan2(dy, dx);
      }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(angles);
  }
}
BENCHMARK(BM_DistancesAndArcTangents);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("176 distances and arctangents");
  benchratio::PrintRatio("NSndGameUpdateCars, 44 cars, 4 listeners (goal <= 2)", reporter.Best("BM_NSndGameUpdateCars"),
                         reporter.Best("BM_DistancesAndArcTangents"), "176 distances and arctangents");
  return 0;
}
