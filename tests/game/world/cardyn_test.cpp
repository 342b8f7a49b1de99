// Car dynamics: a car at rest on the ground, straight-line launches, steady
// circles, laps of the sample tracks by the test driver, drafting pairs, the
// numeric tables of the tire, axle, drivetrain, aero and draft models, the
// mended faults and the determinism hash.
#include <cmath>
#include <cstring>
#include <string>

#include "game/ai/aicore.h"
#include "cardyn_harness.h"
#include "game/world/carphys_local.h"
#include "game/race/racestate.h"
#include "world_fixture.h"

namespace {

class CarDynTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    _gmData = GameManagerData_t{};
  }
  void TearDown() override {
    cars = nullptr;
    DeInitRand();
    for (Car_t*& p : gPlayerCars) p = nullptr;
    PtkSetModel(nullptr);
    WorldTest::TearDown();
  }
  // Starts a run on a sample track; fails the test when it cannot.
  void Start(cardyn::Run* run, int sample, s32 n, s32 players, f32 startFt, f32 speed) {
    std::string error;
    ASSERT_TRUE(run->Start(sample, n, players, startFt, speed, &error)) << error;
  }
};

// A car put down at speed 0 stays at its static loads and height.
TEST_F(CarDynTest, ACarPutDownAtRestStaysAtItsStaticLoads) {
  for (s32 players : {0, 1}) {
    auto run = std::make_unique<cardyn::Run>();
    Start(run.get(), 0, 1, players, 200.0f, 0.0f);
    Car_t& car = run->field.car[0];
    const VehiclePhysicsParameters_t& P = _VePhyPar[0];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(car.pTires[i].fLoad, P.fStaticLoad[i]);
    const Vec4_t start = car.pPhysObj->vPosition;
    for (int tick = 0; tick < 600; ++tick) UpdateCars(1);
    const Vec4_t end = car.pPhysObj->vPosition;
    EXPECT_NEAR(end.vx, start.vx, 0.1f) << players;
    EXPECT_NEAR(end.vy, start.vy, 0.1f) << players;
    EXPECT_NEAR(end.vz, start.vz, 0.1f) << players;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(car.pTires[i].fLoad, P.fStaticLoad[i], 0.01f) << players << " " << i;
    EXPECT_FALSE(std::isnan(end.vz));
  }
}

}  // namespace

namespace {
// The test driver laps each sample track on its fast line, on both paths,
// from a flying start: no wall contact, and a lap time within 5 % of the lap
// at the line's recorded speeds.
TEST_F(CarDynTest, TheTestDriverLapsEachSampleTrackNearItsRecordedLapTime) {
  for (int sample = 0; sample < 3; ++sample) {
    for (s32 players : {0, 1}) {
      auto run = std::make_unique<cardyn::Run>();
      Start(run.get(), sample, 1, 0, -150.0f, 0.0f);
      const LineLocId_t at = run->field.cur[0].loc;
      const f32 speed = cardyn::RecordedMph(run->track.speeds, at) * 1.4666667f;
      run.reset(new cardyn::Run);
      Start(run.get(), sample, 1, players, -150.0f, speed);
      const cardyn::Driver& d = run->drivers[0];
      const u32 limit = u32(run->track.lapTimeSec * 60.0 * 1.5) + 600;
      while (d.laps < 2 && run->tick < limit) run->Step();
      const f64 lap = f64(d.lastLapTicks) / 60.0;
      EXPECT_EQ(d.laps, 2) << sample << " " << players;
      // The test driver steers a player's car through its input, which the
      // car cuts above 90 mph: in the short oval's 100 mph turns it runs
      // wide to the wall (without touching it) and laps some 16 % slow.
      const bool wide = sample == 0 && players == 1;
      EXPECT_NEAR(lap, run->track.lapTimeSec, run->track.lapTimeSec * (wide ? 0.2 : 0.05)) << sample << " " << players;
      EXPECT_GT(d.minWallGap, wide ? 0.0f : 4.0f) << sample << " " << players;
      printf("sample %d players %d: lap %.2f s, recorded %.2f s, closest wall %.1f ft\n", sample, players, lap,
             run->track.lapTimeSec, f64(d.minWallGap));
    }
  }
}
}  // namespace

namespace {
// A player's car at race pace empties its tank in the computer cars' laps on
// each sample track (20 at the quarter distance), within 15 %: the fuel of
// one flying lap of the test driver with wear on.
TEST_F(CarDynTest, APlayersTankAtRacePaceLastsTheComputerCarsLapsOnEachSampleTrack) {
  for (int sample = 0; sample < 3; ++sample) {
    auto run = std::make_unique<cardyn::Run>();
    Start(run.get(), sample, 1, 0, -150.0f, 0.0f);
    const f32 speed = cardyn::RecordedMph(run->track.speeds, run->field.cur[0].loc) * 1.4666667f;
    run.reset(new cardyn::Run);
    Start(run.get(), sample, 1, 1, -150.0f, speed);
    _gmData.fuelRate = 0.0012f;          // the sample races' rate at 25 %
    _gmData.aiFuelWearPerLap = 0.05f;  // and the computer cars' fuel per lap
    _CarPhysToggleWear(1);
    const cardyn::Driver& d = run->drivers[0];
    const CarDamage_t& fuel = *run->field.car[0].pDamage;
    const u32 limit = u32(run->track.lapTimeSec * 60.0 * 1.5) + 600;
    f32 atLine = 0.0f;
    while (d.laps < 2 && run->tick < limit) {
      run->Step();
      if (d.laps == 1 && atLine == 0.0f) atLine = fuel.fFuelUsed;
    }
    _CarPhysToggleWear(0);
    ASSERT_EQ(d.laps, 2) << sample;
    const f32 perLap = fuel.fFuelUsed - atLine;
    ASSERT_GT(perLap, 0.0f) << sample;
    EXPECT_NEAR(1.0f / perLap, 20.0f, 3.0f) << sample;
    printf("sample %d: a tank lasts %.1f laps\n", sample, f64(1.0f / perLap));
  }
}
}  // namespace

