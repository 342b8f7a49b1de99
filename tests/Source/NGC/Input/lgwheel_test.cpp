// The wheel library: calibration, effect outputs and mixing, and its errors;
// the wheel driver's packets.
#include <cstring>

#include "Source/Common/Input/input_fixture.h"

namespace {

class WheelTest : public InputEngineTest {
 protected:
  void SetUp() override {
    InputEngineTest::SetUp();
    PlatInputPlug(0, PlatPortKind::kWheel);
    LGInit();
    ASSERT_EQ(LGOpen(0, &handle), LG_SUCCESS);
  }
  void Sample(s8 wheel, u8 accel = 80, u8 brake = 80) {
    SISteeringStatus s = PlatInputGetWheel(0);
    s.wheel = wheel;
    s.accelerator = accel;
    s.brake = brake;
    PlatInputSetWheel(0, s);
    SteeringSamplingCallback();
  }
  LGPosition Position() {
    LGPosition p[4];
    EXPECT_EQ(LGRead(p), LG_SUCCESS);
    return p[0];
  }
  u32 Constant(s16 magnitude, u16 direction) {
    LGForceEffect f{};
    f.type = LG_TYPE_CONSTANT;
    f.duration = LG_DURATION_INFINITE;
    f.p.constant.magnitude = magnitude;
    f.p.constant.direction = direction;
    u32 e = 0;
    EXPECT_EQ(LGDownloadForceEffect(handle, &e, &f), LG_SUCCESS);
    EXPECT_EQ(LGStartForceEffect(e), LG_SUCCESS);
    return e;
  }
  s32 handle = -1;
};

TEST_F(WheelTest, WheelAndPedalCalibration) {
  Sample(0);
  EXPECT_EQ(Position().wheel, 0);
  Sample(64);
  EXPECT_EQ(Position().wheel, 127);
  // Pedals unplugged read 0; plugged in, 64 samples of 0, then calibrated.
  SISteeringStatus s = PlatInputGetWheel(0);
  s.misc = 0;
  PlatInputSetWheel(0, s);
  for (int i = 0; i < 70; ++i) Sample(0, 166, 80);
  EXPECT_EQ(Position().accelerator, 0);
  s = PlatInputGetWheel(0);
  s.misc = SI_STEERING_MISC_PEDALS;
  PlatInputSetWheel(0, s);
  for (int i = 0; i < 64; ++i) {
    Sample(0, 166, 80);
    ASSERT_EQ(Position().accelerator, 0) << "sample " << i;
  }
  Sample(0, 90, 80);
  EXPECT_EQ(Position().accelerator, 0);
  Sample(0, 166, 80);
  EXPECT_EQ(Position().accelerator, 255);
  EXPECT_EQ(Position().combined, 127);
  Sample(0, 80, 166);
  EXPECT_EQ(Position().brake, 255);
  EXPECT_EQ(Position().combined, -127);
}

TEST_F(WheelTest, ConstantEffectsMixThroughTheGammaCurve) {
  EXPECT_EQ(LGGammaLookup(64), 81);
  EXPECT_EQ(LGGammaLookup(16), 32);
  struct Case {
    s16 magnitude;
    u16 direction;
    s32 output;
  } cases[] = {{255, 90, -127}, {255, 270, 127}, {0, 90, 0}, {64, 270, 32}};
  for (const Case& c : cases) {
    const u32 e = Constant(c.magnitude, c.direction);
    Sample(0);
    EXPECT_EQ(LGGetEffectOutput(e), c.output) << c.magnitude << "@" << c.direction;
    LGDestroyForceEffect(e);
  }
  // Two of 64 at 270 degrees: 32 each, the sum 64 maps to 81 at full gain.
  PlatInputTakeOutput();
  Constant(64, 270);
  Constant(64, 270);
  Sample(0);
  EXPECT_EQ(LGGetLastForce(0), 81);
  auto out = PlatInputTakeOutput();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back().kind, PlatOutputKind::kWheelForce);
  EXPECT_EQ(out.back().value, 81);
  // Half gain halves both parts (rounded).
  ASSERT_EQ(LGSetDeviceProperty(handle, LG_PROPERTY_GAIN, 128), LG_SUCCESS);
  Sample(0);
  EXPECT_EQ(LGGetLastForce(0), 41);
}

TEST_F(WheelTest, SpringPullsBackAcrossItsBounds) {
  LGForceEffect f{};
  f.type = LG_TYPE_SPRING;
  f.duration = LG_DURATION_INFINITE;
  f.p.condition = {0, 0, 255, 255, 100, 100};
  u32 e = 0;
  ASSERT_EQ(LGDownloadForceEffect(handle, &e, &f), LG_SUCCESS);
  LGStartForceEffect(e);
  // Raw 5 calibrates to wheel 11 (calibration -64..64, dead band 6).
  Sample(5);
  ASSERT_EQ(Position().wheel, 11);
  EXPECT_EQ(LGGetEffectOutput(e), -(11 * 4096 * 100 / 131072));
  Sample(0);
  EXPECT_EQ(LGGetEffectOutput(e), 0);
  // Clamped to half the saturation.
  f.p.condition = {0, 0, 20, 20, 255, 255};
  LGUpdateForceEffect(e, &f);
  Sample(-64);
  EXPECT_EQ(LGGetEffectOutput(e), 10);
}

