// Flame trails: patches a foot apart behind one burning car, eight at most,
// living 80 to 120 frames, on when the pool is dry, and left burning by a
// stop.
#include "game/render/carparticles_fixture.h"

namespace {
using carfx::CarFxTest;

class FlameTrail : public CarFxTest {
 protected:
  // Car 1 faces along y: its drop point lies 5.5 ft behind it.
  void Run(f32 y) {
    Place(1, 0, y);
    FlameTrailUpdate(1);
  }
};

TEST_F(FlameTrail, StandingLaysNothingAndTwoAndAHalfFeetLayTwo) {
  Ground(0);
  FlameTrailStart(&cars[1]);
  const f32 x = _FlameTrail_aCars[0].vLocalDrop.vx;
  EXPECT_TRUE(x >= -2.5f && x <= 2.5f);
  EXPECT_EQ(_FlameTrail_aCars[0].vLocalDrop.vy, -5.5f);
  Run(0);
  EXPECT_EQ(_FlameTrail_iNumEmitters, 0);
  Run(2.5f);
  EXPECT_EQ(_FlameTrail_iNumEmitters, 2);
  EXPECT_FLOAT_EQ(_FlameTrail_aCars[0].vLastDrop.vy, -3.5f) << "half a foot carried over";
  // Each patch sits a foot apart on the ground, up to a foot to the side.
  for (s32 i = 0; i < 2; ++i) {
    const FlameTrailEmitter_t& e = _FlameTrail_aEmitters[i];
    ASSERT_NE(e.pSys, nullptr);
    EXPECT_EQ(e.pSys->pParentXform, &e.mPlacement);
    EXPECT_FLOAT_EQ(e.mPlacement.m[7], -4.5f + f32(i));
    EXPECT_LE(std::fabs(e.mPlacement.m[3] - x), 1.0f);
    EXPECT_EQ(e.mPlacement.m[11], 0.0f);
    EXPECT_TRUE(e.fLife >= 0.79f && e.fLife <= 1.2f);
  }
  Run(3.0f);
  EXPECT_EQ(_FlameTrail_iNumEmitters, 2) << "exactly a foot is not more than a foot";
  Run(3.01f);
  EXPECT_EQ(_FlameTrail_iNumEmitters, 3);
}

TEST_F(FlameTrail, OneTrailAtATimeAndEightPatches) {
  FlameTrailStart(&cars[1]);
  FlameTrailStart(&cars[2]);
  EXPECT_EQ(_FlameTrail_aCars[0].pCar, &cars[1]);
  FlameTrailStop(&cars[2]);
  EXPECT_EQ(_FlameTrail_aCars[0].pCar, &cars[1]) << "only its own car stops it";
  Run(20.0f);
  EXPECT_EQ(_FlameTrail_iNumEmitters, 8);
  EXPECT_FLOAT_EQ(_FlameTrail_aCars[0].vLastDrop.vy, 14.5f - 1.0f) << "the distance went all the same";
  EXPECT_EQ(InUse(PARTICLE_FLAME_TRAIL), 8);
}

TEST_F(FlameTrail, ADryPoolCountsNoPatchButTheDistanceGoes) {
  Exhaust(PARTICLE_FLAME_TRAIL);
  FlameTrailStart(&cars[1]);
  Run(4.5f);
  EXPECT_EQ(_FlameTrail_iNumEmitters, 0);
  EXPECT_FLOAT_EQ(_FlameTrail_aCars[0].vLastDrop.vy, -1.5f);
  for (const FlameTrailEmitter_t& e : _FlameTrail_aEmitters) EXPECT_EQ(e.pSys, nullptr);
}

TEST_F(FlameTrail, StoppedPatchesBurnOutBetween80And120Frames) {
  FlameTrailStart(&cars[1]);
  Run(2.0f);
  ASSERT_EQ(_FlameTrail_iNumEmitters, 1);
  ParticleSysObjT* s = _FlameTrail_aEmitters[0].pSys;
  const f32 life = _FlameTrail_aEmitters[0].fLife;
  FlameTrailStop(&cars[1]);
  EXPECT_EQ(_FlameTrail_aCars[0].pCar, nullptr);
  int frames = 1;
  while (_FlameTrail_iNumEmitters && frames < 500) {
    FlameTrailUpdate(1);
    ++frames;
  }
  EXPECT_GE(frames, 80);
  EXPECT_LE(frames, 122);
  EXPECT_NEAR(f32(frames), life * 100.0f + 1.0f, 2.0f);
  EXPECT_TRUE(Cut(s)) << "its particles finish their lives";
  // A new trail may start; a reset returns every patch at once.
  FlameTrailStart(&cars[2]);
  Place(2, 0, 3.0f);
  FlameTrailUpdate(1);
  ASSERT_GT(_FlameTrail_iNumEmitters, 0);
  ParticleSysObjT* live = _FlameTrail_aEmitters[0].pSys;
  FlameTrailReset();
  EXPECT_FALSE(live->active);
  EXPECT_EQ(_FlameTrail_iNumEmitters, 0);
  EXPECT_EQ(_FlameTrail_aCars[0].pCar, nullptr);
}

TEST_F(FlameTrail, ATeleportRestartsTheTrailInsteadOfLayingAMile) {
  FlameTrailStart(&cars[1]);
  Place(1, 0, 1.0e9f);
  FlameTrailUpdate(1);
  EXPECT_EQ(_FlameTrail_iNumEmitters, 0);
  EXPECT_FLOAT_EQ(_FlameTrail_aCars[0].vLastDrop.vy, 1.0e9f - 5.5f);
  Place(1, 0, INFINITY);
  FlameTrailUpdate(1);
  EXPECT_EQ(_FlameTrail_iNumEmitters, 0);
}

}  // namespace