namespace {
// One car of a field on the endless flat ground (no track model).
class FlatTest : public CarDynTest {
 protected:
  void SetUp() override {
    CarDynTest::SetUp();
    run = std::make_unique<cardyn::Run>();
    std::string error;
    ASSERT_TRUE(run->Start(0, 2, 1, 200.0f, 0.0f, &error, 2, 30.0f, false)) << error;
    // Car 0 is the player's car, car 1 a computer car; both on the flat.
    cardyn::PutOnFlatGround(&run->field, 0, 0.0f, 0.0f, 0.0f);
    cardyn::PutOnFlatGround(&run->field, 1, 100.0f, 0.0f, 0.0f);
  }
  Car_t& Car(int i) { return run->field.car[i]; }
  // Controls of car i as its driver would write them.
  void Controls(int i, f32 throttle, f32 brake, f32 steer) {
    Car_t& c = Car(i);
    if (i == 0) c.pInput[0] = {throttle, brake, steer, c.pInput->iGear};
    else {
      c.pPhysics->fThrottle = throttle;
      c.pPhysics->fBrake = brake;
      c.pPhysics->fSteering = steer;
    }
  }
  std::unique_ptr<cardyn::Run> run;
};

// Upside down (up axis vertical component at most 0.2): no tire loads, only
// gravity; the car falls.
TEST_F(FlatTest, ACarOnItsRoofHasNoTireLoadsAndOnlyGravityActs) {
  for (int i : {0, 1}) {
    PhysObj_t* b = Car(i).pPhysObj;
    const Orient3_t roof{MATH_ANGLE_HALFTURN, 0, 0};
    PhysSetOrientation(b, &roof);
    const Vec3_t pos{b->vPosition.vx, b->vPosition.vy, 3.0f};
    PhysSetPositionVector(b, &pos);
    ASSERT_LT(b->vZAxis.vz, -0.9f);
    b->vForce = b->vTorque = {0.0f, 0.0f, 0.0f, 0.0f};
    CarPhysComputeSuspensionAndTireDynamics(&Car(i));
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(Car(i).pTires[k].fLoad, 0.0f);
      EXPECT_EQ(Car(i).pTires[k].fCompression, 0.75f);
    }
    const VehiclePhysicsParameters_t& P = _VePhyPar[0];
    EXPECT_FLOAT_EQ(b->vForce.vz, P.vGravityForce.vz);
    EXPECT_FLOAT_EQ(b->vForce.vx, 0.0f);
  }
  const f32 z0 = Car(1).pPhysObj->vPosition.vz;
  for (int tick = 0; tick < 10; ++tick) UpdateCars(1);
  EXPECT_LT(Car(1).pPhysObj->vPosition.vz, z0);
}

// A straight launch on both paths: the gears go up at the shift points, the
// speed levels off where drag meets drive, nothing turns NaN.
TEST_F(FlatTest, AStraightLaunchUpshiftsAtTheShiftPointsAndTopsOutOnDrag) {
  s32 gear[2] = {1, 1}, raw[2] = {1, 1};
  std::vector<f32> shiftMph[2];
  f32 at50s[2] = {};
  // A minute flat out in top gear over-revs a computer car's engine until it
  // blows; this run measures drag against drive, so the engines take no damage.
  for (int i : {0, 1}) Car(i).pInfo->uDamageAllowed = 0;
  for (int tick = 0; tick < 60 * 60; ++tick) {
    Controls(0, 1.0f, 0.0f, 0.0f);
    Controls(1, 1.0f, 0.0f, 0.0f);
    UpdateCars(1);
    for (int i : {0, 1}) {
      const CarPhysics_t& S = *Car(i).pPhysics;
      ASSERT_FALSE(std::isnan(S.fSpeed)) << i << " " << tick;
      if (S.cGear == 0 && raw[i] != 0) shiftMph[i].push_back(S.fSpeed * 0.6818182f);
      raw[i] = S.cGear;
      if (S.cGear != 0) gear[i] = S.cGear;
      if (tick == 50 * 60) at50s[i] = S.fSpeed;
    }
  }
  for (int i : {0, 1}) {
    const CarPhysics_t& S = *Car(i).pPhysics;
    const CarSetup_t& setup = *Car(i).pSetup;
    ASSERT_EQ(shiftMph[i].size(), 3u) << i;
    for (int g = 0; g < 3; ++g) {
      EXPECT_GE(shiftMph[i][size_t(g)], f32(setup.auUpshift[g])) << i << " gear " << g + 1;
      EXPECT_LE(shiftMph[i][size_t(g)], f32(setup.auUpshift[g]) + 3.0f) << i << " gear " << g + 1;
    }
    EXPECT_EQ(gear[i], 4);
    const f32 top = S.fSpeed * 0.6818182f;
    EXPECT_GT(top, 150.0f) << i;
    EXPECT_LT(top, 230.0f) << i;
    EXPECT_LT(S.fSpeed - at50s[i], 1.0f) << i << ": levelled off";
    EXPECT_LT(S.fRpm, 9998.0f) << i << ": drag, not the rev limit";
    printf("car %d: top speed %.1f mph at %.0f rpm\n", i, top, S.fRpm);
  }
}

// A constant-steer circle run twice from the same start is the same bit for bit.
TEST_F(FlatTest, AConstantSteerCircleIsRepeatableBitForBit) {
  u64 hashes[2];
  Vec4_t ends[2];
  for (int r = 0; r < 2; ++r) {
    cardyn::PutOnFlatGround(&run->field, 0, 0.0f, 0.0f, 60.0f);
    cardyn::PutOnFlatGround(&run->field, 1, 100.0f, 0.0f, 60.0f);
    for (Car_t* c : {&Car(0), &Car(1)}) {
      CarPhysics_t& S = *c->pPhysics;
      const u8 type = S.uVehicleType;
      InitCarPhysics(c);
      S.uVehicleType = type;
      cardyn::PutOnFlatGround(&run->field, c->iCarIndex, c->iCarIndex * 100.0f, 0.0f, 60.0f);
    }
    _CarPhys_iIdx15Hz = _CarPhys_iIdx30Hz = _CarPhys_iTireWearIdx = 0;
    _Draft_iIntermittency = 0;
    for (int tick = 0; tick < 900; ++tick) {
      Controls(0, 0.15f, 0.0f, 0.3f);
      Controls(1, 0.15f, 0.0f, 0.15f);
      UpdateCars(1);
    }
    hashes[r] = cardyn::HashPhysics(run->field, 2);
    ends[r] = Car(1).pPhysObj->vPosition;
  }
  EXPECT_EQ(hashes[0], hashes[1]);
  EXPECT_EQ(std::memcmp(&ends[0], &ends[1], sizeof ends[0]), 0);
  // It did turn: heading changed by more than a quarter turn.
  EXPECT_LT(Car(1).pPhysObj->vYAxis.vy, 0.7f);
}
}  // namespace

