// The peripheral manager and the pad driver: packets from pad readings,
// clamp ranges, unplugging, and the manager's errors.
#include <cstring>

#include "input_fixture.h"

namespace {

PADStatus Pad() {
  PADStatus s{};
  s.err = PAD_ERR_NONE;
  return s;
}

TEST_F(InputEngineTest, PacketSizeAndDeviceTypes) {
  PlatInputPlug(0, PlatPortKind::kPad);
  PlatInputPlug(2, PlatPortKind::kWheel);
  StartManager();
  // The packet is an 8-byte header plus 20 data bytes: 16 axes and 2 bytes for 16 buttons, padded
  // to a multiple of four.
  EXPECT_EQ(PerSizeofPerDataT(), 28u);
  EXPECT_EQ(PerGetDataSize(), 20u);
  // This counts the slots set in the start parameters, not the two devices plugged in.
  EXPECT_EQ(PerGetNumDevices(), 4u);
  PadReads(Pad());
  EXPECT_EQ(PerPollSingleDevice(0), 0u);
  EXPECT_EQ(PerGetDeviceTypeT(0), 0x00010200u);
  EXPECT_EQ(PerGetDeviceStatus(0), PER_STATUS_VALID);
  // The number comes from the fixture's Seq callback, which returns 7 on every call.
  EXPECT_EQ(PerGetDevicePacket(0)->Info.SequenceNum, 7u);
  // The wheel gains 0x0201 on top of its port bit at the first poll.
  EXPECT_EQ(PerPollSingleDevice(2), 0u);
  // Port 2 gives the bit 0x0004, which joined with 0x0201 makes 0x0205; the upper half, 0x0008, is
  // the device type.
  EXPECT_EQ(PerGetDeviceTypeT(2), 0x00080205u);
  // Empty ports have no driver: polls and data are refused or empty.
  EXPECT_EQ(PerPollSingleDevice(1), PER_ERR_DEVICE);
  EXPECT_EQ(PerPollSingleDevice(9), PER_ERR_DEVICE);
  EXPECT_EQ(PerGetDeviceTypeT(9), 0u);
  EXPECT_EQ(PerGetDeviceData(0, nullptr), PER_ERR_NULL);
  // The manager is already running, and that error wins over the null argument.
  EXPECT_EQ(PerInit(nullptr), PER_ERR_ACTIVE);
}

// StartManager is left out on purpose, so each call meets a manager that is down. The status query
// has no error return and answers 0 instead.
TEST_F(InputEngineTest, ManagerCallsWhileDownAreRefused) {
  alignas(4) u8 buf[32];
  EXPECT_EQ(PerShutdown(), PER_ERR_NOT_ACTIVE);
  EXPECT_EQ(PerPollSingleDevice(0), PER_ERR_NOT_ACTIVE);
  EXPECT_EQ(PerGetDeviceData(0, reinterpret_cast<PerData_t*>(buf)), PER_ERR_NOT_ACTIVE);
  EXPECT_EQ(PerGetDeviceStatus(0), 0u);
}

TEST_F(InputEngineTest, MainStickConversion) {
  PlatInputPlug(0, PlatPortKind::kPad);
  StartManager();
  // Along one axis the figures fit a scale of 127/70 cut toward zero: 35 gives 63.5, stored as 63,
  // and 80 is limited to 127. Off the axes the scale grows, so (20, 10) gives 54 and 27 where the
  // plain scale would give 36 and 18. Axis 1 has the opposite sign to stickY, and full travel is
  // -127, not -128.
  struct Case {
    s8 x, y;
    s8 ax0, ax1;
  } cases[] = {{0, 0, 0, 0}, {80, 0, 127, 0}, {50, 50, 127, -127}, {-35, 0, -63, 0}, {0, 35, 0, -63},
               {0, -70, 0, 127}, {35, 35, 127, -127}, {20, 10, 54, -27}};
  for (const Case& c : cases) {
    PADStatus s = Pad();
    s.stickX = c.x;
    s.stickY = c.y;
    PadReads(s);
    ASSERT_EQ(PerPollSingleDevice(0), 0u);
    EXPECT_EQ(Axes(0)[0], c.ax0) << int(c.x) << "," << int(c.y);
    EXPECT_EQ(Axes(0)[1], c.ax1) << int(c.x) << "," << int(c.y);
  }
}

TEST_F(InputEngineTest, TriggersSecondStickAndAnalogButtons) {
  PlatInputPlug(0, PlatPortKind::kPad);
  StartManager();
  // A released trigger rests at -128 and a reading of 76 lands on the middle. The pad's button
  // word stays zero here, so buttons 5 and 6 come from the analog reading alone: 10 presses them,
  // 9 does not.
  struct Case {
    u8 trigger;
    s8 axis;
    bool button;
  } triggers[] = {{76, 0, true}, {255, 127, true}, {0, -128, false}, {10, -119, true}, {9, -121, false}};
  for (const Case& c : triggers) {
    PADStatus s = Pad();
    s.triggerLeft = c.trigger;
    s.triggerRight = c.trigger;
    PadReads(s);
    ASSERT_EQ(PerPollSingleDevice(0), 0u);
    EXPECT_EQ(Axes(0)[4], c.axis) << int(c.trigger);
    EXPECT_EQ(Axes(0)[5], c.axis) << int(c.trigger);
    EXPECT_EQ(PerDataButton(PerGetDevicePacket(0), 6), c.button) << int(c.trigger);
    EXPECT_EQ(PerDataButton(PerGetDevicePacket(0), 5), c.button) << int(c.trigger);
  }
  // The second stick reaches full travel at 29: 10 * 127 / 29 is 43.8, cut to 43, and -40 is
  // limited to -127. Its vertical axis is negated like the main one.
  struct Sub {
    s8 v;
    s8 x, y;
  } subs[] = {{29, 127, -127}, {-40, -127, 127}, {10, 43, -43}, {0, 0, 0}};
  for (const Sub& c : subs) {
    PADStatus s = Pad();
    s.substickX = c.v;
    s.substickY = c.v;
    s.analogA = 1;
    PadReads(s);
    ASSERT_EQ(PerPollSingleDevice(0), 0u);
    EXPECT_EQ(Axes(0)[2], c.x) << int(c.v);
    EXPECT_EQ(Axes(0)[3], c.y) << int(c.v);
    // An analogA of 1 already gives the full 127, while analogB, left at 0, gives -128.
    EXPECT_EQ(Axes(0)[6], 127);
    EXPECT_EQ(Axes(0)[7], -128);
  }
  // Buttons are the pad word's bits.
  PADStatus s = Pad();
  s.button = PAD_BUTTON_A | PAD_BUTTON_START;
  PadReads(s);
  ASSERT_EQ(PerPollSingleDevice(0), 0u);
  EXPECT_TRUE(PerDataButton(PerGetDevicePacket(0), 8));
  EXPECT_TRUE(PerDataButton(PerGetDevicePacket(0), 12));
  EXPECT_FALSE(PerDataButton(PerGetDevicePacket(0), 9));
}

TEST_F(InputEngineTest, TransferErrorClearsThePacketButKeepsThePad) {
  PlatInputPlug(0, PlatPortKind::kPad);
  StartManager();
  PADStatus s = Pad();
  s.stickX = 80;
  s.button = PAD_BUTTON_A;
  PadReads(s);
  ASSERT_EQ(PerPollSingleDevice(0), 0u);
  // The record keeps its stick and button values, so the cleared packet below must come from the
  // error code. Cleared means 0 for the sticks but -128 for the triggers, their released position.
  s.err = PAD_ERR_TRANSFER;
  PadReads(s);
  ASSERT_EQ(PerPollSingleDevice(0), 0u);
  EXPECT_EQ(PerGetDeviceStatus(0), PER_STATUS_VALID);
  EXPECT_EQ(Axes(0)[0], 0);
  EXPECT_EQ(Axes(0)[4], -128);
  EXPECT_FALSE(PerDataButton(PerGetDevicePacket(0), 8));
}

TEST_F(InputEngineTest, UnpluggedPadIsReleasedByTheConnectionCheck) {
  PlatInputPlug(0, PlatPortKind::kPad);
  StartManager();
  PadReads(Pad());
  ASSERT_EQ(PerPollSingleDevice(0), 0u);
  ASSERT_EQ(PerGetDeviceStatus(0), PER_STATUS_VALID);
  // Unplugged: the record stays until the check sees no answer.
  PlatInputUnplug(0);
  // Unplugging alone changes nothing in the manager; the status moves only when PerCheckConnectAll
  // runs.
  EXPECT_EQ(PerGetDeviceStatus(0), PER_STATUS_VALID);
  PerCheckConnectAll();
  EXPECT_EQ(PerGetDeviceStatus(0), PER_STATUS_NONE);
  EXPECT_EQ(PerGetDeviceTypeT(0), 0u);
  alignas(4) u8 buf[28];
  // The fill pattern reveals any write: the call returns 0 for an empty port, so its result can't
  // tell whether data was copied. Byte 8 is the first one after the packet header.
  std::memset(buf, 0x55, sizeof buf);
  EXPECT_EQ(PerGetDeviceData(0, reinterpret_cast<PerData_t*>(buf)), 0u);
  EXPECT_EQ(buf[8], 0x55) << "nothing is copied from an empty port";
  // Plugged back: the check claims the port again and a poll validates it.
  PlatInputPlug(0, PlatPortKind::kPad);
  PerCheckConnectAll();
  // A claimed port is only present until a poll has read it; the poll below brings back the full
  // type.
  EXPECT_EQ(PerGetDeviceStatus(0), PER_STATUS_PRESENT);
  PadReads(Pad());
  ASSERT_EQ(PerPollSingleDevice(0), 0u);
  EXPECT_EQ(PerGetDeviceTypeT(0), 0x00010200u);
}

TEST_F(InputEngineTest, NoPadLeavesAClearedPacketAndALinkIsNotAController) {
  PlatInputPlug(1, PlatPortKind::kPad);
  PlatInputPlug(3, PlatPortKind::kLink);
  StartManager();
  // The pad answers with no controller (it went away between retraces).
  PADStatus gone{};
  gone.err = PAD_ERR_NO_CONTROLLER;
  PadReads(gone, 1);
  // The port was claimed at start, so the poll succeeds and the status drops to none, unlike a
  // port that was empty at start, which returns PER_ERR_DEVICE.
  ASSERT_EQ(PerPollSingleDevice(1), 0u);
  EXPECT_EQ(PerGetDeviceStatus(1), PER_STATUS_NONE);
  const s8* a = Axes(1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], 0);
  for (int i = 4; i < 8; ++i) EXPECT_EQ(a[i], -128);
  // A handheld link on port 3 is present with the link subtype.
  PadReads(gone, 3);
  ASSERT_EQ(PerPollSingleDevice(3), 0u);
  EXPECT_EQ(PerGetDeviceStatus(3), PER_STATUS_PRESENT);
  // The upper half still says pad, so code that must tell a link from a controller has to test the
  // subtype bit.
  EXPECT_EQ(PerGetDeviceTypeT(3) >> 16, PER_TYPE_PAD);
  EXPECT_TRUE(PerGetDeviceTypeT(3) & PER_SUBTYPE_LINK);
}

