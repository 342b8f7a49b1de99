// One computer car driven by the AI core on its physics: ten laps of each
// sample track on fast line 0, steered at the aim point and held to the
// line's recorded speeds by the AI output. It stays within 3 ft of the line,
// never touches a wall, and laps within 5 % of the recorded lap.
#include <cmath>
#include <memory>
#include <string>

#include "../world/cardyn_harness.h"
#include "../world/world_fixture.h"
#include "game/ai/aicore.h"

namespace {

class AIOnPhysics : public WorldTest {
 protected:
  void TearDown() override {
    AISpeedsUnloadBlob();
    cars = nullptr;
    DeInitRand();
    for (Car_t*& p : gPlayerCars) p = nullptr;
    PtkSetModel(nullptr);
    WorldTest::TearDown();
  }
};

// The speed the racing-speed selection would ask for on an open track: the
// recorded speed a short braking distance ahead.
f32 CommandedSpeed(const Car_t* car) {
  LineLocId_t ahead;
  f32 moved = 0.0f;
  LineTravel(&car->ai.pCurLine->loc, car->pPhysics->fSpeed * 0.25f, &ahead, &moved);
  return std::fmin(AILineGetOptimalSpeed(&car->ai.pCurLine->loc), AILineGetOptimalSpeed(&ahead));
}

TEST_F(AIOnPhysics, TenLapsOfEachSampleTrackOnTheFastLine) {
  for (int sample = 0; sample < 3; ++sample) {
    auto run = std::make_unique<cardyn::Run>();
    std::string error;
    ASSERT_TRUE(run->Start(sample, 1, 0, 300.0f, 100.0f, &error)) << error;
    ASSERT_TRUE(AISpeedsLoadBlob(run->track.speeds.data(), u32(run->track.speeds.size())));
    Car_t* car = &run->field.car[0];
    AICarData_t* d = AICarGetData(car);
    *d = AICarData_t{};
    d->uLateralShiftClass = 1;
    AIOutputResetMaxThrottle();
    RMOSetCarState(0, AI_STATE_RACE);
    const Vec4_t p0 = car->pPhysObj->vPosition;
    AILineCalcNearestPoint(0, 1, 0, car->ai.pCurLine, &p0);
    cardyn::Driver& watch = run->drivers[0];
    f32 worst = 0.0f;
    u32 wallTicks = 0;
    const u32 limit = u32(run->track.lapTimeSec * 60.0 * 14.0);
    while (watch.laps < 11 && run->tick < limit) {
      const Vec4_t p = car->pPhysObj->vPosition;
      AILineCalcNearestPoint(0, AI_LINE_NONE, 0, car->ai.pCurLine, &p);
      if (watch.laps >= 1) worst = std::fmax(worst, std::fabs(car->ai.pCurLine->fOffset));
      AICarCalcAimPoint(car);
      car->ai.fTargetSpeed = CommandedSpeed(car);
      AIOutput(car);
      UpdateCars(1);
      ++run->tick;
      cardyn::Observe(car, &watch, run->tick);
      if (car->pPhysObj->uContactFlags & 1) ++wallTicks;
    }
    ASSERT_GE(watch.laps, 11) << "sample " << sample;
    // Laps 1..10: the first crossing ends the flying start.
    const f32 lap = f32(watch.lastLapTicks) / 60.0f;
    EXPECT_LT(worst, 3.0f) << "sample " << sample;
    EXPECT_EQ(wallTicks, 0u) << "sample " << sample;
    EXPECT_NEAR(lap, f32(run->track.lapTimeSec), f32(run->track.lapTimeSec) * 0.05f) << "sample " << sample;
    AISpeedsUnloadBlob();
  }
}

}  // namespace