namespace {
// The draft from the scratch copies: cars held still at given places and lap
// fractions, at 200 mph by their summaries, evaluated by DraftUpdate alone.
class DraftTest : public CarDynTest {
 protected:
  void SetUp() override {
    CarDynTest::SetUp();
    run = std::make_unique<cardyn::Run>();
    Start(run.get(), 1, 3, 1, 0.0f, 0.0f);
    lapFt = PtkGetTrackLength();
  }
  // Car i at (x, y) facing +y, at lap fraction `lap`.
  void Place(int i, f32 x, f32 y, f32 lap) {
    PhysObj_t* b = run->field.car[i].pPhysObj;
    const Vec3_t pos{x, y, 0.0f};
    const Orient3_t angles{0, 0, 0};
    PhysSetPositionAndOrientation(b, &pos, &angles);
    RMOSetLapPctComplete(i, lap);
    run->field.phys[i].fSpeed = 200.0f * 1.4666667f;
  }
  void Evaluate(int updates) {
    for (int k = 0; k < updates; ++k) DraftUpdate();
  }
  const CarPhysics_t& Phys(int i) const { return run->field.phys[i]; }
  std::unique_ptr<cardyn::Run> run;
  f32 lapFt = 0.0f;
};

TEST_F(DraftTest, CurveAndSideBySideValues) {
  EXPECT_FLOAT_EQ(_DraftCurve(0.0f), 0.0f);
  EXPECT_NEAR(_DraftCurve(1.0f / 3.0f), 0.46666667f, 1e-6f);
  EXPECT_FLOAT_EQ(_DraftCurve(1.0f), 1.0f);
  EXPECT_FLOAT_EQ(_DraftCurve(5.0f), 1.0f);
  f32 s = 0.0f;
  _DraftSideBySideCheck(5.0f, 10.0f, &s);
  EXPECT_EQ(s, 1.0f);
  s = 0.2f;
  _DraftSideBySideCheck(0.0f, 6.0f, &s);  // not beyond 6 ft: unchanged
  EXPECT_EQ(s, 0.2f);
  _DraftSideBySideCheck(20.0f, 16.0f, &s);  // (48 + 20) / 4 - 10 = 7: v = 1
  EXPECT_EQ(s, 0.2f);
}

// Two cars 30 ft apart: the follower's pull is 0 (full draft), the leader's
// push 0.545; 20 ft or closer, the push is 0.3. Strengths move 0.04 per
// evaluation (one tick in four) to 1 - push or pull.
TEST_F(DraftTest, ThirtyAndTwentyFootPairs) {
  struct Case {
    f32 gap;
    f32 leaderStrength;
  } cases[] = {{30.0f, 1.0f - 0.545f}, {20.0f, 0.7f}, {12.0f, 0.7f}};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) run->field.phys[i].fDraftStrength = 0.0f;
    Place(1, 0.0f, 1000.0f, 0.5f);
    Place(2, 0.0f, 1000.0f - c.gap, 0.5f - c.gap / lapFt);
    Place(0, 500.0f, -3000.0f, 0.1f);  // far away
    Evaluate(4 * 30);
    EXPECT_NEAR(Phys(2).fDraftStrength, 1.0f, 1e-5f) << c.gap;
    EXPECT_EQ(Phys(2).uDraftLeader, 1) << c.gap;
    EXPECT_NEAR(Phys(1).fDraftStrength, c.leaderStrength, 2e-3f) << c.gap;
    EXPECT_EQ(Phys(1).uDraftLeader, 255) << c.gap;
    // The lone car has nothing ahead or behind: its strength goes to 0.
    EXPECT_NEAR(Phys(0).fDraftStrength, 0.0f, 1e-6f);
    EXPECT_NEAR(Phys(1).fDraftPushShare, 1.0f - 0.0f, 0.01f);
  }
}

// A car with another 5 ft ahead and 10 ft aside is side by side (s = 1) with
// nothing to draft: its target is -0.2, reached in steps of 0.04.
TEST_F(DraftTest, SideBySideWithNothingToDraftFallsToMinusTwoTenths) {
  Place(1, 0.0f, 1000.0f, 0.5f);
  Place(2, 10.0f, 1005.0f, 0.5f + 5.0f / lapFt);
  Place(0, 500.0f, -3000.0f, 0.1f);
  run->field.phys[1].fDraftStrength = 0.0f;
  Evaluate(4);
  EXPECT_NEAR(Phys(1).fDraftStrength, -0.04f, 1e-6f);
  Evaluate(4 * 10);
  EXPECT_NEAR(Phys(1).fDraftStrength, -0.2f, 1e-6f);
}

// Cars just past the start line draft cars just before it.
TEST_F(DraftTest, TheDraftWrapsAcrossTheStartLine) {
  Place(0, 0.0f, 1000.0f, 10.0f / lapFt);           // leader, just past the line
  Place(1, 0.0f, 970.0f, 1.0f - 20.0f / lapFt);     // follower, just before it
  Place(2, 500.0f, -3000.0f, 0.5f);
  Evaluate(4 * 30);
  EXPECT_NEAR(Phys(1).fDraftStrength, 1.0f, 1e-5f);
  EXPECT_EQ(Phys(1).uDraftLeader, 0);
  EXPECT_NEAR(Phys(0).fDraftStrength, 1.0f - 0.545f, 2e-3f);
}

// A computer car drafting a player's car right behind gives it a loose rear
// (count 5 at the strongest pull); the count is reset every 16 updates.
TEST_F(DraftTest, LooseCountOfAPlayerDraftedCloselyAndItsReset) {
  Place(0, 0.0f, 1000.0f, 0.5f);  // the player's car
  Place(1, 0.0f, 970.0f, 0.5f - 30.0f / lapFt);
  Place(2, 500.0f, -3000.0f, 0.1f);
  bool seen = false;
  for (int k = 0; k < 32; ++k) {
    DraftUpdate();
    if (_Draft_iIntermittency == 15) {
      EXPECT_EQ(Phys(0).uDraftLooseCount, 0) << k;  // reset, and car 1 is not on its turn
    }
    seen |= Phys(0).uDraftLooseCount == 5;
  }
  EXPECT_TRUE(seen);
  // Without renewal the count is gone at the next reset.
  Place(1, 300.0f, -2000.0f, 0.2f);
  for (int k = 0; k < 16; ++k) DraftUpdate();
  EXPECT_EQ(Phys(0).uDraftLooseCount, 0);
}

