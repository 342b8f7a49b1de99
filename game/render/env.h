// The race's environment: time of day, day stage, sun and moon directions
// and a slowly wandering wind. The clock starts at the track's start time
// and runs with game time (faster in short races) inside the track's window.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

inline constexpr u32 ENV_MIDNIGHT = 86400;
inline constexpr u32 ENV_DAWN_MIDWAY = 25200;
inline constexpr u32 ENV_DAWN_DUR_IN = 1800;
inline constexpr u32 ENV_DAWN_DUR_OUT = 3600;
inline constexpr u32 ENV_DUSK_MIDWAY = 69500;
inline constexpr u32 ENV_DUSK_DUR_IN = 3600;
inline constexpr u32 ENV_DUSK_DUR_OUT = 1800;
inline constexpr u32 ENV_DAWN_BEGIN = ENV_DAWN_MIDWAY - ENV_DAWN_DUR_IN;  // 06:30
inline constexpr u32 ENV_DAWN_END = ENV_DAWN_MIDWAY + ENV_DAWN_DUR_OUT;    // 08:00
inline constexpr u32 ENV_DAWN_DUR = ENV_DAWN_DUR_IN + ENV_DAWN_DUR_OUT;
inline constexpr u32 ENV_DUSK_BEGIN = ENV_DUSK_MIDWAY - ENV_DUSK_DUR_IN;  // 18:18:20
inline constexpr u32 ENV_DUSK_END = ENV_DUSK_MIDWAY + ENV_DUSK_DUR_OUT;    // 19:48:20
inline constexpr u32 ENV_DUSK_DUR = ENV_DUSK_DUR_IN + ENV_DUSK_DUR_OUT;

// Day stages.
enum : u32 { ENV_STAGE_DAWN = 0, ENV_STAGE_DAY = 1, ENV_STAGE_DUSK = 2, ENV_STAGE_NIGHT = 3 };

struct EnvSettings_t {
  u32 uTimeOfDay;  // seconds after midnight
  u32 uStartTime;
  u32 uEndTime;
  u8 bLimit;  // the time of day stays between the limits
  u32 uUpperLimit;
  u32 uLowerLimit;
  u32 uWindDir;  // 24-bit angle
  f32 fWindSpeed;
  u8 bWindHold;
  u32 auUnused[2];
  f32 fSunAzimuth;  // degrees
  f32 fSunElevation;
  Vec3_t vSunDir;
  f32 fSunFraction;  // 0 at dawn begin, 1 at dusk end
  f32 fMoonAzimuth;
  f32 fMoonElevation;
  Vec3_t vMoonDir;
  f32 fMoonFraction;  // 0 at dusk end, 1 at the next dawn begin
  u32 uDayStage;
  f32 fDayStageFraction;
};

// Starts the environment with the settings given; the sun and moon fields
// of settings are written too.
void EnvInit(EnvSettings_t* settings);
// The current record; null before EnvInit and after EnvShutdown.
EnvSettings_t* EnvGetCurrent();
// The day stage of a time of day, and the fraction through it (0 to 1).
u32 EnvCalcDayStage(u32 time, f32* fraction);
// The day stage of the current track's start time, from the database.
u32 EnvQueryDBForDayStage();
// Seconds of day time per second of game time.
u32 EnvGetTimeScale();
// A record without the database for pictures and tests: a day track at
// 13:00, a lit track at 21:00. Starts the environment when it is not.
void EnvStandInSetup(u8 night);
