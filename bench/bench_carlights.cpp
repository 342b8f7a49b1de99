// Production cars' lights at night: one CarLightsC::Update over 43 cars
// (visibility, model row, placing every light the pool gave, head and brake
// states) against the bare placements it makes: a matrix load per lit car
// and one point and one direction product per light. Goal: bare/ours >= 0.5.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "bench/bench_ratio.h"
#include "game/flow/gamemanager.h"
#include "game/render/carlights.h"
#include "game/render/carobj.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "platform/memmap.h"

namespace {
constexpr s32 kCars = 43;
Car_t g_cars[CAR_MAX];
PhysObj_t g_phys[CAR_MAX];
CarSetup_t g_setup[CAR_MAX];
CarPhysics_t g_physics[CAR_MAX];
CarInput_t g_input[CAR_MAX];

// The static initialiser runs the lambda once, so both benchmarks can call this and share one
// scene. The heap comes first, then the maths and the matrix stack, then the cars; the lights are
// created last, when the car globals already point at the filled arrays.
void SetUp() {
  static bool done = [] {
    static MemHeapDef_t heap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0x400000, 64, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &heap;
    MemInit(&mp);
    MathInit();
    MatInit(3);
    MatNewStack(2, 16);
    MatSetStack(2);
    for (s32 i = 0; i < CAR_MAX; ++i) {
      Car_t& c = g_cars[i];
      c.iCarIndex = i;
      c.cPlayerIndex = CAR_PLAYER_AI;
      c.pPhysObj = &g_phys[i];
      c.pSetup = &g_setup[i];
      c.pPhysics = &g_physics[i];
      c.pInput = &g_input[i];
      g_setup[i].uCarModel = 12;
      // Of cars 0 to 42, the 15 whose index divides by three brake at 0.4 and the other 28 not at
      // all, so one update meets both brake states.
      g_physics[i].fBrake = (i % 3) ? 0.0f : 0.4f;
      MatMakeUnitMatrix(&g_phys[i].mOrientation);
      // Entries 3 and 7 hold the translation. Cars stand in pairs, 8 apart, with 12 between rows:
      // car 5 lands at x 4, y 24.
      g_phys[i].mOrientation.m[3] = (i & 1) ? 4.0f : -4.0f;
      g_phys[i].mOrientation.m[7] = 12.0f * f32(i / 2);
      c.render.uFlags = CAROBJ_VISIBLE;
    }
    cars = g_cars;
    _gmData.numRacers = kCars;
    _gmData.numCars = kCars;
    OpticsInit(3);
    CarLightsC::CreateFor(12, true);
    return true;
  }();
  (void)done;
}

void BM_CarLightsUpdate(benchmark::State& state) {
  SetUp();
  for (auto _ : state) CarLightsC::s_pInstance->Update();
}

void BM_BarePlacements(benchmark::State& state) {
  SetUp();
  const CarLightsC& l = *CarLightsC::s_pInstance;
  const Vec3_t up = {0, 0, 1};
  for (auto _ : state) {
    for (s32 i = 0; i < kCars; ++i) {
      const CarLightsC::CarLightsT* set = l.GetSet(u32(i));
      // A car whose first effect is null costs no matrix load here. A set that passes must have
      // all nine pointers filled, as the loop below does not test them.
      if (!set->apEffects[0]) continue;
      MatPush();
      MatLoad(&g_phys[i].mOrientation);
      for (u32 k = 0; k < 9; ++k) {
        OpticalEffect_T* e = set->apEffects[k];
        // The point takes the rotation and the translation, the direction the rotation alone. One
        // fixed row serves every car because SetUp gives them all the same uCarModel.
        Vec3Mat34Mul(&e->vPos, &CarLightsC::s_LocationsInFeet[3][k]);
        Vec3Mat33Mul(&e->vDir, &up);
      }
      MatPop();
    }
    // Makes the compiler treat the written effects as observed, so it cannot drop the placements.
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_CarLightsUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BarePlacements)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("bare placements");
  const double ours = reporter.Best("BM_CarLightsUpdate"), ref = reporter.Best("BM_BarePlacements");
  benchratio::PrintRatio("43 cars' lights at night", ours, ref, "bare placements");
  // The reference is divided by the measured time, so higher is better: 6 us bare against 10 us
  // gives 0.6 and meets the goal.
  if (ours > 0) std::printf("  %-34s bare/ours %.3f (goal >= 0.5)\n", "", ref / ours);
  return 0;
}
