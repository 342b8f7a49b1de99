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
