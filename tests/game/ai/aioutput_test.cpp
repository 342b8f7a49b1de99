// AI output: brake and throttle from the commanded speed, the flat-tyre
// caps, and steering towards the aim point with its smoothing.
#include <cmath>

#include "ai_fixture.h"

namespace {

class AIOutputTest : public AICoreTest {
 protected:
  void SetUp() override {
    AICoreTest::SetUp();
    AIOutputResetMaxThrottle();
    // Aim straight ahead of car 1 (facing +y at the origin).
    AICarGetData(&cars[1])->vAimPoint = Vec4_t{0.0f, 50.0f, 0.0f, 0.0f};
  }
  CarPhysics_t& Ph() { return r->phys[1]; }
  void Drive(f32 target, f32 speed) {
    cars[1].ai.fTargetSpeed = target;
    Ph().fSpeed = speed;
    AIOutput(&cars[1]);
  }
};

// Over by 2 ft/s or less the car coasts; by 5 or more it brakes fully; in
// between the brake starts at 0.1 and rises by 0.01 a tick.
TEST_F(AIOutputTest, StoppingBrakesFullyCoastsOrBrakesGradually) {
  Ph().cGear = 3;
  Drive(0.0f, 60.0f);
  EXPECT_FLOAT_EQ(Ph().fBrake, 1.0f);
  EXPECT_FLOAT_EQ(Ph().fThrottle, 0.0f);
  Drive(0.0f, 1.5f);
  EXPECT_FLOAT_EQ(Ph().fBrake, 0.0f);
  Drive(0.0f, 4.0f);
  EXPECT_FLOAT_EQ(Ph().fBrake, 0.1f);
  Drive(0.0f, 4.0f);
  EXPECT_FLOAT_EQ(Ph().fBrake, 0.11f);
  Drive(0.0f, 3.0f);
  EXPECT_FLOAT_EQ(Ph().fBrake, 0.12f);
}

TEST_F(AIOutputTest, PitDrivingBrakesHarder) {
  RMOSetCarState(1, AI_STATE_PITDRIVING);
  Drive(10.0f, 14.0f);
  EXPECT_FLOAT_EQ(Ph().fBrake, 0.75f);
  Drive(10.0f, 14.0f);
  EXPECT_FLOAT_EQ(Ph().fBrake, 1.0f);
}

TEST_F(AIOutputTest, ThrottleReverseAndRollingBack) {
  struct Case {
    f32 target, speed;
    s8 gearBefore, gearAfter;
    f32 throttle, brake;
  };
  const Case cases[] = {
      {100.0f, 50.0f, 0, 1, 1.0f, 0.0f},   // neutral goes to first, full throttle
      {100.0f, -5.0f, 2, 2, 0.0f, 1.0f},   // rolling back faster than 1 mph
      {-10.0f, 5.0f, 1, 5, 0.0f, 1.0f},    // reverse asked while still rolling forward
      {-10.0f, -5.0f, 1, 5, 0.5f, 0.0f},   // reversing, half the way there
      {-10.0f, -12.0f, 5, 5, 0.0f, 1.0f},  // reversing too fast
  };
  for (const Case& c : cases) {
    Ph().cGear = c.gearBefore;
    Ph().fBrake = 0.0f;
    Drive(c.target, c.speed);
    EXPECT_EQ(Ph().cGear, c.gearAfter) << c.target << " " << c.speed;
    EXPECT_FLOAT_EQ(Ph().fThrottle, c.throttle) << c.target << " " << c.speed;
    EXPECT_FLOAT_EQ(Ph().fBrake, c.brake) << c.target << " " << c.speed;
  }
}

TEST_F(AIOutputTest, FlatTiresCapTheCommandedSpeed) {
  struct Case {
    u8 flags;
    f32 cap;
  };
  const Case cases[] = {{0x01, 124.66667f}, {0x03, 66.0f}, {0x10, 124.66667f}, {0x0F, 66.0f}};
  for (const Case& c : cases) {
    r->damage[1].uTireFlags = c.flags;
    Drive(200.0f, 50.0f);
    EXPECT_FLOAT_EQ(cars[1].ai.fTargetSpeed, c.cap) << int(c.flags);
  }
}

TEST_F(AIOutputTest, SteeringStraightAheadIsZeroAndASideAimIsFullLock) {
  AIOutputSteering(&cars[1]);
  EXPECT_NEAR(Ph().fSteering, 0.0f, 1e-4f);
  AICarGetData(&cars[1])->vAimPoint = Vec4_t{50.0f, 0.0f, 0.0f, 0.0f};
  AIOutputSteering(&cars[1]);
  EXPECT_FLOAT_EQ(std::fabs(Ph().fSteering), 1.0f);
  AICarGetData(&cars[1])->vAimPoint = Vec4_t{-50.0f, 0.0f, 0.0f, 0.0f};
  const f32 right = -Ph().fSteering;
  AIOutputSteering(&cars[1]);
  EXPECT_FLOAT_EQ(Ph().fSteering, right);
  // Half a radian to the side.
  AICarGetData(&cars[1])->vAimPoint = Vec4_t{50.0f * std::sin(0.5f), 50.0f * std::cos(0.5f), 0.0f, 0.0f};
  AIOutputSteering(&cars[1]);
  EXPECT_NEAR(std::fabs(Ph().fSteering), 0.5f, 1e-3f);
}

TEST_F(AIOutputTest, SmallCorrectionsWhileRacingOnAStableLineMoveSlowly) {
  PlaceOnLine(1, 1, 0, 2, 0.5f);
  RMOSetCarState(1, AI_STATE_RACE);
  RMOSetCarIsOnRoad(1, 1);
  Ph().fSteering = 0.0f;
  const PhysObj_t& b = r->body[1];
  // An aim 0.2 rad to one side of the car's heading.
  const f32 fx = b.vYAxis.vx, fy = b.vYAxis.vy, sx = b.vXAxis.vx, sy = b.vXAxis.vy;
  AICarGetData(&cars[1])->vAimPoint = Vec4_t{b.vPosition.vx + 50.0f * (fx * std::cos(0.2f) + sx * std::sin(0.2f)),
                                             b.vPosition.vy + 50.0f * (fy * std::cos(0.2f) + sy * std::sin(0.2f)),
                                             b.vPosition.vz, 0.0f};
  for (int tick = 1; tick <= 5; ++tick) {
    AIOutputSteering(&cars[1]);
    EXPECT_NEAR(std::fabs(Ph().fSteering), 0.005f * tick, 1e-5f) << tick;
  }
  RMOSetCarState(1, AI_STATE_PITDRIVING);
  AIOutputSteering(&cars[1]);
  EXPECT_NEAR(std::fabs(Ph().fSteering), 0.2f, 2e-3f);
}

}  // namespace
