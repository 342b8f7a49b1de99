// Car contact: pushes, factors, the impulse cap, momentum across a rear-end
// hit, contact slides and bump drafts, flying parts, and the ground.
#include <cmath>
#include <string>

#include "collision_fixture.h"
#include "game/race/input.h"
#include "game/time/gamerand.h"
#include "world_fixture.h"

namespace {
class CarContactTest : public CollisionTest {
 protected:
  static f32 X(s32 i) { return cars[i].pPhysObj->vPosition.vx; }
  static f32 Z(s32 i) { return cars[i].pPhysObj->vPosition.vz; }
  static f32 AngLen(s32 i) { return col::Len(cars[i].pPhysObj->vAngMomentum); }
  static std::vector<std::string> Args(const char* call) { return JournalArgs(call); }
};

TEST_F(CarContactTest, SideContactsPushApartByTheFactorsTheTable) {
  // Car 1 comes from the right at 30 ft/s (0.5 ft per tick) into car 0.
  struct Case {
    const char* name;
    u8 contact0;      // car 0 takes part in car contact
    u8 walled0;       // car 0 against a wall
    f32 speed;        // car 1's closing speed, ft/s
    f32 x0, x1;       // positions after the contact
    f32 p0, p1;       // x momenta after
    f32 angRatio1;    // car 1's angular share against the plain case
  } cases[] = {
      {"touching at rest: 0.1 ft push, no impulse", 1, 0, 0.0f, -0.05f, 6.05f, 0.0f, 0.0f, 0.0f},
      {"plain hit", 1, 0, 30.0f, -0.075f, 6.075f, -16.5f, -55.0f + 16.5f, 1.0f},
      {"pace car: immovable, the other takes it all", 0, 0, 30.0f, 0.0f, 6.15f, 0.0f, -55.0f + 16.5f, 2.0f},
      {"pinned car: the free car's angular share doubles", 1, 1, 30.0f, -0.075f, 6.075f, -16.5f, -55.0f + 16.5f, 2.0f},
      // At 6 ft/s the push from the approach (0.1 x 0.3) is below either floor.
      {"slow hit: the 0.1 ft floor", 1, 0, 6.0f, -0.05f, 6.05f, -3.3f, -11.0f + 3.3f, 0.0f},
      {"slow hit on a pinned car: the 0.15 ft floor", 1, 1, 6.0f, -0.075f, 6.075f, -3.3f, -11.0f + 3.3f, 0.0f},
      {"slow hit on the pace car: 0.15 ft, all on the other", 0, 0, 6.0f, 0.0f, 6.15f, 0.0f, -11.0f + 3.3f, 0.0f},
  };
  f32 plainAng = 0.0f;
  for (const Case& c : cases) {
    MakeCars(2);
    Place(0, 0.0f, 0.0f, 0.0f);
    Place(1, 6.0f, 0.0f, 0.0f, 0.0f, -c.speed);
    cars[0].pInfo->uContact = c.contact0;
    cars[0].pPhysObj->uContactFlags = c.walled0;
    capture.Clear();
    ASSERT_EQ(ColCarNarrowPhaseCarToCar(0, 1), 1) << c.name;
    EXPECT_NEAR(X(0), c.x0, 1e-5f) << c.name;
    EXPECT_NEAR(X(1), c.x1, 1e-5f) << c.name;
    EXPECT_NEAR(Momentum(0, 0), c.p0, 1e-3f) << c.name;
    EXPECT_NEAR(Momentum(1, 0), c.p1, 1e-3f) << c.name;
    // The impulse is j = 0.6 x 0.5 / (2 / 110) = 16.5 on each car.
    EXPECT_EQ(capture.Count(COL_CAR), c.speed > 0.0f ? 1 : 0) << c.name;
    if (c.angRatio1 == 1.0f) plainAng = AngLen(1);
    if (c.angRatio1 > 1.0f) {
      EXPECT_NEAR(AngLen(1), plainAng * c.angRatio1, plainAng * 0.01f) << c.name;
    }
    if (c.speed == 0.0f) {
      EXPECT_EQ(AngLen(0) + AngLen(1), 0.0f) << c.name;
    }
    CarFree(CAR_MAX);
  }
}

TEST_F(CarContactTest, ImpulseIsCappedAt300) {
  MakeCars(2);
  PhysObj_t* a = cars[0].pPhysObj;
  PhysObj_t* b = cars[1].pPhysObj;
  const Vec4_t n{1.0f, 0.0f, 0.0f, 0.0f}, e{0.0f, 0.0f, 0.0f, 0.0f};
  struct Case {
    f32 approach, j;
  } cases[] = {{10.0f, 300.0f}, {9.0f, 297.0f}, {1.0f, 33.0f}};
  for (const Case& c : cases) {
    a->vMomentum = b->vMomentum = {};
    EXPECT_FLOAT_EQ(_ColCarApplyResponse(a, b, n, e, e, c.approach, 1.0f, 1.0f), c.j) << c.approach;
    EXPECT_FLOAT_EQ(a->vMomentum.vx, -c.j);
    EXPECT_FLOAT_EQ(b->vMomentum.vx, c.j);
  }
}

TEST_F(CarContactTest, ARearEndHitExchangesImpulseAndKeepsMomentum) {
  MakeCars(2);
  Place(0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 180.0f);
  Place(1, 0.0f, -17.0f, 0.0f, 0.0f, 0.0f, 200.0f);
  const f32 before = Momentum(0, 1) + Momentum(1, 1);
  bool hit = false;
  for (int t = 0; t < 60; ++t) {
    Tick();
    hit = hit || capture.Count(COL_CAR) > 0;
  }
  ASSERT_TRUE(hit);
  const f32 after = Momentum(0, 1) + Momentum(1, 1);
  EXPECT_NEAR(after, before, std::fabs(before) * 0.02f);
  EXPECT_GT(Momentum(0, 1), 180.0f / 60.0f * kMass);  // the leader was pushed on
  EXPECT_LT(Momentum(1, 1), 200.0f / 60.0f * kMass);
  // Contact keeps the follower behind: it never drives through the leader.
  EXPECT_GT(cars[0].pPhysObj->vPosition.vy - cars[1].pPhysObj->vPosition.vy, 14.0f);
  const RaceEventCollision& e = capture.collisions.front();
  EXPECT_EQ(e.car, EQCarToSlot(&cars[0]));
  EXPECT_EQ(e.other, EQCarToSlot(&cars[1]));
  EXPECT_LT(e.point[1], -7.0f);  // a's tail, in a's frame
  EXPECT_GT(e.magnitude, 0.0f);
}

TEST_F(CarContactTest, AHumanHitSlidesTheComputerCarAndABumpDraftPushesTheLeader) {
  MakeCars(2);
  cars[0].cPlayerIndex = 0;  // the player, drafting car 1
  cars[0].pPhysics->uDraftCloseTicks = 5;
  cars[0].pPhysics->uDraftLeader = 1;
  cars[0].pPhysics->fSpeed = 176.0f;  // 120 mph
  Place(0, 0.0f, -15.9f, 0.0f, 0.0f, 0.0f, 180.0f);
  Place(1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 170.0f);
  AbsentClearJournal();
  ASSERT_EQ(ColCarNarrowPhaseCarToCar(0, 1), 1);
  EXPECT_EQ(cars[1].pPhysics->uSlideMode, 2);
  EXPECT_EQ(cars[1].pPhysics->uSlideTicks, 10);
  EXPECT_EQ(cars[0].pPhysics->uSlideMode, 0);
  // The leader is pushed on to the player's speed plus 8 mph over 50 ticks.
  EXPECT_EQ(cars[1].pModMom->uTotalTicks, 50u);
  EXPECT_FLOAT_EQ(cars[1].pModMom->fTargetSpeed, 128.0f * 0.024450002f);
  // The player has no controller here: the bump-draft rumble reaches no device.
  for (u32 d = 0; d < 4; ++d) EXPECT_EQ(RumbleGetFrames(d, 0), 0u);
}

TEST_F(CarContactTest, FlyingPartsPassThroughWhileNewAndAreKnockedAwayAfter) {
  MakeCars(1);
  FlyingPart_t& part = FP_asFlyingParts[0];
  std::memset(&part, 0, sizeof part);
  NewPhysObj(&part.body, 3, nullptr);
  InitPhysicsObject_Generic(&part.body, 2.0f, 4.48f, 5.26f, 1.19f);
  part.uPartType = 3;
  part.uSlot = 0;
  Place(0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 60.0f);
  const Vec3_t at{0.0f, 9.5f, 1.5f};
  PhysSetPositionVector(&part.body, &at);
  ComputeAuxVariables_Generic(&part.body);
  part.uNoContactTicks = 3;
  EXPECT_EQ(ColCarNarrowPhaseCarToFlyingPart(0, &part, 1), 0);
  part.uNoContactTicks = 0;
  AbsentClearJournal();
  const f32 carY = cars[0].pPhysObj->vPosition.vy;
  ASSERT_EQ(ColCarNarrowPhaseCarToFlyingPart(0, &part, 1), 1);
  EXPECT_EQ(cars[0].pPhysObj->vPosition.vy, carY);  // only the part moves
  EXPECT_GT(part.body.vPosition.vy, 9.5f);
  EXPECT_GT(part.body.vMomentum.vy, 0.0f);
  // (How much a hit damages is the flying-part tests' business; here only
  // whether the car is damaged at all.) A fast car runs into the part over
  // and over: a racer with damage allowed is dented, the pace car and a car
  // hit with damage not allowed never are, nor does their hit draw from the
  // race stream (the size of a dent is a draw).
  struct Case {
    const char* name;
    s32 carType;
    u8 damageAllowed;
    bool damaged;
  } cases[] = {
      {"racer, damage allowed", 0, 1, true},
      {"pace car", CAR_TYPE_PACE, 1, false},
      {"damage not allowed", 0, 0, false},
  };
  InitRand(1);
  const f32 firstDraw = PosRandF();
  for (const Case& c : cases) {
    MakeCars(1);
    cars[0].pInfo->iCarType = c.carType;
    DeInitRand();
    InitRand(1);
    for (int k = 0; k < 50; ++k) {
      Place(0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 200.0f);
      PhysSetPositionVector(&part.body, &at);
      part.body.vMomentum = {};
      part.body.vAngMomentum = {};
      ComputeAuxVariables_Generic(&part.body);
      ASSERT_EQ(ColCarNarrowPhaseCarToFlyingPart(0, &part, c.damageAllowed), 1) << c.name;
    }
    int dents = 0;
    for (s32 zone = 0; zone < 9; ++zone) dents += BDGetCarZoneDamage(&cars[0], zone);
    EXPECT_EQ(dents > 0, c.damaged) << c.name;
    EXPECT_EQ(PosRandF() != firstDraw, c.damaged) << c.name;
    CarFree(CAR_MAX);
  }
  DeInitRand();
}

TEST_F(CarContactTest, GroundHits) {
  struct Case {
    const char* name;
    f32 z;            // position (the hull bottom is 0.6 above it)
    f32 vz;           // ft/s
    f32 rollDeg;
    f32 spin;         // |L| before
    s32 flowStage;
    int events;
    f32 magnitude;
    bool pushed;
  } cases[] = {
      {"landing at 30 ft/s: k 41.25, event 1650", -0.7f, -30.0f, 0.0f, 0.0f, FS_RACE_RACE, 1, 1650.0f, true},
      {"slow settle: no event", -0.7f, -5.0f, 0.0f, 0.0f, FS_RACE_RACE, 0, 0.0f, true},
      {"resting on it: push only", -0.7f, 0.0f, 0.0f, 0.0f, FS_RACE_RACE, 0, 0.0f, true},
      {"above the ground", 0.5f, -30.0f, 0.0f, 0.0f, FS_RACE_RACE, 0, 0.0f, false},
      {"pre-green: stays sunk", -0.7f, -30.0f, 0.0f, 0.0f, FS_RACE_RACEPREGREEN, 0, 0.0f, false},
      {"on its roof: all corners tested", 4.0f, 0.0f, 180.0f, 0.0f, FS_RACE_RACE, 0, 0.0f, true},
      {"spinning hard landing", -0.7f, -30.0f, 0.0f, 100.0f, FS_RACE_RACE, 1, 1650.0f, true},
  };
  for (const Case& c : cases) {
    MakeCars(1);
    g_collisionFlowStage = c.flowStage;
    Place(0, 0.0f, 0.0f, c.z, 0.0f, 0.0f, 0.0f, c.vz);
    if (c.rollDeg != 0.0f) {
      const Orient3_t o{0, s32(c.rollDeg * 46603.38f), 0};
      PhysSetOrientation(cars[0].pPhysObj, &o);
    }
    cars[0].pPhysObj->vAngMomentum = {c.spin, 0.0f, 0.0f, 0.0f};
    ComputeAuxVariables_Generic(cars[0].pPhysObj);
    UpdateBoundingBox_Generic(cars[0].pPhysObj, cars[0].pBB);
    cars[0].pTrackLoc->vGroundPlane = {0.0f, 0.0f, 1.0f, 0.0f};
    const f32 z0 = Z(0);
    capture.Clear();
    ColCarProcessGroundCollisions(&cars[0]);
    EXPECT_EQ(capture.Count(COL_GROUND), c.events) << c.name;
    if (c.events && !capture.collisions.empty()) {
      EXPECT_FLOAT_EQ(capture.collisions[0].magnitude, c.magnitude) << c.name;
    }
    EXPECT_EQ(Z(0) > z0, c.pushed) << c.name;
    if (c.pushed && c.rollDeg == 0.0f) {
      EXPECT_NEAR(Z(0), -0.6f, 1e-5f) << c.name;
    }
    if (c.spin > 0.0f) {
      EXPECT_LE(AngLen(0), 75.0f + 1e-3f) << c.name;
    }
    // The bounce turns the fall round and never overshoots upwards.
    if (c.events) {
      EXPECT_LT(Momentum(0, 2), 0.0f) << c.name;
    }
    CarFree(CAR_MAX);
  }
  g_collisionFlowStage = FS_RACE_RACE;
}

TEST_F(CarContactTest, ReplayGroundPassOnlyLiftsDeepCars) {
  MakeCars(1);
  cars[0].pTrackLoc->vGroundPlane = {0.0f, 0.0f, 1.0f, 0.0f};
  Place(0, 0.0f, 0.0f, -0.65f, 0.0f, 0.0f, 0.0f, -30.0f);
  ColCarProcessGroundCollisionsForReplay(&cars[0]);
  EXPECT_FLOAT_EQ(Z(0), -0.65f);
  Place(0, 0.0f, 0.0f, -0.9f, 0.0f, 0.0f, 0.0f, -30.0f);
  ColCarProcessGroundCollisionsForReplay(&cars[0]);
  EXPECT_NEAR(Z(0), -0.6f, 1e-5f);
  EXPECT_FLOAT_EQ(Momentum(0, 2), -30.0f / 60.0f * kMass);
  EXPECT_TRUE(capture.collisions.empty());
}

TEST_F(CarContactTest, CoincidentCentresStillPushApart) {
  MakeCars(2);
  Place(0, 0.0f, 0.0f, 0.0f);
  Place(1, 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(ColCarNarrowPhaseCarToCar(0, 1), 1);
  const Vec4_t& a = cars[0].pPhysObj->vPosition;
  const Vec4_t& b = cars[1].pPhysObj->vPosition;
  EXPECT_TRUE(std::isfinite(a.vx) && std::isfinite(b.vx) && std::isfinite(a.vy));
  EXPECT_NEAR(std::hypot(a.vx - b.vx, a.vy - b.vy), 0.1f, 1e-5f);
}
}  // namespace
