// The collision pass of one race tick for a 43-car pack (three wide, nose to
// tail, side by side close enough to rub), against the same pass with the
// sweep and prune replaced by a brute-force detection of all 903 car pairs.
// Each iteration restores the pack's pose first, in both, so every tick sees
// the same contacts. The goal: ours well below the brute force.
#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "bench_ratio.h"
#include "game/flow/gamemanager.h"
#include "game/world/collision.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/ptrackloc.h"
#include "platform/memmap.h"

namespace {
constexpr s32 kCars = 43;
std::vector<PhysObj_t> g_pose;

void SetUpPack() {
  static bool done = false;
  if (done) return;
  done = true;
  MemInitParms_t mp{};
  MemInit(&mp);
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x600000, 128, 10};
  MemInitHeap(&kMain);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  MathInit();
  _gmData.numCars = kCars;
  _gmData.numRacers = kCars;
  _CarAlloc(kCars);
  ColInitConvexColliderSys();
  for (s32 i = 0; i < kCars; ++i) {
    Car_t& c = cars[i];
    c.iCarIndex = i;
    c.cPlayerIndex = CAR_PLAYER_AI;
    c.pInfo->uContact = 1;
    c.pSetup->uCarModel = 0;
    c.pCollider = ColCarNewCollider(i % 3 == 1 ? 4 : 0);  // a mixed field
    PhysObj_t* b = c.pPhysObj;
    NewPhysObj(b, PHYSOBJ_TYPE_CAR, &c);
    InitPhysicsObject_Generic(b, 110.0f, 16.2f, 6.25f, 4.38f);
    InitBoundingBox_Generic(b, 16.2f, 6.25f, 4.38f);
    c.pPhysics->uDraftLeader = 255;
    c.pTrackLoc->vGroundPlane = {0.0f, 0.0f, 1.0f, 1000.0f};
    RMOSetCarCollidable(i, 1);
    RMOSetCarActive(i, 1);
    // Rows of three, 6.3 ft apart across and 16.5 ft nose to tail; every
    // third row squeezed so neighbours rub.
    const s32 row = i / 3, lane = i % 3;
    const f32 across = row % 3 == 0 ? 6.1f : 6.5f;
    const Vec3_t at{f32(lane - 1) * across, -f32(row) * 16.5f, 0.0f};
    PhysSetPositionVector(b, &at);
    b->vMomentum = {0.0f, 110.0f * 3.0f, 0.0f, 0.0f};  // 180 ft/s
    ComputeAuxVariables_Generic(b);
    UpdateBoundingBox_Generic(b, c.pBB);
  }
  ColInitColSweepAndPrune();
  for (s32 i = 0; i < kCars; ++i) g_pose.push_back(*cars[i].pPhysObj);
}

void Restore() {
  for (s32 i = 0; i < kCars; ++i) *cars[i].pPhysObj = g_pose[size_t(i)];
}

// The pass as the race runs it.
void BM_CollisionPass(benchmark::State& state) {
  SetUpPack();
  for (auto _ : state) {
    Restore();
    UpdateCollisionDetection();
  }
}

// The same work with every pair tested: boxes, all-pairs detection and the
// response of the pairs that touch, then ground and walls.
void BM_BruteForce(benchmark::State& state) {
  SetUpPack();
  for (auto _ : state) {
    Restore();
    for (s32 i = 0; i < kCars; ++i) {
      PhysUpdateCenterOfMassFromModelPosition(cars[i].pPhysObj);
      UpdateBoundingBox_Generic(cars[i].pPhysObj, cars[i].pBB);
    }
    for (s32 i = 0; i < kCars; ++i)
      for (s32 j = i + 1; j < kCars; ++j) ColCarNarrowPhaseCarToCar(i, j);
    for (s32 i = 0; i < kCars; ++i) ColCarProcessGroundCollisions(&cars[i]);
    for (s32 i = 0; i < kCars; ++i) ColCarWallCollide(&cars[i]);
  }
}

// The broad phase alone, for scale.
void BM_SweepOnly(benchmark::State& state) {
  SetUpPack();
  for (auto _ : state) {
    Restore();
    ColSweepAndPrune();
    benchmark::DoNotOptimize(CspNumOutputPairs);
  }
}

BENCHMARK(BM_CollisionPass)->Name("collision pass/43 cars");
BENCHMARK(BM_BruteForce)->Name("brute force/43 cars");
BENCHMARK(BM_SweepOnly)->Name("sweep and prune/43 cars");
}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("brute");
  benchratio::PrintRatio("collision pass, 43-car pack", reporter.Best("collision pass/43 cars"),
                         reporter.Best("brute force/43 cars"), "brute");
  std::printf("  sweep and prune alone: %.1f ns; pairs in contact per tick: %d\n",
              reporter.Best("sweep and prune/43 cars"), CspNumOutputPairs);
  std::printf("  share of the 60 Hz tick budget (16,667 us): %.4f\n",
              reporter.Best("collision pass/43 cars") / 1e3 / (1e6 / 60.0));
  return 0;
}