// With one car or none above the draft speed nothing is written but the
// decays and resets.
TEST_F(DraftTest, OneFastCarIsLeftAsItIs) {
  Place(0, 0.0f, 1000.0f, 0.5f);
  Place(1, 0.0f, 970.0f, 0.5f - 30.0f / lapFt);
  Place(2, 500.0f, -3000.0f, 0.1f);
  run->field.phys[1].fSpeed = 50.0f;
  run->field.phys[2].fSpeed = 50.0f;
  run->field.phys[0].fDraftStrength = 0.5f;
  run->field.phys[0].fDraftPushShare = 0.25f;
  Evaluate(16);
  EXPECT_EQ(Phys(0).fDraftStrength, 0.5f);
  EXPECT_EQ(Phys(0).fDraftPushShare, 0.25f);
  EXPECT_EQ(Phys(1).fDraftStrength, 0.0f);  // slow: decays, not below 0
}
}  // namespace

namespace {
// A car running within one car length behind another gains on a lone car
// driven the same way.
TEST_F(CarDynTest, ATrailingCarInTheDraftGainsOverALoneCar) {
  f32 gained[2] = {};
  for (int pair = 0; pair < 2; ++pair) {
    auto run = std::make_unique<cardyn::Run>();
    const s32 n = pair ? 2 : 1;
    // Single file on fast line 0, 28 ft between centres (under a car length of gap).
    std::string error;
    ASSERT_TRUE(run->Start(1, n, 0, 400.0f, 0.0f, &error, 1, 28.0f)) << error;
    const s32 trailer = n - 1;
    // Both (or the one) at 180 mph on the front straight, flat out.
    for (s32 i = 0; i < n; ++i) {
      run->field.body[i].vMomentum = {0, 0, 0, 0};
      CarPhysPutOnGroundAndSetPhysData(&run->field.car[i], 180.0f * 1.4666667f);
      run->field.phys[i].cGear = 4;
    }
    run->speedScale = 10.0f;
    const f32 v0 = run->field.phys[trailer].fSpeed;
    for (int tick = 0; tick < 240; ++tick) run->Step();
    gained[pair] = run->field.phys[trailer].fSpeed - v0;
    if (pair) {
      EXPECT_GT(run->field.phys[trailer].fDraftStrength, 0.9f);
    }
  }
  EXPECT_GT(gained[1], gained[0] + 1.0f) << "lone " << gained[0] << " drafting " << gained[1];
}

// The same start gives the same physics records, tick for tick: the hash of
// every physics record after 1,800 ticks of the test driver, 4 and 43 cars.
// The committed values hold in both the optimised and the sanitizer builds.
TEST_F(CarDynTest, DeterminismHashOfFourAndFortyThreeCars) {
  struct Case {
    s32 cars;
    u64 hash;
  } cases[] = {{4, 0x1fe5b93b9a0bcca6ull}, {43, 0x9ece5f232ed378e2ull}};
  for (const Case& c : cases) {
    auto run = std::make_unique<cardyn::Run>();
    Start(run.get(), 0, c.cars, 1, 0.0f, 0.0f);
    for (int tick = 0; tick < 1800; ++tick) run->Step();
    const u64 h = cardyn::HashPhysics(run->field, c.cars);
    printf("%d cars: hash 0x%016llx\n", c.cars, static_cast<unsigned long long>(h));
    EXPECT_EQ(h, c.hash) << c.cars;
  }
}
}  // namespace

