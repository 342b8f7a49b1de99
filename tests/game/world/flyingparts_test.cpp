// Flying parts: the pool, launch, flight over a flat ground patch, rest,
// clean-up, the event chain and damage to the cars they hit.
#include <cmath>

#include "game/audio/nsound.h"
#include "damage_fixture.h"
#include "game/world/flyingparts_local.h"
#include "ptrack_fixture.h"

namespace {
// Launches parts from three cars and checks their place in the pool, their flight and rest, their
// removal and the harm they do to a car. RoutePartEvents is installed as the queue's dispatch
// function, so a posted event takes effect when EQProcessEvents runs; Launch adds a part and
// drains the queue at once, while the chain and replay tests post first and process later. Tests
// that fly a part over the patch call FlatGround, place the car, call FollowTrack and then launch.
void RoutePartEvents(_VeltraEvent_t* e) {
  if (e->type == EQ_FlyingPart) HandleRaceEventFlyingPart(e);
  else if (e->type == EQ_DebrisPart) HandleRaceEventDebrisPart(e);
}

class FlyingPartsTest : public DamageTest {
 protected:
  void SetUp() override {
    DamageTest::SetUp();
    EQSetDispatchFunc(RoutePartEvents);
    FPInitFlyingParts();
    MakeDamageCars(3);
    // Filling with 0xFF makes each counter read -1, the value the lap test expects when a car has
    // no part of that type out.
    for (s32 i = 0; i < 3; ++i) std::memset(cars[i].pInfo->aFlyingParts, 0xFF, CAR_FLYING_PARTS);
  }
  void TearDown() override {
    FPDestroyFlyingParts();
    DamageTest::TearDown();
  }
  // A flat ground square 0..100 x 0..100 (slice 1) with nothing around it.
  void FlatGround() {
    TrackFixture f;
    const u16 a = f.Vert(0, 0), b = f.Vert(100, 0), c = f.Vert(0, 100), d = f.Vert(100, 100);
    f.Tri(1, 0, a, b, c);
    f.Tri(1, 0, b, d, c);
    // Static, because PtkSetModel is given its address and the track is used after this function
    // returns.
    static ptrack_t m;
    m = f.Load();
    PtkSetModel(&m);
    track = true;
  }
  static void Launch(s32 car, u16 type) {
    FPAddFlyingPart(&cars[car], type);
    EQProcessEvents();
  }
  static f32 HorizontalSpeed(const FlyingPart_t& p) {
    // Velocities are per tick, so 3 ft per tick is 180 ft/s; vertical motion is left out.
    return std::sqrt(p.body.vVelocity.vx * p.body.vVelocity.vx + p.body.vVelocity.vy * p.body.vVelocity.vy) * 60.0f;
  }
};

// ---- [SECTION] Pool and launch ------------------------------------------------------------------
TEST_F(FlyingPartsTest, TheThirteenthLaunchEvictsTheOldest) {
  for (s32 k = 0; k < 12; ++k) Launch(k % 3, u16(k));
  EXPECT_EQ(FP_NumFlyingParts(), 12);
  Launch(2, 20);
  ASSERT_EQ(FP_NumFlyingParts(), 12);
  // The eviction shifts the remaining parts down: slot 0 now holds type 1, launched by car 1, and
  // the newcomer takes slot 11. Each part's uSlot has to be renumbered with the move.
  for (s32 s = 0; s < 12; ++s) {
    EXPECT_EQ(FP_asFlyingParts[s].uSlot, s);
    EXPECT_EQ(FP_asFlyingParts[s].uPartType, s < 11 ? s + 1 : 20) << s;
  }
  EXPECT_EQ(FPGetCarFromFlyingPart(0), &cars[1]);
  EXPECT_EQ(FPGetCarFromFlyingPart(11), &cars[2]);
  EXPECT_EQ(FPGetCarFromFlyingPart(12), nullptr);
  // Types above 20 launch nothing; clearing leaves the cars' counters.
  Launch(0, 21);
  EXPECT_EQ(FP_NumFlyingParts(), 12);
  EXPECT_EQ(cars[2].pInfo->aFlyingParts[20], 0);
  FPClearFlyingParts();
  EXPECT_EQ(FP_NumFlyingParts(), 0);
  EXPECT_EQ(cars[2].pInfo->aFlyingParts[20], 0);
  EXPECT_EQ(FP_asFlyingParts[0].box.aCorners[0].vx, 1e9f);  // parked for the broad phase
}

TEST_F(FlyingPartsTest, APartKeeps95To100PercentOfTheCarsSpeedAndNoneVertically) {
  for (u32 seed : {1u, 7u, 99u, 12345u}) {
    InitRand(seed);
    FPClearFlyingParts();
    Place(0, 10.0f, 20.0f, 0.0f, 30.0f, 0.0f, 180.0f, 15.0f);  // heading 30 degrees, climbing
    Launch(0, 8);
    const FlyingPart_t& p = FP_asFlyingParts[0];
    // The share kept depends on the seed: 0.95 of 180 ft/s is 171, the lower bound. The car's
    // climb of 15 ft/s must not be inherited.
    EXPECT_GE(HorizontalSpeed(p), 171.0f * 0.999f) << seed;
    EXPECT_LE(HorizontalSpeed(p), 180.0f * 1.001f) << seed;
    EXPECT_LT(std::fabs(p.body.vVelocity.vz), 1e-6f) << seed;
    EXPECT_EQ(p.uNoContactTicks, 15);
    EXPECT_EQ(Physics_Constants[8].fMass, 1.92f);
  }
  // The attach point is turned with the car: type 0 sits 8.36 ft ahead.
  FPClearFlyingParts();
  Place(0, 0.0f, 0.0f, 0.0f, 90.0f);
  Launch(0, 0);
  EXPECT_NEAR(FP_asFlyingParts[0].body.vPosition.vx, -8.36233f, 1e-4f);
  EXPECT_NEAR(FP_asFlyingParts[0].body.vPosition.vz, -1.09117f, 1e-4f);
}

TEST_F(FlyingPartsTest, ZonesMapToPartsByModel) {
  struct Case {
    s32 zone, model, part;
  } cases[] = {{9, 0, 6}, {8, 0, 4}, {6, 0, 22}, {9, 1, 9}, {0, 2, 13}, {3, 4, 22}, {2, 4, 8},
               {9, 3, 22}, {9, 8, 22}, {9, 17, 22}, {11, 0, 22}, {-1, 0, 22}};
  for (const Case& c : cases) {
    // Starting from -5 shows that the output is written even when no part fits; it is then 22 and
    // the function returns false.
    s32 part = -5;
    EXPECT_EQ(ValidMapZoneToPartType(&part, c.zone, c.model), c.part <= 20) << c.zone << " " << c.model;
    EXPECT_EQ(part, c.part) << c.zone << " " << c.model;
  }
}

TEST_F(FlyingPartsTest, ATornOffHoodChainsToALaunchAndAPlayerGetsLimitedRepairs) {
  Place(0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f);
  BDGenerateFlyingPart(&cars[0], 6, 9);
  EXPECT_EQ(FP_NumFlyingParts(), 0);  // the launch waits for the dispatch
  AbsentClearJournal();
  static std::vector<std::string> sounds;
  sounds.clear();
  NSndSetTrace([](const char* call, const char* args) {
    if (std::string(call) == "NSndFXPlayPositionalOneShot") sounds.push_back(args);
  });
  EQProcessEvents();
  NSndSetTrace(nullptr);
  ASSERT_EQ(FP_NumFlyingParts(), 1);
  EXPECT_EQ(FP_asFlyingParts[0].uPartType, 6);
  EXPECT_EQ(sounds, std::vector<std::string>{"10"});
}

TEST_F(FlyingPartsTest, AReplayBringsTheBodysLookBackFromTheEvent) {
  g_collisionFlowStage = FS_RACE_REPLAY;
  RaceEventFlyingPart_T e;
  e.car = EQCarToSlot(&cars[0]);
  e.partType = 1;  // the quarter panel of zone 7
  EQEnqueueEvent(sizeof e, EQ_FlyingPart, &e, 0);
  e.partType = 7;  // a corner piece: nothing without hanging parts
  EQEnqueueEvent(sizeof e, EQ_FlyingPart, &e, 0);
  EQProcessEvents();
  EXPECT_EQ(FP_NumFlyingParts(), 2);
  EXPECT_EQ(cars[0].pBodyDamage->aiZoneState[7], 2);
  EXPECT_EQ(cars[0].pBodyDamage->aiZoneState[2], 0);
  EXPECT_EQ(Zone(0, 2), 0);
  // A short payload or a slot without a car is no part.
  _VeltraEvent_t bad{};
  // Everything but the type is zero, so the handler gets an event with no payload. It is called
  // directly and must return without launching.
  bad.type = EQ_DebrisPart;
  HandleRaceEventDebrisPart(&bad);
  EXPECT_EQ(FP_NumFlyingParts(), 2);
  g_collisionFlowStage = FS_RACE_RACE;
}

// ---- [SECTION] Flight, rest and clean-up ------------------------------------------------------------
TEST_F(FlyingPartsTest, APartFallsToTheGroundAndStopsThereLyingFlat) {
  FlatGround();
  Place(0, 50.0f, 40.0f, 3.0f, 0.0f, 0.0f, 30.0f);
  FollowTrack(0);
  Launch(0, 8);
  static int debris;
  debris = 0;
  NSndSetTrace([](const char* call, const char*) { debris += std::string(call) == "NSndDebrisPlay"; });
  // This is ten seconds at 60 ticks each. A part that kept its 28.5 ft/s or more would cover about
  // 285 ft, far past the 60 ft of patch ahead of the car, so a part still in the pool has also
  // stopped in time.
  for (int k = 0; k < 600; ++k) {
    FPUpdateFlyingParts(1.0f);
    UpdateBoundingBox_Generic(&FP_asFlyingParts[0].body, &FP_asFlyingParts[0].box);
  }
  NSndSetTrace(nullptr);
  ASSERT_EQ(FP_NumFlyingParts(), 1);
  const FlyingPart_t& p = FP_asFlyingParts[0];
  EXPECT_GT(debris, 0);
  EXPECT_NEAR(p.body.vPosition.vz, 0.7f, 0.7f);  // on the ground, not through it
  EXPECT_LT(HorizontalSpeed(p), 0.1f);           // from 30 ft/s
}

TEST_F(FlyingPartsTest, OnlyAPartLyingFlatComesToRest) {
  FlatGround();
  Launch(0, 3);  // flat axis: body z
  FlyingPart_t& p = FP_asFlyingParts[0];
  static PtkTri_t flat{};
  flat.plane[2] = 1.0f;
  struct Case {
    f32 rollDeg;
    bool rests;
  } cases[] = {{0.0f, true}, {17.0f, true}, {20.0f, false}, {90.0f, false}};
  for (const Case& c : cases) {
    // The factor is about 2^24 / 360, so a full turn is 2^24 units and 90 degrees is about
    // 4194304. The table brackets the limit between 17 and 20 degrees of roll.
    const Orient3_t o{s32(c.rollDeg * 46603.38f), 0, 0};
    PhysSetOrientation(&p.body, &o);
    p.pGroundTri = &flat;
    p.uNoContactTicks = 0;
    p.body.uRestRequest = 1;
    // The momentum is tiny but not zero, so an exact zero afterwards marks a part that was put to
    // rest.
    p.body.vMomentum = {0.001f, 0.0f, 0.0f, 0.0f};
    p.body.vAngMomentum = {};
    p.body.vForce = p.body.vTorque = {};
    _UpdatePhysicsModel_Generic(&p, 1.0f);
    EXPECT_EQ(p.body.vMomentum.vx == 0.0f, c.rests) << c.rollDeg;
  }
  // Not while the no-contact countdown runs.
  p.uNoContactTicks = 3;
  const Orient3_t level{0, 0, 0};
  PhysSetOrientation(&p.body, &level);
  p.body.vMomentum = {0.001f, 0.0f, 0.0f, 0.0f};
  _UpdatePhysicsModel_Generic(&p, 1.0f);
  EXPECT_NE(p.body.vMomentum.vx, 0.0f);
}

TEST_F(FlyingPartsTest, APartOffTheTrackIsRemovedInTheSameUpdate) {
  FlatGround();
  Place(0, 50.0f, 50.0f, 1.0f);
  FollowTrack(0);
  Place(1, 99.9f, 50.0f, 1.0f, 0.0f, 600.0f);  // leaves the patch at once
  FollowTrack(1);
  // Car 1's part goes first and takes slot 0. At up to 600 ft/s it moves about 10 ft per tick and
  // the patch ends at x = 100, so its removal must bring car 0's part down into slot 0.
  Launch(1, 8);
  Launch(0, 8);
  ASSERT_EQ(FP_NumFlyingParts(), 2);
  FPUpdateFlyingParts(1.0f);
  FPUpdateFlyingParts(1.0f);
  ASSERT_EQ(FP_NumFlyingParts(), 1);
  EXPECT_EQ(FP_asFlyingParts[0].uCarIndex, 0);
  EXPECT_EQ(FP_asFlyingParts[0].uSlot, 0);
}

TEST_F(FlyingPartsTest, EachPartCountsItsOwnLaps) {
  FlatGround();
  Place(0, 50.0f, 50.0f, 0.5f);
  FollowTrack(0);
  RMOSetLapNum(0, 3);
  Launch(0, 8);
  RMOSetLapNum(0, 4);
  Launch(0, 8);  // the same type, a lap later
  FPUpdateFlyingParts(1.0f);
  // Laps out are the car's lap now less its lap at launch: 4 - 3 = 1 here and 4 - 4 = 0 for the
  // second part.
  EXPECT_EQ(FP_asFlyingParts[0].cLapsOut, 1);
  EXPECT_EQ(FP_asFlyingParts[1].cLapsOut, 0);
  // Two laps out, the first part goes, in view or not (headless, every
  // slice counts as visible); the car's counter follows the part left.
  RMOSetLapNum(0, 5);
  FPUpdateFlyingParts(1.0f);
  ASSERT_EQ(FP_NumFlyingParts(), 1);
  EXPECT_EQ(FP_asFlyingParts[0].cLapsOut, 1);
  // The entry equals the laps out of the part that remains, 5 - 4 = 1, and goes back to -1 once no
  // part of the type is left.
  EXPECT_EQ(cars[0].pInfo->aFlyingParts[8], 1);
  RMOSetLapNum(0, 6);
  FPUpdateFlyingParts(1.0f);
  EXPECT_EQ(FP_NumFlyingParts(), 0);
  EXPECT_EQ(cars[0].pInfo->aFlyingParts[8], -1);
}

// ---- [SECTION] Damage to cars --------------------------------------------------------------------
TEST_F(FlyingPartsTest, DamageOnlyToTheFrontCornersAndNoseAndNoBlownTireForTheComputer) {
  Launch(2, 8);
  // This points into the pool, not into a car, so it stays usable when MakeDamageCars rebuilds the
  // cars for each case.
  FlyingPart_t* part = &FP_asFlyingParts[0];
  const Vec4_t impulse{0.0f, -1.0f, 0.0f, 0.0f};
  f32 strength = 10.0f;
  struct Case {
    f32 x, y;
    s32 zone;
    bool damaged;
  } cases[] = {{0.0f, 7.0f, 8, true}, {-1.6f, 7.0f, 7, true}, {1.6f, 7.0f, 0, true}, {2.1f, 0.0f, 1, false},
               {0.0f, -7.0f, 4, false}, {-2.1f, 0.0f, 6, false}, {2.0f, 0.0f, 9, false}};
  for (const Case& c : cases) {
    MakeDamageCars(3);
    Place(0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 200.0f);  // |p|^2 well past 27000
    const Vec4_t at = P(c.x, c.y);
    ASSERT_EQ(BDGetZoneHit(&at), c.zone);
    // Hits are repeated because a single one may leave no damage; in the rows marked false, none
    // of the 200 may.
    for (int k = 0; k < 200; ++k) FPDamageCarFromPartImpact(part, &cars[0], &at, &impulse, &strength);
    EXPECT_EQ(Zone(0, c.zone) > 0, c.damaged) << c.zone;
    EXPECT_EQ(cars[0].pDamage->uTireFlags, 0) << c.zone;
  }
  // A slow hit by a slow part does nothing.
  MakeDamageCars(3);
  Place(0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 60.0f);
  part->body.vMomentum = {};
  const Vec4_t nose = P(0.0f, 7.0f);
  FPDamageCarFromPartImpact(part, &cars[0], &nose, &impulse, &strength);
  EXPECT_EQ(Zone(0, 8), 0);
}

TEST_F(FlyingPartsTest, APlayerHitHardEnoughMayLoseATire) {
  Launch(2, 8);
  FlyingPart_t* part = &FP_asFlyingParts[0];
  const Vec4_t impulse{0.0f, -1.0f, 0.0f, 0.0f};
  f32 strength = 10.0f;
  MakeHuman(0);
  Place(0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 200.0f);
  const Vec4_t corner = P(1.6f, 7.0f);  // zone 0, forwards: tire zone 12
  // One hit need not cost a tire, so up to 200 are tried and the loop stops at the first flag.
  for (int k = 0; k < 200 && !cars[0].pDamage->uTireFlags; ++k)
    FPDamageCarFromPartImpact(part, &cars[0], &corner, &impulse, &strength);
  EXPECT_NE(cars[0].pDamage->uTireFlags, 0);
  // Damage off: never.
  MakeDamageCars(3);
  // MakeDamageCars rebuilds the cars and clears gPlayerCars, so the player has to be set again.
  // Without this the check would pass merely because a computer car loses no tires here.
  MakeHuman(0);
  // This needs no restoring, since DamageTest::SetUp sets it back to 1 for each test.
  _gmData.damage = 0;
  Place(0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 200.0f);
  for (int k = 0; k < 200; ++k) FPDamageCarFromPartImpact(part, &cars[0], &corner, &impulse, &strength);
  EXPECT_EQ(cars[0].pDamage->uTireFlags, 0);
}
}  // namespace
