// Host controller ports: the script words, the pad library's clamp and error
// codes, the serial probe, and the recorded motor and force output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/script.h"
#include "platform/src/pad/pad_local.h"

namespace {

// Port state and the loaded script belong to the whole process, not to the fixture, so they are
// reset on both sides of a test. Otherwise a port plugged by one test would still answer in the
// next.
class PadPorts : public ::testing::Test {
 protected:
  // The words must be registered before a test loads a script, because the loader refuses a device
  // it does not know.
  void SetUp() override {
    PlatInputReset();
    PlatInputRegisterScript();
  }
  void TearDown() override {
    PlatScriptClear();
    PlatInputReset();
  }
  // Running to the largest 32-bit retrace makes every line due at once, so the numbers in the text
  // only set the order. Ports keep their state from one call to the next within a test. A script
  // that does not load ends this helper only; the test carries on after the failure.
  static void Run(const char* text) {
    std::string error;
    ASSERT_TRUE(PlatScriptLoad(text, &error)) << error;
    PlatScriptRunRetrace(0xFFFFFFFFu);
  }
  // PADRead fills all four ports at once, hence the array. The result has been through PADClamp,
  // so tests see dead zones and limits applied, not the scripted numbers.
  static PADStatus Read(s32 port) {
    PADStatus s[4];
    PADRead(s);
    PADClamp(s);
    return s[port];
  }
};

TEST_F(PadPorts, BadWordsAreRefusedWithTheLine) {
  // Ports run from 0 to 3, so 4 is refused. The numbers 128, -129 and 256 each lie one step
  // outside what the signed or unsigned byte of the status can hold. Words that belong to the
  // other device are refused too, such as a paddle on a pad.
  const char* bad[] = {"1 plug 4 pad",         "1 plug 0 keyboard", "1 unplug",         "1 pad 0 q down",
                       "1 pad 0 stick 128 0",  "1 pad 0 trigger x 3", "1 pad 0 error maybe", "1 wheel 0 turn -129",
                       "1 wheel 0 accel 256",  "1 wheel 0 pedals sometimes", "1 wheel 0 error notready", "1 pad 0 paddle-l down", "1 pad"};
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(PlatScriptLoad(text, &error)) << text;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and not merely that the words occur.
    EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << text << ": " << error;
  }
}

TEST_F(PadPorts, ScriptedPadReadsThroughTheClamp) {
  EXPECT_EQ(Read(0).err, PAD_ERR_NO_CONTROLLER);
  EXPECT_EQ(SIProbe(0), SI_ERROR_NO_RESPONSE);
  Run("1 plug 0 pad\n2 pad 0 a down\n2 pad 0 stick 127 -10\n3 pad 0 trigger r 255\n3 pad 0 substick -128 40\n");
  EXPECT_EQ(SIProbe(0), SI_TYPE_PAD);
  const PADStatus s = Read(0);
  EXPECT_EQ(s.err, PAD_ERR_NONE);
  EXPECT_EQ(s.button, PAD_BUTTON_A);
  // The signed 32-bit fields let signed stick values and unsigned trigger values share one table.
  struct Case {
    s32 got, want;
    const char* what;
  } cases[] = {{s.stickX, PAD_STICK_MAX, "stick past its limit"},
               {s.stickY, 0, "inside the dead zone"},
               {s.substickX, -PAD_SUBSTICK_MAX, "second stick past its limit"},
               {s.substickY, 40 - PAD_SUBSTICK_DEAD, "second stick less its dead zone"},
               {s.triggerRight, PAD_TRIGGER_MAX, "trigger past its limit"},
               {s.triggerLeft, 0, "trigger at rest"}};
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // The port stays plugged from the script before. A left trigger of 20 is under the clamp's floor
  // and reads 0, and releasing A leaves no button down.
  Run("1 pad 0 trigger l 20\n1 pad 0 a up\n");
  EXPECT_EQ(Read(0).triggerLeft, 0) << "below the floor";
  EXPECT_EQ(Read(0).button, 0);
  Run("1 pad 0 error transfer\n");
  EXPECT_EQ(Read(0).err, PAD_ERR_TRANSFER);
  // The transfer error set just before was never cleared, so this also shows that an unplugged
  // port reports the missing controller instead.
  Run("1 unplug 0\n");
  EXPECT_EQ(Read(0).err, PAD_ERR_NO_CONTROLLER);
}