TEST_F(WheelTest, ErrorsOfThePublicCalls) {
  LGForceEffect f{};
  f.type = 9;
  u32 e = 0;
  EXPECT_EQ(LGDownloadForceEffect(handle, &e, &f), LG_ERR_BAD_ARG);
  EXPECT_EQ(e, 0xFFFFFFFFu);
  f.type = LG_TYPE_CONSTANT;
  for (int i = 0; i < LG_MAX_EFFECTS; ++i) ASSERT_EQ(LGDownloadForceEffect(handle, &e, &f), LG_SUCCESS) << i;
  EXPECT_EQ(LGDownloadForceEffect(handle, &e, &f), LG_ERR_NO_SLOT);
  EXPECT_EQ(e, 0xFFFFFFFFu);
  EXPECT_EQ(LGSetDeviceProperty(handle, LG_PROPERTY_GAIN, 256), LG_ERR_BAD_ARG);
  EXPECT_EQ(LGSetDeviceProperty(handle, 2, 10), LG_ERR_BAD_ARG);
  s32 again = -1;
  EXPECT_EQ(LGOpen(0, &again), LG_ERR_ALREADY_OPEN);
  EXPECT_EQ(again, handle);
  EXPECT_EQ(LGOpen(1, &again), LG_ERR_NO_ANSWER);
  EXPECT_EQ(LGOpen(4, &again), LG_ERR_BAD_ARG);
  EXPECT_EQ(LGRead(nullptr), LG_ERR_BAD_ARG);
  EXPECT_EQ(LGStartForceEffect(0x00050000u), LG_ERR_BAD_ARG);
  // Unplugged: the next sample marks it lost, the next call closes it.
  PlatInputUnplug(0);
  SteeringSamplingCallback();
  EXPECT_EQ(LGStartForceEffect(0), LG_ERR_BAD_ARG);
  EXPECT_EQ(Position().err, -1);
  EXPECT_EQ(LGClose(handle), LG_ERR_BAD_ARG);
}

TEST_F(WheelTest, OpenAfterAFailedReadDoesNotCalibrateFromIt) {
  // Wheel 1 answers the reset but its first sample fails in transfer, with
  // noise far outside the start range in the record.
  PlatInputPlug(1, PlatPortKind::kWheel);
  SISteeringStatus noise = PlatInputGetWheel(1);
  noise.wheel = -128;
  noise.err = SI_STEERING_ERR_TRANSFER;
  PlatInputSetWheel(1, noise);
  s32 h = -1;
  ASSERT_EQ(LGOpen(1, &h), LG_SUCCESS) << "the wheel is there";
  LGPosition p[4];
  ASSERT_EQ(LGRead(p), LG_SUCCESS);
  EXPECT_EQ(p[1].err, -1) << "no valid position yet";
  // Samples that fail change nothing either; the first good one reads with
  // the start calibration (-64..64), untouched by the noise.
  SteeringSamplingCallback();
  ASSERT_EQ(LGRead(p), LG_SUCCESS);
  EXPECT_EQ(p[1].err, -1);
  SISteeringStatus good = PlatInputGetWheel(1);
  good.err = 0;
  good.wheel = 64;
  PlatInputSetWheel(1, good);
  SteeringSamplingCallback();
  ASSERT_EQ(LGRead(p), LG_SUCCESS);
  EXPECT_EQ(p[1].err, 0);
  EXPECT_EQ(p[1].wheel, 127);
  good.wheel = 0;
  PlatInputSetWheel(1, good);
  SteeringSamplingCallback();
  ASSERT_EQ(LGRead(p), LG_SUCCESS);
  EXPECT_EQ(p[1].wheel, 0);
}

TEST_F(InputEngineTest, WheelPacketReportsThePreviousPollsPosition) {
  PlatInputPlug(1, PlatPortKind::kWheel);
  SISteeringStatus s = PlatInputGetWheel(1);
  s.wheel = 64;
  s.button = PAD_BUTTON_A | PAD_BUTTON_START;
  PlatInputSetWheel(1, s);
  StartManager();  // opens the wheel: its position is read at open
  s.wheel = 0;
  PlatInputSetWheel(1, s);
  SteeringSamplingCallback();
  ASSERT_EQ(PerPollSingleDevice(1), 0u);  // reports the position read at open
  EXPECT_EQ(Axes(1)[0], 0) << "nothing read yet at the first poll";
  ASSERT_EQ(PerPollSingleDevice(1), 0u);
  EXPECT_EQ(Axes(1)[0], 0);
  EXPECT_TRUE(PerDataButton(PerGetDevicePacket(1), 4));
  EXPECT_TRUE(PerDataButton(PerGetDevicePacket(1), 11));
  EXPECT_EQ(PerGetDeviceTypeT(1), 0x00080203u);
}

}  // namespace
