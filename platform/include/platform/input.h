// Host side of the controller ports (`pad.h`): what sits in each port and
// what it holds, the output the game sent to motors and wheels, the script
// words and the SDL2 devices.
//
// Script words (values hold until changed):
//   N plug P pad|wheel|link     something answers on port P (0-3)
//   N unplug P                  the port is empty
//   N pad P BUTTON down|up      a | b | x | y | z | l | r | start | up | down | left | right
//   N pad P stick X Y           main stick, -128..127 each, up positive (before the clamp)
//   N pad P substick X Y        second stick
//   N pad P trigger l|r V       analog trigger 0..255
//   N pad P analog a|b V        analog A / B 0..255
//   N pad P error none|notready|transfer
//   N wheel P BUTTON down|up    as for pad, plus paddle-l | paddle-r
//   N wheel P turn V            -128..127 (raw, before the wheel library's calibration)
//   N wheel P accel V | brake V raw pedal value 0..255
//   N wheel P paddle l|r V      raw paddle 0..255
//   N wheel P pedals on|off     pedal unit attached (on when plugged)
//   N wheel P error none|transfer  the wheel's samples fail to arrive (a transfer error)
#pragma once
#include <string>
#include <vector>

#include "platform/pad.h"
#include "platform/types.h"

enum class PlatPortKind : u8 { kNone, kPad, kWheel, kLink };

// Puts a device into a port (its inputs at rest) or empties it.
void PlatInputPlug(s32 port, PlatPortKind kind);
void PlatInputUnplug(s32 port);
PlatPortKind PlatInputPortKind(s32 port);
// The raw pad record of a port (before PADClamp); err is the host's.
void PlatInputSetPad(s32 port, const PADStatus& raw);
PADStatus PlatInputGetPad(s32 port);
// The raw wheel record of a port (a plugged wheel answers: err counts only
// as SI_STEERING_ERR_TRANSFER, samples that fail to arrive).
void PlatInputSetWheel(s32 port, const SISteeringStatus& raw);
SISteeringStatus PlatInputGetWheel(s32 port);

// Output sent to the devices: pad motors (value 0 stop, 1 rumble, 2 hard
// stop) and wheel forces (SIControlSteering: the level, 0 for a stop).
enum class PlatOutputKind : u8 { kMotor, kWheelForce };
struct PlatInputOutput {
  u32 retrace;
  PlatOutputKind kind;
  s32 port;
  s32 value;
};
// Output is recorded when it changes a port's motor or force. Takes (and
// clears) what was recorded.
std::vector<PlatInputOutput> PlatInputTakeOutput();
// Each change is also logged, as "input: motor 0 on" or "input: wheel 1 force -40".
void PlatInputSetLogFunc(void (*log)(const char* line));

// Registers the script words above.
void PlatInputRegisterScript();
// Empties every port, forgets output and callbacks (tests, program start).
void PlatInputReset();

// Interactive devices: SDL2 game controllers fill the free ports from port 0
// (a wheel with haptics as a steering wheel with forces, others as pads with
// rumble); with no controller the keyboard drives port 0 as a pad. False
// with the reason when SDL2 is missing or its controllers cannot start.
bool PlatInputUseSdl(bool keyboard, std::string* error);
void PlatInputStopSdl();

// The keyboard's arrow keys: while the game drives (true) they steer and work
// the throttle and brake; otherwise they move the menu focus as the d-pad does.
// Only the port the keyboard stands in for (port 0) heeds it.
void PlatInputSetKeyboardDriving(s32 port, bool driving);
bool PlatInputKeyboardDriving();

// Buttons pressed and released between two reads of the game would be lost:
// the interactive devices latch such presses, and the game's pad driver takes
// (and clears) them once a read. Scripts and tests never latch.
void PlatInputLatchButtons(s32 port, u16 buttons);
u16 PlatInputTakeLatchedButtons(s32 port);