TEST_F(PadPorts, WheelAndLinkAnswerTheSerialProbe) {
  Run("1 plug 1 wheel\n1 plug 2 link\n2 wheel 1 turn -40\n2 wheel 1 brake 200\n2 wheel 1 start down\n");
  EXPECT_EQ(SIProbe(1), SI_TYPE_STEERING);
  EXPECT_EQ(SIProbe(2), SI_TYPE_LINK);
  SISteeringStatus w{};
  EXPECT_EQ(SIReadSteering(1, &w), 0);
  EXPECT_EQ(w.wheel, -40);
  EXPECT_EQ(w.brake, 200);
  EXPECT_EQ(w.button, PAD_BUTTON_START);
  EXPECT_TRUE(w.misc & SI_STEERING_MISC_PEDALS);
  // Port 0 has no wheel. The failure is both returned and stored in the status, so a caller may
  // look at either.
  EXPECT_EQ(SIReadSteering(0, &w), -1);
  EXPECT_EQ(w.err, -1);
  // A transfer error comes through until the script clears it.
  Run("3 wheel 1 error transfer\n");
  EXPECT_EQ(SIReadSteering(1, &w), SI_STEERING_ERR_TRANSFER);
  EXPECT_EQ(w.err, SI_STEERING_ERR_TRANSFER);
  Run("4 wheel 1 error none\n");
  EXPECT_EQ(SIReadSteering(1, &w), 0);
  // 9 is only a starting value; the test looks at the return code alone.
  u8 status = 9;
  EXPECT_EQ(GBAGetStatus(2, &status), GBA_READY);
  EXPECT_EQ(GBAGetStatus(1, &status), GBA_NOT_READY);
  // A wheel's pad read says no controller: the pad library does not read wheels.
  EXPECT_EQ(Read(1).err, PAD_ERR_NO_CONTROLLER);
}

TEST_F(PadPorts, MotorAndForceChangesAreRecordedAndLogged) {
  // A static can be used by the lambda without a capture, which keeps it convertible to a plain
  // function pointer. It outlives the test, so it is emptied first in case the test is repeated.
  static std::vector<std::string> logged;
  logged.clear();
  PlatInputSetLogFunc([](const char* line) { logged.push_back(line); });
  Run("1 plug 0 pad\n1 plug 1 wheel\n");
  // Six calls give four records: the repeated rumble changes nothing, and the force on port 3
  // finds no wheel.
  PADControlMotor(0, PAD_MOTOR_RUMBLE);
  PADControlMotor(0, PAD_MOTOR_RUMBLE);
  PADControlMotor(0, PAD_MOTOR_STOP);
  EXPECT_EQ(SIControlSteering(1, SI_STEERING_FORCE, -40), 0);
  EXPECT_EQ(SIControlSteering(1, SI_STEERING_STOP, 0), 0);
  EXPECT_EQ(SIControlSteering(3, SI_STEERING_FORCE, 10), -1) << "no wheel there";
  // Unset before the test ends, so that output from later tests does not land in this list.
  PlatInputSetLogFunc(nullptr);
  const auto out = PlatInputTakeOutput();
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].kind, PlatOutputKind::kMotor);
  EXPECT_EQ(out[2].kind, PlatOutputKind::kWheelForce);
  EXPECT_EQ(out[2].value, -40);
  // Stopping the wheel is recorded as a force of 0, not as a kind of its own.
  EXPECT_EQ(out[3].value, 0);
  EXPECT_EQ(logged, (std::vector<std::string>{"input: motor 0 on", "input: motor 0 off", "input: wheel 1 force -40",
                                              "input: wheel 1 force 0"}));
  // Taking the output empties it, so a second take finds nothing.
  EXPECT_TRUE(PlatInputTakeOutput().empty());
}

// ---- joysticks without a controller mapping ----------------------------------------------
using plat::internal::JoystickReading;

