// Sparks: kinds and their slots, the ground and upright rules, rims of
// blown tyres, the wall sparks' companion, the bottom-out point, the update
// and the per-frame generator with its scrape sounds.
#include <algorithm>

#include "game/race/racemanager_local.h"
#include "game/render/carparticles_fixture.h"

namespace {
using carfx::CarFxTest;

// Maps an event's particle type and tyre number to the kind that selects a car's spark slot. Types
// 13 to 16 give kinds 0 to 3, but 16 with a non-zero tyre number gives 9, the roof scrape. Type 17
// adds the tyre to 4, so tyre 3 gives 7, while 4, 5 and -1 name no wheel and give -1, as unknown
// types do.
TEST(SparksTables, KindsAndVelocityFactors) {
  const s32 kinds[][3] = {{13, 0, 0}, {14, 0, 1}, {15, 0, 2}, {16, 0, 3}, {16, 1, 9}, {16, 7, 9}, {17, 0, 4},
                          {17, 3, 7}, {17, 4, -1}, {17, 5, -1}, {17, -1, -1}, {18, 0, 8}, {12, 0, -1}, {19, 0, -1}};
  for (const auto& k : kinds) EXPECT_EQ(SparksKindOf(k[0], k[1]), k[2]) << k[0] << " " << k[1];
  // Share of the car's velocity handed to the emitter, by kind: at 0.6 a car moving at 10 gives
  // its wall sparks 6, while rims at 1.0 keep the full speed.
  const f32 coeffs[SPARKS_NUM_KINDS] = {0.6f, 0.6f, 0.6f, 0.6f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.6f};
  for (s32 k = 0; k < SPARKS_NUM_KINDS; ++k) EXPECT_EQ(_Sparks_fVelCompCoeffs[k], coeffs[k]) << k;
}

TEST(SparksTables, BottomOutPointAndItsWorldFixedVariant) {
  s32 fixed = 0, plain = 0;
  for (u32 seed = 0; seed < 400; ++seed) {
    PresRandSeed(seed);
    f32 x, y;
    const u8 f = _SparksChooseBottomOutLocation(&x, &y);
    ASSERT_TRUE(x >= -3.125f && x <= 3.125f && y >= -6.1f && y <= 6.1f) << x << " " << y;
    // The fixed band is 4 of the 12.2 ft in y and half the width in x, so about 0.16 of 400 seeds,
    // some 66 points. The limits of 40 and 250 below leave room for chance.
    EXPECT_EQ(f, (y >= -2.0f && y <= 2.0f && x <= 0.0f) ? 1 : 0) << x << " " << y;
    (f ? fixed : plain)++;
  }
  // About a sixth of the points fall in the fixed band.
  EXPECT_GT(fixed, 40);
  EXPECT_GT(plain, 250);
}

// Kinds that keep a slot return 0 while that slot is taken, so a repeated "on" event starts no
// second system. The slot must be free again after the shutdown.
TEST_F(CarFxTest, ASecondActivationOfAKeptKindBorrowsNothing) {
  for (s32 type : {13, 17}) {
    SCOPED_TRACE(type);
    // Bit 0 marks tyre 0 as blown. Type 17 is refused without it; type 13 does not need it.
    cars[1].pDamage->uTireFlags = 1;
    const RaceEventCarParticles_T p = Ev(1, type, 1, 0);
    EXPECT_EQ(SparksSystemActivate(&p), 1);
    EXPECT_EQ(SparksSystemActive(type, 1, 0), 1);
    EXPECT_EQ(SparksSystemActivate(&p), 0);
    SparksSystemShutdown(&p);
    EXPECT_EQ(SparksSystemActive(type, 1, 0), 0);
  }
  // Kinds 2, 3 and 8 run on their own.
  for (s32 type : {15, 16, 18}) {
    // These kinds report success but are never found active afterwards: no slot remembers them, so
    // they have to end without a shutdown event.
    const RaceEventCarParticles_T p = Ev(2, type, 1, 0);
    EXPECT_EQ(SparksSystemActivate(&p), 1) << type;
    EXPECT_EQ(SparksSystemActive(type, 2, 0), 0) << type;
  }
}

TEST_F(CarFxTest, SparksRefuseGroundsOtherThanTheHardOnes) {
  for (u8 surface = 0; surface < 16; ++surface) {
    SCOPED_TRACE(int(surface));
    Ground(surface);
    cars[3].pTires[1].uSurface = surface;
    // Flag value 2 is bit 1, so only tyre 1 is blown and only its rim, kind 4 + 1 = 5, may spark.
    // The other three rims are refused even on hard ground.
    cars[3].pDamage->uTireFlags = 2;
    const bool hard = surface == 0 || surface == 3 || surface == 4 || surface == 6 || surface == 7;
    for (s32 kind = 0; kind < SPARKS_NUM_KINDS; ++kind) {
      const bool any = kind <= 2;
      const bool blownRim = kind == 5;
      const bool rim = kind >= 4 && kind <= 7;
      EXPECT_EQ(_SparksAllowSparkEvent(kind, &cars[3]), any || ((!rim || blownRim) && hard)) << kind;
    }
  }
}

TEST_F(CarFxTest, UpsideDownOnlyTheRoofScrapesAndOnlyNearTheGround) {
  Ground(0);
  UpsideDown(4);
  cars[4].pPhysObj->vVelocity = {0.7f, 0, 0, 0};  // 0.49 ft per tick squared
  const f32 h = Physics_Constants[PHYSOBJ_TYPE_CAR].fHeight;
  struct Case {
    // The height limit lies between 2.4 and 2.6 ft above the car's own height. Speed is judged by
    // its square: 0.6 gives 0.36 and is too slow, 0.64 gives 0.41 and is enough.
    f32 z, speed;
    u8 roof;
  } const cases[] = {{h + 2.4f, 0.7f, 1}, {h + 2.6f, 0.7f, 0}, {h + 1.0f, 0.6f, 0}, {h + 1.0f, 0.64f, 1}};
  for (const Case& c : cases) {
    Place(4, 0, 0, c.z);
    cars[4].pPhysObj->vVelocity = {c.speed, 0, 0, 0};
    EXPECT_EQ(_SparksAllowSparkEvent(9, &cars[4]), c.roof) << c.z << " " << c.speed;
    // Being upside down also rules out kinds 0 to 2, which accept every ground while the car is
    // upright.
    for (s32 kind = 0; kind < 9; ++kind) EXPECT_EQ(_SparksAllowSparkEvent(kind, &cars[4]), 0) << kind;
  }
}

TEST_F(CarFxTest, RimSparksNeedTheBlownBitAndStopWhenItGoes) {
  Ground(0);
  EXPECT_EQ(Act(Ev(5, 17, 1, 2)), 0) << "not blown";
  cars[5].pDamage->uTireFlags = 4;
  const RaceEventCarParticles_T on = Ev(5, 17, 1, 2);
  ASSERT_EQ(SparksSystemActivate(&on), 1);
  // Slot 6 is the first rim kind, 4, plus tyre 2.
  ParticleSysObjT* s = SparksGetSystem(5, 6);
  ASSERT_NE(s, nullptr);
  const Vec4_t* tyre = CarPhysGetTirePos(2);
  EXPECT_TRUE(SameLocal(s, PARTICLE_SPARKS_RIM, {tyre->vx, tyre->vy, tyre->vz}));
  const Vec4_t v = {10, 20, 30, 0};
  SparksSystemUpdateAll(5, &v);
  EXPECT_EQ(s->emitterVel.vy, 20.0f) << "rims follow the car at 1.0";
  cars[5].pDamage->uTireFlags = 0;
  // No "off" event is sent here: the update itself checks the blown bit again, cuts the system,
  // empties the slot and switches the sparking sound off.
  SparksSystemUpdateAll(5, &v);
  EXPECT_EQ(SparksGetSystem(5, 6), nullptr);
  EXPECT_TRUE(Cut(s));
  EXPECT_EQ(Sounds("NSndScrapesSetSparking"), std::vector<std::string>({"1", "0"}));
}

TEST_F(CarFxTest, WallSparksStartAndStopTheirCompanion) {
  RaceEventCarParticles_T p = Ev(6, 13, 1);
  p.point[0] = -1.0f, p.point[1] = 2.0f, p.point[2] = 0.5f;
  ASSERT_EQ(SparksSystemActivate(&p), 1);
  // Starting the companion, type 14, must leave the caller's record at type 13, since the same
  // record is used again for the shutdown below.
  EXPECT_EQ(p.particleType, 13);
  ParticleSysObjT* wall = SparksGetSystem(6, 0);
  ParticleSysObjT* trail = SparksGetSystem(6, 1);
  ASSERT_TRUE(wall && trail);
  // Moved 0.3 towards the centre line; the companion also 3 back.
  EXPECT_TRUE(SameLocal(wall, PARTICLE_SPARKS_WALL, {-0.7f, 2.0f, 1.05f}));
  EXPECT_TRUE(SameLocal(trail, PARTICLE_SPARKS_WALL_TRAIL, {-0.7f, -1.0f, 1.3f}));
  const Vec4_t v = {10, 0, 0, 0};
  SparksSystemUpdateAll(6, &v);
  EXPECT_FLOAT_EQ(wall->emitterVel.vx, 6.0f);
  SparksSystemShutdown(&p);
  EXPECT_TRUE(Cut(wall) && Cut(trail));
  EXPECT_EQ(SparksSystemActive(14, 6, 0), 0);
  // A wall spark that ends by itself takes its companion along.
  p.point[0] = 1.0f;
  // With x on the other side the shift changes sign: 1.0 becomes 0.7, as -1.0 became -0.7.
  ASSERT_EQ(SparksSystemActivate(&p), 1);
  EXPECT_TRUE(SameLocal(SparksGetSystem(6, 0), PARTICLE_SPARKS_WALL, {0.7f, 2.0f, 1.05f}));
  // The companion's pointer is taken now because the update empties its slot, and the cut could
  // not be checked afterwards.
  trail = SparksGetSystem(6, 1);
  ParticleDel(SparksGetSystem(6, 0));
  SparksSystemUpdateAll(6, &v);
  EXPECT_EQ(SparksSystemActive(13, 6, 0), 0);
  EXPECT_EQ(SparksSystemActive(14, 6, 0), 0);
  EXPECT_TRUE(Cut(trail));
}

TEST_F(CarFxTest, BottomOutVariants) {
  Ground(3);
  bool seen[2] = {};
  for (u32 seed = 0; seed < 40 && !(seen[0] && seen[1]); ++seed) {
    PresRandSeed(seed);
    f32 x, y;
    const u8 fixed = _SparksChooseBottomOutLocation(&x, &y);
    // Seeding again makes the activation draw the same point as the direct call above, so the test
    // knows in advance which variant and position to expect.
    PresRandSeed(seed);
    const RaceEventCarParticles_T p = Ev(7, 16, 1, 0);
    ASSERT_EQ(SparksSystemActivate(&p), 1);
    const u32 type = fixed ? PARTICLE_BOTTOM_OUT_WORLD : PARTICLE_SPARKS_BOTTOM;
    const ParticlePoolT* pool = ParticlePoolGet(ParticlesGetPoolID(type));
    ParticleSysObjT* s = nullptr;
    // Kind 3 keeps no slot, so the system is looked for in its pool. Deleting it at the end of
    // each round leaves at most the newest one active.
    for (u32 i = 0; i < pool->numSystems; ++i)
      if (pool->psysList[i]->active) s = pool->psysList[i];
    ASSERT_NE(s, nullptr) << fixed;
    // The world-fixed variant has no parent transform and no extra collision node. The plain one
    // hangs on the car's orientation and therefore moves with it.
    EXPECT_EQ(s->pParentXform == &cars[7].pPhysObj->mOrientation, !fixed);
    EXPECT_EQ(s->numExtColNodes, fixed ? 0 : 1);
    if (!fixed) {
      EXPECT_TRUE(SameLocal(s, type, {x, y, 0}));
    }
    ParticleDel(s);
    seen[fixed] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(CarFxTest, RoofScrapeStartsContinuesAndStopsThroughTheGenerator) {
  Ground(0);
  _RM_uProcessedTicks = 2;
  UpsideDown(8);
  _gmData.numRacers = 10;
  const f32 h = Physics_Constants[PHYSOBJ_TYPE_CAR].fHeight;
  Place(8, 5, 5, h + 1.0f);
  cars[8].pPhysObj->vVelocity = {1, 0, 0, 0};
  SparksGenerateRandomEffects();
  ASSERT_EQ(events.posted.size(), 1u);
  EXPECT_EQ(events.posted[0].particleType, 16);
  // Tyre number 1 on type 16 turns the bottom-out into kind 9, the roof slot.
  EXPECT_EQ(events.posted[0].tire, 1);
  EXPECT_EQ(events.posted[0].on, 1);
  EQProcessEvents();
  ParticleSysObjT* roof = SparksGetSystem(8, 9);
  ASSERT_NE(roof, nullptr);
  // With no end condition the roof scrape runs until an "off" event arrives, so the generator has
  // to post one.
  EXPECT_EQ(roof->termCond, PTERM_NONE);
  EXPECT_TRUE(SameLocal(roof, PARTICLE_SPARKS_BOTTOM, {0, 0, 4.38f}));
  // With the roof slot filled, this pass posts nothing new and only continues the scrape sound.
  SparksGenerateRandomEffects();
  EXPECT_EQ(events.posted.size(), 1u);
  // Back on its wheels: the update keeps it, the generator stops it.
  MakeCar(8);
  Place(8, 5, 5, 0);
  const Vec4_t v = {1, 0, 0, 0};
  SparksSystemUpdateAll(8, &v);
  EXPECT_EQ(SparksGetSystem(8, 9), roof);
  SparksGenerateRandomEffects();
  ASSERT_EQ(events.posted.size(), 2u);
  EXPECT_EQ(events.posted[1].on, 0);
  EQProcessEvents();
  EXPECT_EQ(SparksGetSystem(8, 9), nullptr);
  EXPECT_TRUE(Cut(roof));
  EXPECT_EQ(Sounds("NSndScrapesStartRoofToGround"), std::vector<std::string>({"8"}));
  EXPECT_EQ(Sounds("NSndScrapesContinueRoofScrape"), std::vector<std::string>({"8"}));
  EXPECT_EQ(Sounds("NSndScrapesStopRoofToGround").size(), 1u);
  EXPECT_EQ(Sounds("NSndCollisionCarBottomGround"), std::vector<std::string>({"8 -1 1.0", "8 -1 1.0"}));
}

TEST_F(CarFxTest, TheGeneratorSparksBlownRimsOfCarsAPlayerSees) {
  Ground(0);
  _gmData.numRacers = 4;
  cars[0].cPlayerIndex = 0;                  // a local player's car
  cars[1].pDamage->uTireFlags = 1;           // nobody sees it
  // Tyres 1 and 3 are blown, but only tyre 1 slides. Throttle and momentum sit exactly on their
  // limits, which does not count, so tyre 3 gets no event.
  cars[0].pDamage->uTireFlags = 0b1010;
  cars[0].pTires[1].afEffect[2] = 0.06f;     // sliding
  cars[0].pPhysics->fThrottle = 0.85f;       // not above 0.85
  cars[0].pPhysObj->vMomentum = {40, 20, 0, 0};  // 2000, not above
  // Nine ticks make no pass; the tenth does.
  _RM_uProcessedTicks = 3;
  for (int f = 0; f < 3; ++f) SparksGenerateRandomEffects();
  EXPECT_TRUE(events.posted.empty());
  _RM_uProcessedTicks = 1;
  SparksGenerateRandomEffects();
  ASSERT_EQ(events.posted.size(), 1u);
  EXPECT_EQ(events.posted[0].particleType, 17);
  EXPECT_EQ(events.posted[0].tire, 1);
  EXPECT_EQ(events.posted[0].on, 1);
  EQProcessEvents();
  ASSERT_NE(SparksGetSystem(0, 5), nullptr);
  // The counter started again.
  SparksGenerateRandomEffects();
  EXPECT_EQ(events.posted.size(), 1u);
  // Nothing blown any more: every burning rim gets its "off".
  cars[0].pDamage->uTireFlags = 0;
  // Ten ticks in a single frame are enough for a pass, so every call from here on makes one.
  _RM_uProcessedTicks = 10;
  SparksGenerateRandomEffects();
  ASSERT_EQ(events.posted.size(), 2u);
  EXPECT_EQ(events.posted[1].tire, 1);
  EXPECT_EQ(events.posted[1].on, 0);
  // Each condition alone suffices.
  struct Case {
    f32 slide, throttle, m;
  } const cases[] = {{0.051f, 0, 0}, {0, 0.86f, 0}, {0, 0, 44.8f}};
  // In the last case 44.8 squared is 2007, just above the limit of 2000.
  for (const Case& c : cases) {
    events.posted.clear();
    cars[0].pDamage->uTireFlags = 8;
    cars[0].pTires[3].afEffect[2] = c.slide;
    cars[0].pPhysics->fThrottle = c.throttle;
    cars[0].pPhysObj->vMomentum = {c.m, 0, 0, 0};
    SparksGenerateRandomEffects();
    ASSERT_EQ(events.posted.size(), 1u);
    EXPECT_EQ(events.posted[0].tire, 3);
  }
}

TEST_F(CarFxTest, SparkingLayerSwitchesAreBalanced) {
  Ground(4);
  cars[9].pDamage->uTireFlags = 0xF;
  for (u8 w = 0; w < 4; ++w) Act(Ev(9, 17, 1, w));
  // One ends by itself, one by a shutdown, one by losing its ground, one by
  // a pool reset.
  ParticleDel(SparksGetSystem(9, 4));
  Stop(Ev(9, 17, 0, 1));
  const Vec4_t v = {};
  // This update notices that tyre 0's system has ended. The later ones catch tyre 2, now on a
  // surface that refuses sparks, and tyre 3, whose pool was reset.
  SparksSystemUpdateAll(9, &v);
  cars[9].pTires[2].uSurface = 1;
  SparksSystemUpdateAll(9, &v);
  ParticlesReset(ParticlesGetPoolID(PARTICLE_SPARKS_RIM));
  SparksSystemUpdateAll(9, &v);
  const std::vector<std::string> j = Sounds("NSndScrapesSetSparking");
  EXPECT_EQ(std::count(j.begin(), j.end(), "1"), 4);
  // Four "off" calls for four "on" calls show that each way of ending switches the sound off
  // exactly once, and that later updates do not repeat it for an empty slot.
  EXPECT_EQ(std::count(j.begin(), j.end(), "0"), 4);
  for (s32 k = 4; k < 8; ++k) EXPECT_EQ(SparksGetSystem(9, k), nullptr) << k;
}

}  // namespace
