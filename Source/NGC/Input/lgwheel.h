// Steering-wheel library: opens up to four force-feedback wheels on the
// serial ports, calibrates wheel, pedals and paddles on the fly, publishes a
// position per wheel and mixes up to 64 force effects per wheel into the
// motor force, all at sampling time.
#pragma once
#include "platform/pad.h"
#include "platform/types.h"

inline constexpr s32 LG_MAX_DEVICES = 4;
inline constexpr s32 LG_MAX_EFFECTS = 64;

inline constexpr s32 LG_SUCCESS = 0;
inline constexpr s32 LG_ERR_BAD_ARG = -2;
inline constexpr s32 LG_ERR_ALREADY_OPEN = -3;
inline constexpr s32 LG_ERR_NO_ANSWER = -4;
inline constexpr s32 LG_ERR_NO_SLOT = -5;

inline constexpr s32 LG_PROPERTY_GAIN = 3;
inline constexpr u32 LG_DURATION_INFINITE = 0xFFFFFFFFu;

enum LGEffectTypeE : u8 {
  LG_TYPE_CONSTANT = 0,
  LG_TYPE_RAMP = 1,
  LG_TYPE_SINE = 2,
  LG_TYPE_SQUARE = 3,
  LG_TYPE_TRIANGLE = 4,
  LG_TYPE_SAWTOOTHUP = 5,
  LG_TYPE_SAWTOOTHDOWN = 6,
  LG_TYPE_SPRING = 7,
  LG_TYPE_DAMPER = 8,
};

struct LGPosition {
  u16 button;
  u8 misc;
  s8 wheel;
  u8 accelerator;
  u8 brake;
  s8 combined;
  u8 triggerLeft;
  u8 triggerRight;
  s8 err;
};
static_assert(sizeof(LGPosition) == 10);

struct LGEnvelopeParams {
  u32 attackTime;
  u32 fadeTime;
  u8 attackLevel;
  u8 fadeLevel;
  u8 pad[2];
};
struct LGConstantForceParams {
  s16 magnitude;
  u16 direction;
  LGEnvelopeParams envelope;
};
struct LGRampForceParams {
  s16 magnitudeStart;
  s16 magnitudeEnd;
  u16 direction;
};
struct LGPeriodicForceParams {
  u8 magnitude;
  u8 pad;
  u16 direction;
  u16 period;
  u16 phase;
  s16 offset;
  u8 pad2[2];
  LGEnvelopeParams envelope;
};
struct LGConditionForceParams {
  s8 offset;
  u8 deadband;
  u8 saturationNeg;
  u8 saturationPos;
  s16 coefficientNeg;
  s16 coefficientPos;
};
struct LGForceEffect {
  u8 type;
  u8 pad[3];
  u32 duration;
  u32 startDelay;
  union {
    LGConstantForceParams constant;
    LGRampForceParams ramp;
    LGPeriodicForceParams periodic;
    LGConditionForceParams condition;
  } p;
};

s32 LGInit();
s32 LGOpen(s32 channel, s32* handle);
s32 LGClose(s32 handle);
s32 LGSetDeviceProperty(s32 handle, s32 property, s32 value);
s32 LGRead(LGPosition* positions);
s32 LGDownloadForceEffect(s32 handle, u32* effect, const LGForceEffect* description);
s32 LGUpdateForceEffect(u32 effect, const LGForceEffect* description);
s32 LGStartForceEffect(u32 effect);
s32 LGStopForceEffect(u32 effect);
s32 LGDestroyForceEffect(u32 effect);
// The serial driver's reset completion.
void SteeringResetCallback(s32 channel, s32 result);
// The sampling callback: reads, calibrates and drives every open wheel.
void SteeringSamplingCallback();
// Forgets every wheel and effect (tests; the library starts again at LGInit).
void LGReset();
// A wheel's last sent force, the output of one effect (tests and logs).
s32 LGGetLastForce(s32 channel);
s32 LGGetEffectOutput(u32 effect);
// One effect as stored (tests and logs): LG_SUCCESS, or LG_ERR_BAD_ARG for an
// empty slot or a closed wheel.
struct LGEffectState {
  u8 type;
  u8 playing;
  u32 duration;
  s32 magnitude;  // constant and periodic
  s32 direction;  // 0..255
  s32 period;     // periodic, ms
};
s32 LGGetEffectState(u32 effect, LGEffectState* out);
// The gamma curve's table entry (0..128).
u8 LGGammaLookup(s32 i);