TEST(Joystick, PadMapping) {
  JoystickReading r;
  r.axes = 4;
  // Sixteen-bit axes come down to signed bytes: 32767 gives 127 and -16384 gives -64. The vertical
  // axes are turned over as if their bits were complemented, so -32768 gives 127 and a centred 0
  // gives -1, not 0.
  r.axis[0] = 32767;
  r.axis[1] = -32768;  // pushed up
  r.axis[2] = -16384;
  r.axis[3] = 0;
  // Buttons 0, 5 and 7 become A, R and Start. Hat bits 1 and 8 are up and left, and both may be
  // set for a diagonal.
  r.buttons = 1u << 0 | 1u << 5 | 1u << 7;
  r.hat = 1 | 8;
  PADStatus s{};
  // Starts as an error so that the check below proves the mapping clears it.
  s.err = PAD_ERR_NO_CONTROLLER;
  plat::internal::JoystickToPad(r, &s);
  EXPECT_EQ(s.button, PAD_BUTTON_A | PAD_TRIGGER_R | PAD_BUTTON_START | PAD_BUTTON_UP | PAD_BUTTON_LEFT);
  EXPECT_EQ(s.stickX, 127);
  EXPECT_EQ(s.stickY, 127) << "up is positive";
  EXPECT_EQ(s.substickX, -64);
  EXPECT_EQ(s.substickY, -1);
  EXPECT_EQ(s.triggerRight, 255) << "a shoulder button is a trigger pressed home";
  EXPECT_EQ(s.triggerLeft, 0);
  EXPECT_EQ(s.err, PAD_ERR_NONE);
  // Missing axes read centred.
  JoystickReading two;
  // The count decides which axes exist, so the 32767 left in axis 2 must be ignored. The status
  // still holds -64 from the first reading, which shows that the field is written and not skipped.
  two.axes = 2;
  two.axis[2] = 32767;
  plat::internal::JoystickToPad(two, &s);
  EXPECT_EQ(s.substickX, 0);
}

TEST(Joystick, WheelMappingLearnsEachPedalsRest) {
  // A pedal is measured by its distance from rest, whichever end that is: resting at -32768 and
  // now at 0, it has gone 32768 of 65535, and 255 times that rounds down to 127. With two axes,
  // one axis serves both pedals from a centred rest: below it is the accelerator, above it the
  // brake, so 16384 gives a brake of 127.
  struct Case {
    const char* what;
    s32 axes;
    s16 a1, rest1, a2, rest2;
    u8 accel, brake;
  } cases[] = {
      {"pedals resting at the top, at rest", 3, 32767, 32767, 32767, 32767, 0, 0},
      {"pedals resting at the top, pressed home", 3, -32768, 32767, -32768, 32767, 255, 255},
      {"pedals resting at the bottom, half way", 3, 0, -32768, -32768, -32768, 127, 0},
      {"one combined axis, accelerator", 2, -32768, 0, 0, 0, 255, 0},
      {"one combined axis, brake", 2, 16384, 0, 0, 0, 0, 127},
      {"a wheel alone", 1, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    JoystickReading r;
    r.axes = c.axes;
    r.axis[0] = -32768;
    r.axis[1] = c.a1;
    r.rest[1] = c.rest1;
    r.axis[2] = c.a2;
    r.rest[2] = c.rest2;
    r.buttons = 1u << 4 | 1u << 5;
    SISteeringStatus w{};
    // Set beforehand so that the last check can tell a kept field from a cleared one.
    w.leftPaddle = 80;
    plat::internal::JoystickToWheel(r, &w);
    EXPECT_EQ(w.wheel, -128) << c.what;
    EXPECT_EQ(w.accelerator, c.accel) << c.what;
    EXPECT_EQ(w.brake, c.brake) << c.what;
    EXPECT_EQ(w.button, PAD_TRIGGER_R | PAD_TRIGGER_L) << c.what << ": buttons 4 and 5 are the paddles";
    EXPECT_TRUE(w.misc & SI_STEERING_MISC_PEDALS) << c.what;
    EXPECT_EQ(w.leftPaddle, 80) << c.what << ": fields the joystick has not are kept";
  }
}

}  // namespace

