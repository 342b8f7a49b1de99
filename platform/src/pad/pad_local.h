// Internals of the host controller ports shared with the SDL2 devices.
#pragma once
#include "platform/input.h"

namespace plat::internal {
// Retrace n: the SDL2 devices are read, then the steering wheels sampled.
void InputRetrace(u32 retrace);
void InputReset();

// SDL2 side (pad_sdl.cpp).
void InputSdlPoll();
void InputSdlMotor(s32 port, bool on);
void InputSdlForce(s32 port, s32 level);
// A key of the window went down or up (the window's thread); `repeat` marks
// the window system's auto-repeat of a held key.
void InputSdlKey(int scancode, bool down, bool repeat);

// A joystick that SDL2 does not know as a game controller (many wheels), as
// read: its axes (with the value each had when it was opened, so a pedal's
// rest is known whichever end it rests at), buttons as bits and the first hat.
inline constexpr s32 kJoystickAxes = 8;
struct JoystickReading {
  s32 axes = 0;
  s16 axis[kJoystickAxes] = {};
  s16 rest[kJoystickAxes] = {};
  u32 buttons = 0;  // bit b: button b
  u8 hat = 0;       // 1 up, 2 right, 4 down, 8 left
};
// The mappings of such a joystick onto a pad or a steering wheel: the fields
// the joystick drives are replaced, the others kept.
void JoystickToPad(const JoystickReading& r, PADStatus* pad);
void JoystickToWheel(const JoystickReading& r, SISteeringStatus* wheel);
}  // namespace plat::internal