TEST_F(InputEngineTest, RumblePacketSwitchesThePadMotor) {
  PlatInputPlug(0, PlatPortKind::kPad);
  StartManager();
  PadReads(Pad());
  ASSERT_EQ(PerPollSingleDevice(0), 0u);
  // Takes away output queued before this point, so the count below covers only the three packets
  // that follow.
  PlatInputTakeOutput();
  alignas(4) u8 buf[28] = {};
  // Motor bytes start after the 8-byte header: byte 8 is the small motor, byte 9 the large one.
  // Either being non-zero runs the pad's single motor, so the three packets mean on, still on,
  // off.
  buf[9] = 150;  // large motor
  EXPECT_EQ(PerSendDeviceData(0, reinterpret_cast<PerData_t*>(buf)), 0u);
  buf[9] = 0;
  buf[8] = 1;  // small motor alone
  PerSendDeviceData(0, reinterpret_cast<PerData_t*>(buf));
  buf[8] = 0;
  PerSendDeviceData(0, reinterpret_cast<PerData_t*>(buf));
  const auto out = PlatInputTakeOutput();
  ASSERT_EQ(out.size(), 2u) << "the motor is on or off: a second 'on' is no change";
  EXPECT_EQ(out[0].value, s32(PAD_MOTOR_RUMBLE));
  EXPECT_EQ(out[1].value, s32(PAD_MOTOR_STOP));
}

}  // namespace