namespace {
// SDL2's scancodes of the keys the keyboard stand-in reads.
constexpr int kKeySpace = 44, kKeyK = 14, kKeyRight = 79, kKeyLeft = 80, kKeyDown = 81, kKeyUp = 82;

class Keyboard : public ::testing::Test {
 protected:
  // Without SDL the test is skipped rather than failed. The first retrace hands out the ports, so
  // it must run before any key is sent.
  void SetUp() override {
    PlatInputReset();
    std::string error;
    if (!PlatInputUseSdl(true, &error)) GTEST_SKIP() << error;
    plat::internal::InputRetrace(0);  // no controller: the keyboard takes port 0
    ASSERT_EQ(PlatInputPortKind(0), PlatPortKind::kPad);
  }
  // Runs after a skipped SetUp as well. Keys are let go first, since a test may end with one still
  // held, as the repeat test could on a failure.
  void TearDown() override {
    for (int k : {kKeySpace, kKeyK, kKeyRight, kKeyLeft, kKeyDown, kKeyUp}) plat::internal::InputSdlKey(k, false, false);
    PlatInputStopSdl();
    PlatInputReset();
  }
  // Unlike PadPorts::Read this does not clamp, so the tests expect the full -128 and 255.
  static PADStatus Retrace() {
    plat::internal::InputRetrace(0);
    PADStatus s[4];
    PADRead(s);
    return s[0];
  }
};

// In the menus the arrows are the d-pad; while the player drives they are
// the stick and the pedals, and never the d-pad (which toggles the HUD and
// the mirror in a race).
TEST_F(Keyboard, ArrowsAreTheDpadInMenusAndStickAndPedalsWhileDriving) {
  struct Case {
    int key;
    bool driving;
    u16 button;
    s8 stickX;
    u8 triggerR, triggerL;
  } cases[] = {
      {kKeyUp, false, PAD_BUTTON_UP, 0, 0, 0},       {kKeyDown, false, PAD_BUTTON_DOWN, 0, 0, 0},
      {kKeyLeft, false, PAD_BUTTON_LEFT, 0, 0, 0},   {kKeyRight, false, PAD_BUTTON_RIGHT, 0, 0, 0},
      {kKeyUp, true, 0, 0, 255, 0},                  {kKeyDown, true, 0, 0, 0, 255},
      {kKeyLeft, true, 0, -128, 0, 0},               {kKeyRight, true, 0, 127, 0, 0},
      {kKeyK, true, PAD_BUTTON_DOWN, 0, 0, 0},       {kKeySpace, false, PAD_BUTTON_A, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << (c.driving ? " driving" : " in a menu"));
    // The mode is set while no key is down, so each press is read wholly in one mode.
    PlatInputSetKeyboardDriving(0, c.driving);
    plat::internal::InputSdlKey(c.key, true, false);
    const PADStatus s = Retrace();
    EXPECT_EQ(s.button, c.button);
    EXPECT_EQ(s.stickX, c.stickX);
    EXPECT_EQ(s.triggerRight, c.triggerR);
    EXPECT_EQ(s.triggerLeft, c.triggerL);
    plat::internal::InputSdlKey(c.key, false, false);
    EXPECT_EQ(Retrace().button, 0);
    // The press was latched as well as read, so it is thrown away here to keep it out of the next
    // case.
    PlatInputTakeLatchedButtons(0);
  }
  // Only the keyboard's port heeds the mode.
  PlatInputSetKeyboardDriving(1, true);
  // The last case left port 0 in menu mode, so a true here could only have come from port 1.
  EXPECT_FALSE(PlatInputKeyboardDriving());
}

// A press released before the next retrace is not seen by the level the
// retrace reads, but the game's next read takes it once; the window system's
// auto-repeat of a held key adds no press.
TEST_F(Keyboard, ATapBetweenReadsIsLatchedOnceAndRepeatsAreNotPresses) {
  plat::internal::InputSdlKey(kKeyK, true, false);
  plat::internal::InputSdlKey(kKeyK, false, false);
  EXPECT_EQ(Retrace().button, 0);
  EXPECT_EQ(Retrace().button, 0);  // a second retrace before the game reads keeps the latch
  EXPECT_EQ(PlatInputTakeLatchedButtons(0), PAD_BUTTON_DOWN);
  EXPECT_EQ(PlatInputTakeLatchedButtons(0), 0) << "taken once";
  plat::internal::InputSdlKey(kKeyK, true, false);
  // The retrace shows the held level, and the take uses up the latch of the real press. What
  // follows can then come only from repeats.
  Retrace();
  PlatInputTakeLatchedButtons(0);
  for (int i = 0; i < 5; ++i) {
    // The third argument marks an auto-repeat: the level stays down each time, but nothing is
    // latched.
    plat::internal::InputSdlKey(kKeyK, true, true);
    EXPECT_EQ(Retrace().button, PAD_BUTTON_DOWN);
    EXPECT_EQ(PlatInputTakeLatchedButtons(0), 0) << "repeat " << i;
  }
  // While driving, an arrow tap is no button.
  plat::internal::InputSdlKey(kKeyK, false, false);
  PlatInputSetKeyboardDriving(0, true);
  plat::internal::InputSdlKey(kKeyUp, true, false);
  plat::internal::InputSdlKey(kKeyUp, false, false);
  Retrace();
  EXPECT_EQ(PlatInputTakeLatchedButtons(0), 0);
}

// Scripts never latch: a scripted press is only ever the level it sets.
TEST_F(PadPorts, ScriptedPressesAreNotLatched) {
  // Both lines run in one pass and the level ends released, so a latch would be the only trace of
  // the press.
  Run("0 pad 0 a down\n0 pad 0 a up\n");
  EXPECT_EQ(PlatInputTakeLatchedButtons(0), 0);
}
}  // namespace
