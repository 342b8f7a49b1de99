// Kinematic line motion: the physics state a speed gives (rpm, gears, wheel
// spin), the yaw rate, the displayed steering, the fake rev, parking at the
// end of a stall line, and laps of the sample track along its fast line.
#include <cmath>

#include "game/render/pitaction_local.h"
#include "ai_fixture.h"
#include "game/time/gametime.h"
#include "game/world/line.h"

namespace {

class AISpline : public AICoreTest {};

TEST_F(AISpline, SpeedGivesRpmGearAndWheelSpin) {
  struct Case {
    f32 speed;
    f32 drive;  // gear ratio x final drive
    s8 gear, nextGear;
    f32 rpm;
  };
  // The drive is 3 x 2 = 6. A speed of 250 would give about 12277 rpm and is held at 9999 with a
  // shift up; 20 would give about 982 and is raised to 2000, with a shift down from gear 3 but
  // none from 1 or 5.
  const Case cases[] = {
      {250.0f, 6.0f, 3, 4, 9999.0f},
      {20.0f, 6.0f, 3, 2, 2000.0f},
      {20.0f, 6.0f, 1, 1, 2000.0f},
      {100.0f, 6.0f, 2, 2, 100.0f * 6.0f * 720.0f * 0.011367885f},
      {20.0f, 6.0f, 5, 5, 2000.0f},
  };
  for (const Case& c : cases) {
    r->setup[1].fFinalDrive = 2.0f;
    r->setup[1].fReverseRatio = 3.0f;
    // Every ratio is the same, reverse included, so the expected drive holds whichever gear a case
    // starts or ends in.
    for (f32& g : r->setup[1].afGearRatios) g = 3.0f;
    r->phys[1].cGear = c.gear;
    cars[1].ai.fTargetSpeed = c.speed;
    AICarSetSpeed(&cars[1]);
    EXPECT_FLOAT_EQ(r->phys[1].fRpm, c.rpm) << c.speed;
    EXPECT_EQ(r->phys[1].cGear, c.nextGear) << c.speed;
    EXPECT_EQ(r->input[1].iGear, c.nextGear) << c.speed;
    // Wheel spin follows the limited rpm, not the road speed; 0.10472 is 2 pi / 60, from rpm to
    // radians a second.
    EXPECT_FLOAT_EQ(r->tires[1][2].fWheelSpeed, c.rpm / c.drive * 0.10472f) << c.speed;
    // Speed is in feet a second, while the magnitude and the velocity are in feet a tick, at 60
    // ticks a second.
    EXPECT_FLOAT_EQ(r->phys[1].fSpeedMag, c.speed / 60.0f);
    EXPECT_FLOAT_EQ(r->body[1].vVelocity.vy, c.speed / 60.0f);
  }
}

TEST_F(AISpline, NeutralLeavesTheWheelsUndriven) {
  r->phys[1].cGear = 0;
  cars[1].ai.fTargetSpeed = 50.0f;
  AICarSetSpeed(&cars[1]);
  // In gear 0 the rpm stays at the 2000 floor and the wheels get no spin, though the target speed
  // is 50.
  EXPECT_FLOAT_EQ(r->phys[1].fRpm, 2000.0f);
  EXPECT_FLOAT_EQ(r->tires[1][0].fWheelSpeed, 0.0f);
}

TEST_F(AISpline, YawRateWrapsTheShortWay) {
  // Angle units in a degree; 360 of them come to 16777080, just short of 2^24, and the tolerance
  // covers the rounding.
  const s32 deg = 46603;
  EXPECT_NEAR(_AngVelFromAngDiff(10 * deg, 0, 1.0f), 10.0f * 3.14159265f / 180.0f, 1e-4f);
  // The rate is the first angle less the second, over the time: -20 degrees in 2 s is -10 a
  // second. In the next case 350 - 10 = 340 wraps to -20.
  EXPECT_NEAR(_AngVelFromAngDiff(-10 * deg, 10 * deg, 2.0f), -10.0f * 3.14159265f / 180.0f, 1e-4f);
  EXPECT_NEAR(_AngVelFromAngDiff(350 * deg, 10 * deg, 1.0f), -20.0f * 3.14159265f / 180.0f, 1e-4f);
}

TEST_F(AISpline, TheFakeRevRisesHoldsAndStops) {
  struct Case {
    f32 elapsed, rpm;
  };
  const Case cases[] = {{0.4f, 5000.0f}, {1.0f, 8000.0f}, {1.8f, 8000.0f}, {2.05f, 5000.0f}};
  for (const Case& c : cases) {
    gameData.uTime = 100000;
    // The end time lies 2.3 s after the start, so this places the current time, 100 s, the wanted
    // number of seconds into the rev. 5000 rpm is met twice, once rising and once falling.
    cars[2].fFakeRevEndTime = 100.0f + 2.3f - c.elapsed;
    r->phys[2].fRpm = 0.0f;
    AICarSetFakeRPM(&cars[2]);
    EXPECT_NEAR(r->phys[2].fRpm, c.rpm, 2.0f) << c.elapsed;
  }
  // Cleared so that only the stop made by the next call is counted.
  _PitActionCalls = {};
  cars[2].fFakeRevEndTime = 99.0f;  // 3.3 s in
  AICarSetFakeRPM(&cars[2]);
  EXPECT_EQ(_PitActionCalls.StopRev, 1u);
}

TEST_F(AISpline, AKinematicCarFollowsALoopingLineAndDriftsBackOntoIt) {
  PlaceOnLine(5, 1, 0, 2, 0.0f, 3.0f);
  cars[5].ai.iMotionModel = 1;
  cars[5].ai.fTargetSpeed = 120.0f;
  r->phys[5].cGear = 3;
  const f32 start = PtkGetLengthFromStart(1, 0, 2, 0.0f);
  // 120 ft/s is 2 ft a tick, so 20 ticks cover 40 ft and, in a third of a second, take 1 ft off
  // the offset of 3.
  for (int tick = 0; tick < 20; ++tick) AICarDoSplineMotion(&cars[5], 1);
  const LineLocId_t& at = cars[5].ai.pCurLine->loc;
  EXPECT_NEAR(PtkGetLengthFromStart(1, 0, at.segment, at.t) - start, 40.0f, 0.5f);
  EXPECT_NEAR(cars[5].ai.pCurLine->fOffset, 2.0f, 0.05f);  // 3 ft/s back towards the line
  EXPECT_EQ(cars[5].ai.iMotionModel, 1);
  EXPECT_FLOAT_EQ(r->phys[5].fSpeed, 120.0f);
}

TEST_F(AISpline, AStandingKinematicCarStaysPut) {
  PlaceOnLine(5, 1, 0, 2, 0.5f);
  cars[5].ai.iMotionModel = 1;
  cars[5].ai.fTargetSpeed = 0.0f;
  // A copy, not a reference: a reference would follow any move and be compared with itself.
  const LineLocId_t before = cars[5].ai.pCurLine->loc;
  AICarDoSplineMotion(&cars[5], 1);
  EXPECT_EQ(cars[5].ai.pCurLine->loc.segment, before.segment);
  EXPECT_NEAR(cars[5].ai.pCurLine->loc.t, before.t, 1e-4f);
}

TEST_F(AISpline, AtTheEndOfItsStallLineAPittingCarParksAndOthersGoBackToPhysics) {
  const u32 stall = 7;
  const u32 segs = PtkGetNumLineSegs(9, stall);
  for (u8 pitting : {u8(1), u8(0)}) {
    // Placed afresh on each pass, because the pass before has moved the car and changed its speed
    // or motion model.
    PlaceOnLine(6, 9, stall, segs - 1, 0.99f);
    cars[6].ai.iMotionModel = 1;
    cars[6].ai.fTargetSpeed = 10.0f;
    AICarGetData(&cars[6])->bPitting = pitting;
    AICarDoSplineMotion(&cars[6], 1);
    if (pitting) {
      // The parked car is put on the line's last control point and stays kinematic at zero speed,
      // rather than being handed to physics.
      const Vec3_t* last = PtkGetLastCV(9, stall);
      EXPECT_EQ(cars[6].ai.iMotionModel, 1);
      EXPECT_FLOAT_EQ(cars[6].ai.fTargetSpeed, 0.0f);
      EXPECT_NEAR(r->body[6].vPosition.vx, last->vx, 0.01f);
      EXPECT_NEAR(r->body[6].vPosition.vy, last->vy, 0.01f);
    } else {
      EXPECT_EQ(cars[6].ai.iMotionModel, 0);
    }
  }
}

// Ten laps of the sample track along fast line 0 at its recorded speeds, in
// kinematic motion: the car stays on the line and the lap takes the time the
// recorded speeds give.
TEST_F(AISpline, TenKinematicLapsAtTheRecordedSpeeds) {
  std::vector<u8> speeds;
  trackgen::Track info;
  std::string error;
  ptrack_t model;
  // Only the speeds and the lap time in info are used from this build; the model itself is not
  // read again.
  ASSERT_TRUE(trackgen::BuildModel(trackgen::SampleTracks()[0], &model, &speeds, &info, &error)) << error;
  ASSERT_TRUE(AISpeedsLoadBlob(speeds.data(), u32(speeds.size())));
  PlaceOnLine(8, 1, 0, 0, 0.0f);
  cars[8].ai.iMotionModel = 1;
  r->phys[8].cGear = 1;
  const f32 length = PtkGetLength(1, 0);
  f32 travelled = 0.0f, maxOff = 0.0f;
  s32 ticks = 0;
  f32 prev = 0.0f;
  // The limit is 72000 ticks, 20 minutes of game time, so a car that stops moving fails the lap
  // check instead of hanging the test.
  while (travelled < 10.0f * length && ticks < 60 * 60 * 20) {
    const LineLocId_t& at = cars[8].ai.pCurLine->loc;
    // The target is read again before each step, as the recorded speed changes along the line.
    cars[8].ai.fTargetSpeed = AILineGetOptimalSpeed(&at);
    AICarDoSplineMotion(&cars[8], 1);
    const f32 now = PtkGetLengthFromStart(1, 0, at.segment, at.t);
    // A smaller distance than before means the car crossed the start: on a 5000 ft line, going
    // from 4999 to 1 adds 2 ft. A step backwards would therefore count as almost a whole lap.
    travelled += now >= prev ? now - prev : now + length - prev;
    prev = now;
    maxOff = std::fmax(maxOff, std::fabs(cars[8].ai.pCurLine->fOffset));
    ++ticks;
  }
  // Unloaded here, while the local speeds buffer it was loaded from still exists.
  AISpeedsUnloadBlob();
  EXPECT_LT(maxOff, 3.0f);
  const f32 lap = f32(ticks) / 60.0f / 10.0f;
  EXPECT_NEAR(lap, f32(info.lapTimeSec), f32(info.lapTimeSec) * 0.05f);
}

}  // namespace
