// Controller ports: the pad library, the serial probe and the steering-wheel
// serial driver, and the handheld link's status, as the game calls them.
//
// Behind them each of the four ports holds what the host put there: nothing,
// a pad, a steering wheel or a handheld link cable, fed by the script device
// (`pad`, `wheel`, `plug`, `unplug`), by SDL2 game controllers and the
// keyboard when asked (`input.h`), or by tests.
#pragma once
#include "platform/types.h"

inline constexpr s32 PAD_MAX_CONTROLLERS = 4;

// Button word bits.
inline constexpr u16 PAD_BUTTON_LEFT = 0x0001;
inline constexpr u16 PAD_BUTTON_RIGHT = 0x0002;
inline constexpr u16 PAD_BUTTON_DOWN = 0x0004;
inline constexpr u16 PAD_BUTTON_UP = 0x0008;
inline constexpr u16 PAD_TRIGGER_Z = 0x0010;
inline constexpr u16 PAD_TRIGGER_R = 0x0020;
inline constexpr u16 PAD_TRIGGER_L = 0x0040;
inline constexpr u16 PAD_BUTTON_A = 0x0100;
inline constexpr u16 PAD_BUTTON_B = 0x0200;
inline constexpr u16 PAD_BUTTON_X = 0x0400;
inline constexpr u16 PAD_BUTTON_Y = 0x0800;
inline constexpr u16 PAD_BUTTON_START = 0x1000;

// Error field of a status record.
inline constexpr s8 PAD_ERR_NONE = 0;
inline constexpr s8 PAD_ERR_NO_CONTROLLER = -1;
inline constexpr s8 PAD_ERR_NOT_READY = -2;
inline constexpr s8 PAD_ERR_TRANSFER = -3;

inline constexpr u32 PAD_CHAN0_BIT = 0x80000000u;  // PADReset mask bit of port 0; port p is this >> p

inline constexpr u32 PAD_MOTOR_STOP = 0;
inline constexpr u32 PAD_MOTOR_RUMBLE = 1;
inline constexpr u32 PAD_MOTOR_STOP_HARD = 2;

// Clamp ranges applied by PADClamp: a dead zone taken off each stick axis,
// then a limit; triggers below their floor read 0.
inline constexpr s32 PAD_STICK_DEAD = 15;
inline constexpr s32 PAD_STICK_MAX = 72;
inline constexpr s32 PAD_SUBSTICK_DEAD = 15;
inline constexpr s32 PAD_SUBSTICK_MAX = 59;
inline constexpr s32 PAD_TRIGGER_FLOOR = 30;
inline constexpr s32 PAD_TRIGGER_MAX = 180;

struct PADStatus {
  u16 button;
  s8 stickX;
  s8 stickY;  // up positive
  s8 substickX;
  s8 substickY;
  u8 triggerLeft;
  u8 triggerRight;
  u8 analogA;
  u8 analogB;
  s8 err;
};

bool PADInit();
// Reads the four ports; returns the PADReset mask bits of the ports that
// answered.
u32 PADRead(PADStatus* status);
// Applies the clamp ranges to the four records read.
void PADClamp(PADStatus* status);
// Resets the ports of the mask (the pads answer again at the next read).
bool PADReset(u32 mask);
// Rumble on (PAD_MOTOR_RUMBLE) or off.
void PADControlMotor(s32 chan, u32 command);

// Serial probe results.
inline constexpr u32 SI_ERROR_NO_RESPONSE = 0x08;
inline constexpr u32 SI_ERROR_COLLISION = 0x40;
inline constexpr u32 SI_ERROR_BUSY = 0x80;
inline constexpr u32 SI_TYPE_PAD = 0x09000000;
inline constexpr u32 SI_TYPE_STEERING = 0x08000000;
inline constexpr u32 SI_TYPE_LINK = 0x00040000;
u32 SIProbe(s32 chan);

// The steering wheel's serial driver.
struct SISteeringStatus {
  u16 button;  // the pad's bit layout
  u8 misc;     // 0x08 pedals attached
  s8 wheel;
  u8 accelerator;
  u8 brake;
  u8 leftPaddle;
  u8 rightPaddle;
  s8 err;  // 0 good, -1 no wheel, -3 transfer error
};
inline constexpr s8 SI_STEERING_ERR_TRANSFER = -3;
inline constexpr u8 SI_STEERING_MISC_PEDALS = 0x08;
inline constexpr u32 SI_STEERING_FORCE = 0x0600;
inline constexpr u32 SI_STEERING_STOP = 0x0400;
using SISteeringResetCallback = void (*)(s32 chan, s32 result);
using SISteeringSamplingCallback = void (*)();
// 0 when the reset started (the callback runs at once with the result), -1
// when no wheel answers on the channel.
s32 SIResetSteeringAsync(s32 chan, SISteeringResetCallback callback);
// Copies the channel's latest sample; returns its error field.
s32 SIReadSteering(s32 chan, SISteeringStatus* status);
// Installs the callback run at every sampling (each retrace); returns the old one.
SISteeringSamplingCallback SISetSteeringSamplingCallback(SISteeringSamplingCallback callback);
// Sends a motor command (SI_STEERING_FORCE with a level -128..128, or
// SI_STEERING_STOP); 0, or -1 when no wheel is there.
s32 SIControlSteering(s32 chan, u32 control, s32 level);

// The handheld link.
inline constexpr s32 GBA_READY = 0;
inline constexpr s32 GBA_NOT_READY = 1;
void GBAInit();
s32 GBAGetStatus(s32 chan, u8* status);