namespace {
// ---- tire model ----------------------------------------------------------------------------
TEST(CarTireTable, LookupsClampBothEnds) {
  struct Case {
    f32 x;
    f32 want;
  } force[] = {{0.0f, 0.0f},   {0.25f, 0.19f}, {0.5f, 0.38f},       {4.5f, 0.98f},
               {9.0f, 0.85f},  {9.5f, 0.85f},  {1e6f, 0.85f},       {-1.0f, 0.0f},
               {-1e30f, 0.0f}, {NAN, 0.0f},    {INFINITY, 0.85f}};
  for (const Case& c : force)
    EXPECT_NEAR(_CarPhysTableLookup(c.x, _CarPhys_fNormalizedResultantForceTable, 9.0f, 0.5f), c.want, 1e-5f) << c.x;
  EXPECT_NEAR(_CarPhysTableLookup(0.05f, _CarPhys_fTireLoadSensitivityTable, 0.9f, 0.05f), 1.159f, 1e-5f);
  EXPECT_NEAR(_CarPhysTableLookup(-0.2f, _CarPhys_fTireLoadSensitivityTable, 0.9f, 0.05f), 1.165f, 1e-5f);
  EXPECT_NEAR(_CarPhysTableLookup(5.0f, _CarPhys_fTireLoadSensitivityTable, 0.9f, 0.05f), 0.612f, 1e-4f);
}

class TireTest : public FlatTest {
 protected:
  // One call of the single-tire model on tire i of car 0 (the player's car)
  // with the body moving at (lateral, forward) ft per tick and the wheel at w rad/s.
  void Tire(int i, f32 lateral, f32 forward, f32 w, f32 throttle = 0.0f, f32 brake = 0.0f, u8 flat = 0) {
    Car_t& c = Car(0);
    PhysObj_t* b = c.pPhysObj;
    b->vVelocity = {lateral, forward, 0.0f, 0.0f};
    b->vAngVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    b->vForce = b->vTorque = {0.0f, 0.0f, 0.0f, 0.0f};
    CarPhysics_t& S = *c.pPhysics;
    S.fSpeedMag = std::sqrt(lateral * lateral + forward * forward);
    S.fSpeed = forward * 60.0f;
    S.fThrottle = throttle;
    S.fBrake = brake;
    S.fSteering = 0.0f;
    CarTire_t& t = c.pTires[i];
    t.fWheelSpeed = w;
    t.fLongForce = t.fLatForce = 0.0f;
    _CarPhysUpdateTirePositions(c.pTires, b);
    _CarPhysUpdateTire(&c, &b->vYAxis, &t, 1.0f, flat, i < 2);
  }
};

// A golden grid of one front tire at its static load: sideways speed,
// forward speed and wheel speed against the stored forces.
TEST_F(TireTest, SingleTireForceGrid) {
  struct Case {
    f32 lateral, forward, wheel;
    f32 lon, lat;
  } grid[] = {
      // Rolling freely: the 1e-6 in the contact speed leaves a hair of slip angle.
      {0.0f, 1.0f, 51.428f, 5.932653e-05f, 0.01171543f},
      {0.05f, 1.0f, 51.428f, 4.82414e-05f, -0.3113766f},  // small slip angle
      {0.2f, 1.0f, 51.428f, 2.726883e-05f, -0.3119371f},  // larger slip angle
      {0.0f, 1.0f, 60.0f, 0.332501f, 0.01103725f},         // driving slip
      {0.0f, 1.0f, 40.0f, -0.3363872f, 0.01081722f},       // braking slip
      {0.1f, 2.0f, 80.0f, -0.31273f, -0.2670819f},         // combined
      {1.0f, 0.5f, 0.0f, -0.1278801f, -0.2821133f},        // sliding sideways, locked
  };
  for (const Case& c : grid) {
    Tire(0, c.lateral, c.forward, c.wheel, 0.5f);
    const CarTire_t& t = Car(0).pTires[0];
    EXPECT_FLOAT_EQ(t.fLongForce, c.lon) << c.lateral << " " << c.forward << " " << c.wheel;
    EXPECT_FLOAT_EQ(t.fLatForce, c.lat) << c.lateral << " " << c.forward << " " << c.wheel;
    EXPECT_FALSE(std::isnan(t.fLongForce) || std::isnan(t.fLatForce));
  }
}

TEST_F(TireTest, ZeroLoadGivesNoForceAndClearsTheSkid) {
  CarTire_t& t = Car(0).pTires[1];
  t.fLoad = 0.0f;
  t.fSkidIntensity = 5.0f;
  t.fSkidLevel = 0.3f;
  Tire(1, 0.5f, 1.0f, 10.0f, 1.0f);
  EXPECT_EQ(t.fLongForce, 0.0f);
  EXPECT_EQ(t.fLatForce, 0.0f);
  EXPECT_EQ(t.fSkidIntensity, 0.0f);
  EXPECT_EQ(t.fSkidLevel, 0.0f);
  EXPECT_EQ(Car(0).pPhysObj->vForce.vx, 0.0f);
}

// A flat tire drags with 0.2 x its contact velocity.
TEST_F(TireTest, AFlatTireDragsWithItsContactVelocity) {
  Car(0).pTires[2].fLoad = 0.0001f;  // next to no grip: the drag dominates
  Tire(2, 0.0f, 1.0f, 51.428f, 0.0f, 0.0f, 1);
  EXPECT_NEAR(Car(0).pPhysObj->vForce.vy, -0.2f, 1e-3f);
}

// A surface byte outside the defined surfaces reads as paved, not past the table.
TEST_F(TireTest, UnknownSurfaceBytesReadAsPaved) {
  Tire(0, 0.1f, 1.0f, 51.428f);
  const f32 paved = Car(0).pTires[0].fLatForce;
  for (u32 s : {7u, 200u, 0xFFFFFFFFu}) {
    Car(0).pTires[0].uSurface = s;
    Tire(0, 0.1f, 1.0f, 51.428f);
    EXPECT_EQ(Car(0).pTires[0].fLatForce, paved) << s;
  }
}

// Stability control on a stock car: a slide over the limits starts 5 ticks of mode 1.
TEST_F(TireTest, StabilityControlStartsOnASlide) {
  CarPhysics_t& S = *Car(0).pPhysics;
  _CarPhysUpdateStabilityControl(&Car(0), &Car(0).pTires[2], 0.1f, 0.0f);
  EXPECT_EQ(S.uSlideTicks, 0);
  _CarPhysUpdateStabilityControl(&Car(0), &Car(0).pTires[2], 0.31f, 0.0f);
  EXPECT_EQ(S.uSlideTicks, 5);
  EXPECT_EQ(S.uSlideMode, 1);
}

// ---- controls ---------------------------------------------------------------------------------
TEST_F(FlatTest, HoldingTheBrakeBoostsItToThreeAndAHalf) {
  CarPhysics_t& S = *Car(0).pPhysics;
  SetUserControls(&Car(0), 1, 0.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(S.fBrake, 1.0f);
  for (int i = 0; i < 10; ++i) SetUserControls(&Car(0), 1, 0.0f, 1.0f, 0.0f);
  EXPECT_NEAR(S.fBrake, 1.3f, 1e-5f);
  for (int i = 0; i < 200; ++i) SetUserControls(&Car(0), 1, 0.0f, 0.96f, 0.0f);
  EXPECT_FLOAT_EQ(S.fBrake, 3.5f);
  SetUserControls(&Car(0), 1, 0.0f, 0.5f, 0.0f);
  EXPECT_FLOAT_EQ(S.fBrake, 0.5f);
}

// ---- axle model ---------------------------------------------------------------------------------
// After a contact (slide mode 2) a computer car counts down 10 ticks; with
// no torque (a dry tank) it gets no drive and rolling resistance slows it.
TEST_F(FlatTest, AxleModelSlideCountdownAndNeutral) {
  CarPhysics_t& S = *Car(1).pPhysics;
  cardyn::PutOnFlatGround(&run->field, 1, 100.0f, 0.0f, 60.0f);
  S.uSlideMode = 2;
  S.uSlideTicks = 10;
  Car(1).pDamage->fFuelUsed = 1.0f;
  const f32 v0 = S.fSpeed;
  for (int tick = 0; tick < 10; ++tick) {
    Controls(1, 1.0f, 0.0f, 0.0f);
    UpdateCars(1);
  }
  EXPECT_EQ(S.uSlideTicks, 0);
  EXPECT_LT(S.fSpeed, v0);
}

// Sideways force of the axle model on a car sliding sideways on the flat,
// both axles past their grip: each axle gives its whole grip, so the force
// follows the grip factors alone (contact slide, pit lines, the grip stage).
TEST_F(FlatTest, AxleGripFactorsOfContactSlidesPitLinesAndTheGripStage) {
  carphys::SurfaceTableT surfaces{};
  for (int k = 0; k < 8; ++k) surfaces.grip[k] = 1.0f;
  // Lateral force on car i sliding at vLat ft per tick.
  auto lateral = [&](int i, f32 vLat, u8 slideMode, u8 slideTicks, s32 lineType, bool gripStage) {
    Car_t& c = Car(i);
    PhysObj_t* b = c.pPhysObj;
    CarPhysics_t* S = c.pPhysics;
    S->fThrottle = S->fBrake = S->fSteering = 0.0f;
    S->fSpeed = 0.0f;
    S->uTractionLoss = S->uDraftLooseCount = 0;
    S->uSlideMode = slideMode;
    S->uSlideTicks = slideTicks;
    c.ai.pCurLine->loc.line.type = decltype(c.ai.pCurLine->loc.line.type)(lineType);
    b->vVelocity = {b->vXAxis.vx * vLat, b->vXAxis.vy * vLat, b->vXAxis.vz * vLat, 0.0f};
    b->vAngVelocity = b->vForce = b->vTorque = {0.0f, 0.0f, 0.0f, 0.0f};
    _CarPhysUpdateAITires(i, S, c.pDamage, c.pTires, b, surfaces, gripStage);
    return b->vForce.vx * b->vXAxis.vx + b->vForce.vy * b->vXAxis.vy;
  };
  const f32 base = lateral(1, 0.5f, 0, 0, 1, false);
  ASSERT_LT(base, 0.0f);  // against the slide
  // Both axles saturated: a faster slide below the threshold gives the same force.
  EXPECT_NEAR(lateral(1, 1.0f, 0, 0, 1, false), base, std::fabs(base) * 1e-5f);
  struct Case {
    const char* what;
    int car;
    f32 vLat;
    u8 slideMode, slideTicks;
    s32 lineType;
    bool gripStage;
    f32 ratio;
  } cases[] = {
      {"contact slide of a computer car: 40 % grip", 1, 0.5f, 2, 5, 1, false, 0.4f},
      {"contact slide with its ticks run out", 1, 0.5f, 2, 0, 1, false, 1.0f},
      {"sliding faster than 1.1 ft per tick", 1, 1.2f, 0, 0, 1, false, 0.4f},
      {"a player's car keeps its grip in a contact slide", 0, 0.5f, 2, 5, 1, false, 1.0f},
      {"pit entry line: 25 % more grip", 1, 0.5f, 0, 0, 3, false, 1.25f},
      {"pit exit line: 25 % more grip", 1, 0.5f, 0, 0, 6, false, 1.25f},
      {"bypass line: no bonus", 1, 0.5f, 0, 0, 11, false, 1.0f},
      {"the grip stage: 20 % more", 1, 0.5f, 0, 0, 1, true, 1.2f},
      {"contact slide on a pit line", 1, 0.5f, 2, 5, 4, false, 0.5f},
  };
  const f32 player = lateral(0, 0.5f, 0, 0, 1, false);
  for (const Case& c : cases) {
    const f32 ref = c.car == 0 ? player : base;
    EXPECT_NEAR(lateral(c.car, c.vLat, c.slideMode, c.slideTicks, c.lineType, c.gripStage) / ref, c.ratio, 1e-4f)
        << c.what;
  }
  EXPECT_EQ(Car(1).pPhysics->uSlideTicks, 4);  // the last contact-slide case counted one tick down
}

// ---- engine and drivetrain ---------------------------------------------------------------------
TEST_F(FlatTest, EngineTorqueEdges) {
  Car_t& c = Car(1);
  CarPhysics_t& S = *c.pPhysics;
  const VehiclePhysicsParameters_t& P = _VePhyPar[0];
  S.fThrottle = 1.0f;
  S.fRpm = 9998.0f;
  const f32 friction = (7998.0f * 0.000125f) * (7998.0f * 0.000125f) * P.fEngineFriction;
  RMOSetCarState(1, 3);
  EXPECT_FLOAT_EQ(_CarPhysComputeEngineTorque(&c), -friction);
  S.fRpm = 6000.0f;
  c.pDamage->fEngine = 0.01f;  // blown
  RMOSetCarState(1, 2);
  EXPECT_EQ(_CarPhysComputeEngineTorque(&c), 0.0f);
  for (s32 st : {5, 12}) {
    RMOSetCarState(1, st);
    EXPECT_GT(_CarPhysComputeEngineTorque(&c), 0.0f) << st;
  }
  c.pDamage->fEngine = 1.0f;
  c.pDamage->fFuelUsed = 1.0f;  // dry
  RMOSetCarState(1, 2);
  EXPECT_EQ(_CarPhysComputeEngineTorque(&c), 0.0f);
}

TEST_F(FlatTest, ABentWheelLocksAndAStandingBurnoutLeavesTheRearUnbraked) {
  Car_t& c = Car(0);
  CarTire_t& t = c.pTires[0];
  t.fWheelSpeed = 50.0f;
  t.iWobble = s32(11.0f * 46603.379f) + 1;
  _CarPhysUpdateWheelSpeed(&c, &t, 0.0f, 0.0f, 0.05f);
  EXPECT_EQ(t.fWheelSpeed, 0.0f);
  t.iWobble = 0;
  CarPhysics_t& S = *c.pPhysics;
  // Rear wheel speed after one tick from rest, flat out, braked or not.
  auto rear = [&](s32 gear, f32 brake) {
    for (int k = 0; k < 4; ++k) c.pTires[k].fWheelSpeed = c.pTires[k].fLongForce = 0.0f;
    S.cGear = s8(gear);
    S.fThrottle = 1.0f;
    S.fBrake = brake;
    S.fRpm = 5000.0f;
    S.fDiffSplit = 0.5f;
    _CarPhysUpdateDriveTrainPlayer(&c);
    EXPECT_EQ(c.pTires[0].fWheelSpeed, 0.0f);
    return c.pTires[2].fWheelSpeed;
  };
  EXPECT_GT(rear(1, 0.0f), 0.0f);
  EXPECT_EQ(rear(1, 1.0f), rear(1, 0.0f));
  EXPECT_LT(rear(2, 1.0f), rear(2, 0.0f));
}

// A player's shift from first sits 10 transmission updates in neutral, a
// computer car's 4.
TEST_F(FlatTest, ShiftTimesOfPlayersAndComputerCars) {
  for (int i : {0, 1}) {
    Car_t& c = Car(i);
    CarPhysics_t& S = *c.pPhysics;
    S.cGear = 1;
    S.cShiftCountdown = 0;
    S.uShiftLockout = 0;
    S.fRpm = 8500.0f;
    S.fSpeed = (f32(c.pSetup->auUpshift[0]) + 1.0f) * 1.4666667f;
    _CarPhysUpdateTrannyGear(&c);
    ASSERT_EQ(S.cGear, 0) << i;
    int updates = 0;
    while (S.cGear == 0 && updates < 50) {
      _CarPhysUpdateTrannyGear(&c);
      ++updates;
    }
    EXPECT_EQ(updates, i == 0 ? 10 : 4) << i;
    EXPECT_EQ(S.cGear, 2) << i;
    EXPECT_EQ(c.pInput->iGear & 0xFF, 2) << i;
  }
}

// Held over 94 % of its limit, an engine loses health in three steps: 0.9
// after 151 updates, 0.81 after 251 more, then blown after 276 more (the
// damage record keeps a blown engine at 0.1 for a computer car, 0.01 for a
// player's).
TEST_F(FlatTest, OverRevvingDamagesTheEngineInThreeSteps) {
  Car_t& c = Car(1);
  CarPhysics_t& S = *c.pPhysics;
  const f32 blown = CarIsHuman(&c) ? 0.01f : 0.1f;
  struct Step {
    f32 level;
    int updates;
  } steps[] = {{0.9f, 151}, {0.81f, 251}, {blown, 276}};
  for (const Step& s : steps) {
    int updates = 0;
    const f32 before = c.pDamage->fEngine;
    for (;;) {
      S.fRpm = 9600.0f;
      S.uCoastCounter = 0;
      _CarPhysUpdateEngineDamage(&c);
      ++updates;
      if (c.pDamage->fEngine != before || updates > 1000) break;
    }
    EXPECT_EQ(updates, s.updates) << s.level;
    EXPECT_FLOAT_EQ(c.pDamage->fEngine, s.level);
  }
}

// The engine strain reads the torque curve inside its 100 entries at any rpm.
TEST_F(FlatTest, EngineStrainAtTheRevLimitReadsTheLastCurveEntry) {
  Car_t& c = Car(1);
  CarPhysics_t& S = *c.pPhysics;
  S.fThrottle = 1.0f;
  S.cGear = 3;
  S.fRpm = 9900.0f;
  const f32 at9900 = GetEngineStrain(&c);
  S.fRpm = 10000.0f;
  const f32 at10000 = GetEngineStrain(&c);
  EXPECT_GE(at10000, 0.0f);
  EXPECT_LE(at10000, 1.0f);
  // Only the base term (rpm above 2000) grows; the curve term is entry 99 for both.
  EXPECT_NEAR(at10000 - at9900, 0.0f, 0.01f);
  S.fRpm = 2000.0f;
  EXPECT_EQ(GetEngineStrain(&c), 0.0f);
}

TEST_F(FlatTest, FuelUseNeedsWearAndStopsShortOfEmptyOutsideRacing) {
  Car_t& c = Car(1);
  c.pPhysics->fRpm = 8000.0f;
  c.pPhysics->fThrottle = 1.0f;
  _CarPhysToggleWear(0);
  _CarPhysUpdateFuel(&c);
  EXPECT_EQ(c.pDamage->fFuelUsed, 0.0f);
  _CarPhysToggleWear(1);
  _gmData.fuelRate = 1000.0f;
  RMOSetCarState(1, 5);  // pit driving: never runs dry
  for (int k = 0; k < 100; ++k) _CarPhysUpdateFuel(&c);
  EXPECT_FLOAT_EQ(c.pDamage->fFuelUsed, 0.996f);
  RMOSetCarState(1, 2);
  for (int k = 0; k < 100; ++k) _CarPhysUpdateFuel(&c);
  EXPECT_EQ(c.pDamage->fFuelUsed, 1.0f);
  _CarPhysToggleWear(0);
}

// ---- aero, speed compensation, momentum -------------------------------------------------------------
TEST_F(FlatTest, AeroAtRestAndWithTheDraft) {
  Car_t& c = Car(1);
  CarPhysics_t& S = *c.pPhysics;
  const CarSetup_t& s = *c.pSetup;
  _CarPhys_iIdx15Hz = 2;  // car 1 recomputes
  c.pPhysObj->vMomentum = {0, 0, 0, 0};
  S.fAeroBalance = 0.2f;
  _CarPhysUpdateAero(2, 2, 0.0f, -1);
  EXPECT_EQ(S.afAeroForce[0], 0.0f);
  EXPECT_EQ(S.afAeroForce[1], 0.0f);
  EXPECT_EQ(S.fAeroBalance, 0.5f);

  cardyn::PutOnFlatGround(&run->field, 1, 100.0f, 0.0f, 200.0f);
  auto drag = [&](f32 strength, f32 push) {
    S.fDraftStrength = strength;
    S.fDraftPushShare = push;
    _CarPhysUpdateAero(2, 2, 0.0f, -1);
    return -S.afAeroForce[1];  // moving along +y
  };
  const f32 d0 = drag(0.0f, 0.0f);
  const f32 balance0 = S.fAeroBalance;
  EXPECT_NEAR(balance0, (0.5f * s.fBodyAero + s.fRearAero) / (s.fFrontAero + s.fBodyAero + s.fRearAero), 1e-5f);
  EXPECT_NEAR(drag(-0.2f, 0.0f) / d0, 1.07f, 1e-4f);
  EXPECT_NEAR(S.fAeroBalance,
              (0.5f * s.fBodyAero + s.fRearAero) / (s.fFrontAero * 1.16f + s.fBodyAero + s.fRearAero), 1e-5f);
  drag(1.0f, 0.0f);
  EXPECT_NEAR(S.fAeroBalance,
              (0.5f * s.fBodyAero + s.fRearAero) / (s.fFrontAero * 0.2f + s.fBodyAero + s.fRearAero), 1e-5f);
  // Damage setting 0: panel damage does not matter.
  _gmData.damage = 0;
  c.pDamage->uTotal = c.pDamage->uArea1 = c.pDamage->uArea2 = 500;
  EXPECT_EQ(drag(0.0f, 0.0f), d0);
  c.pDamage->uTotal = c.pDamage->uArea1 = c.pDamage->uArea2 = 0;
}

TEST_F(FlatTest, SpeedCompensationCases) {
  Car_t& human = Car(0);
  SetRaceType(3);
  RMOSetRacePosition(0, 5);
  RMOSetAmtRaceCompleted(0, 0.0f);
  AI_Globals.pLeadPlayerCar = &Car(1);  // the reference car
  human.pPhysics->fSpeed = 100.0f;
  Car(1).pPhysics->fSpeed = 100.0f;
  _gmData.speedCompensation = 1;
  _gmData.numPlayers = 2;
  // The track model is gone on the flat: a long gap in laps of 0 ft is no gap,
  // so take the gap from a sample track.
  std::string error;
  trackgen::Track info;
  ASSERT_TRUE(cardyn::LoadSampleTrack(0, &info, &error)) << error;
  struct Case {
    s32 players, raceType, refPosition;
    f32 refFraction;
    f32 want;
  } cases[] = {
      {2, 3, 0, 0.5f, 0.32f},   // trailing far, not closing: cut
      {1, 3, 0, 0.5f, 1.0f},    // single player
      {2, 1, 0, 0.5f, 1.0f},    // qualifying
      {2, 3, -1, 0.5f, 1.0f},   // no reference
      {2, 3, 6, 0.5f, 1.0f},    // ahead of the reference
      {2, 3, 0, 0.01f, 1.0f},   // within 165 ft
  };
  for (const Case& c : cases) {
    _gmData.numPlayers = s8(c.players);
    SetRaceType(c.raceType);
    human.pPhysics->uSpeedCompensated = 0;
    EXPECT_FLOAT_EQ(UpdateSpeedComp(&human, c.refFraction, c.refPosition, 1.0f), c.want) << c.players << " " << c.raceType;
    EXPECT_EQ(human.pPhysics->uSpeedCompensated, c.want < 1.0f ? 1 : 0);
  }
  // A computer car never.
  EXPECT_FLOAT_EQ(UpdateSpeedComp(&Car(1), 0.5f, 0, 1.0f), 1.0f);
  // Closing within 15 s anyway.
  SetRaceType(3);
  _gmData.numPlayers = 2;
  human.pPhysics->fSpeed = 100.0f + PtkGetTrackLength() * 0.5f / 15.0f + 1.0f;
  EXPECT_FLOAT_EQ(UpdateSpeedComp(&human, 0.5f, 0, 1.0f), 1.0f);
  AI_Globals.pLeadPlayerCar = nullptr;
  AbsentClearAnswers();
}

TEST_F(FlatTest, MomentumChangesReachTheTargetAndNeverWrap) {
  Car_t& c = Car(1);
  cardyn::PutOnFlatGround(&run->field, 1, 100.0f, 0.0f, 150.0f);
  auto speed = [&] {
    ComputeAuxVariables_Generic(c.pPhysObj);
    _CarPhysUpdatePhysicsData(c.pPhysics, c.pPhysObj);
    return c.pPhysics->fSpeedMag;
  };
  CarModifyMomentum(&c, 60.0f, 10);
  EXPECT_EQ(c.pModMom->uRemainingTicks, 10u);
  EXPECT_NEAR(c.pModMom->fTargetSpeed, 60.0f * 0.024450002f, 1e-7f);
  _CarModifyMomentumUpdate(2, 2, 5);
  const f32 half = speed();
  EXPECT_LT(half, 150.0f / 60.0f);
  EXPECT_GT(half, 60.0f * 0.02445f);
  // More ticks than remain end the change at the target instead of wrapping.
  _CarModifyMomentumUpdate(2, 2, 7);
  EXPECT_EQ(c.pModMom->uRemainingTicks, 0u);
  EXPECT_NEAR(speed(), 60.0f * 0.024450002f, 1e-5f);
  // An almost stopped car is stopped.
  c.pPhysObj->vMomentum = {0.0f, 0.00005f, 0.0f, 0.0f};
  speed();
  CarModifyMomentum(&c, 60.0f, 10);
  _CarModifyMomentumUpdate(2, 2, 1);
  EXPECT_EQ(speed(), 0.0f);
  // Zero ticks: the curve is read at its end knot, not past it.
  cardyn::PutOnFlatGround(&run->field, 1, 100.0f, 0.0f, 150.0f);
  speed();
  CarModifyMomentum(&c, 60.0f, 10);
  _CarModifyMomentumUpdate(2, 2, 0);
  EXPECT_NEAR(speed(), 150.0f / 60.0f, 1e-4f);
}

// ---- faults mended ------------------------------------------------------------------------------------
// A grip scale of 0 from the database gives no sideways force rather than infinity.
TEST_F(FlatTest, AZeroComputerGripScaleGivesFiniteForces) {
  const VehiclePhysicsParameters_t saved = _VePhyPar[0];
  _VePhyPar[0].fAIFrontGripScale = 0.0f;
  _VePhyPar[0].fAIRearGripScale = 0.0f;
  Car(1).pPhysics->uTractionLoss = 0;
  Car(1).pPhysics->uDraftLooseCount = 2;  // gives the rear a grip of its own
  cardyn::PutOnFlatGround(&run->field, 1, 100.0f, 0.0f, 100.0f);
  for (int tick = 0; tick < 30; ++tick) {
    Controls(1, 0.5f, 0.0f, 0.3f);
    UpdateCars(1);
  }
  _VePhyPar[0] = saved;
  const PhysObj_t* b = Car(1).pPhysObj;
  EXPECT_TRUE(std::isfinite(b->vMomentum.vx) && std::isfinite(b->vMomentum.vy) && std::isfinite(b->vPosition.vx));
}

// The rumble of a bent wheel: 63 + up to 191, held at 255 beyond 11 degrees.
TEST(CarWheels, RumbleStrengthIsHeldAtItsStrongest) {
  struct Case {
    f32 wobble, spin;
    u8 want;
  } cases[] = {{0.0f, 70.0f, 63}, {5.5f, 70.0f, 158}, {11.0f, 70.0f, 254}, {11.0f, 35.0f, 158},
               {12.0f, 70.0f, 255}, {30.0f, 70.0f, 255}, {11.0f, -70.0f, 254}};
  for (const Case& c : cases) EXPECT_EQ(CarWheelRumbleStrength(c.wobble, c.spin), c.want) << c.wobble << " " << c.spin;
}
}  // namespace
