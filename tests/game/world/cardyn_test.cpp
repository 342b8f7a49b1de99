// Car dynamics: a car at rest on the ground, straight-line launches, steady
// circles, laps of the sample tracks by the test driver, drafting pairs, the
// numeric tables of the tire, axle, drivetrain, aero and draft models, the
// mended faults and the determinism hash.
#include <cmath>
#include <cstring>
#include <string>

#include "cardyn_harness.h"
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
      EXPECT_NEAR(lap, run->track.lapTimeSec, run->track.lapTimeSec * 0.05) << sample << " " << players;
      EXPECT_GT(d.minWallGap, 4.0f) << sample << " " << players;
      printf("sample %d players %d: lap %.2f s, recorded %.2f s, closest wall %.1f ft\n", sample, players, lap,
             run->track.lapTimeSec, f64(d.minWallGap));
    }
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
    Start(run.get(), 0, 2, 1, 200.0f, 0.0f);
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
