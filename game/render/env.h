// The race's environment record (time of day, sun, day stage) as the sky
// reads it. Until the environment manager is built, the current record is
// made from the track: day or night by its lighting, a fixed sun.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct EnvSettings_t {
  u32 uTimeOfDay;
  u32 uStartTime;
  u32 uEndTime;
  u8 bLimit;
  u32 uUpperLimit;
  u32 uLowerLimit;
  u32 uWindDir;
  f32 fWindSpeed;
  u8 bWindHold;
  u32 auUnused[2];
  f32 fSunAzimuth;
  f32 fSunElevation;
  Vec3_t vSunDir;
  f32 fSunFraction;
  f32 fMoonAzimuth;
  f32 fMoonElevation;
  Vec3_t vMoonDir;
  f32 fMoonFraction;
  u32 uDayStage;
  f32 fDayStageFraction;
};

// The current record (never null: the stand-in's record).
EnvSettings_t* EnvGetCurrent();
// Rebuilds the stand-in record for a lit (night) or day track.
void EnvStandInSetup(u8 night);
