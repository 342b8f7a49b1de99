// Stand-in environment record: a day track races at 13:00 with the sun high
// in the south-west, a lit track at 21:00 in the night stage.
#include <cmath>

#include "game/render/env.h"

namespace {
EnvSettings_t s_env{};
bool s_ready = false;

constexpr f32 kAzimuth = 225.0f;
constexpr f32 kElevation = 55.0f;
constexpr f32 kDegToRad = 0.017453292f;
}  // namespace

void EnvStandInSetup(u8 night) {
  s_env = {};
  s_env.uTimeOfDay = s_env.uStartTime = s_env.uEndTime = night ? 75600u : 46800u;
  s_env.fSunAzimuth = s_env.fMoonAzimuth = kAzimuth;
  s_env.fSunElevation = night ? -10.0f : kElevation;
  const f32 az = kAzimuth * kDegToRad, el = s_env.fSunElevation * kDegToRad;
  s_env.vSunDir = {std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
  s_env.fSunFraction = night ? 1.0f : 0.6f;
  s_env.uDayStage = night ? 3u : 1u;
  s_env.fDayStageFraction = night ? 0.1f : 0.55f;
  s_ready = true;
}

EnvSettings_t* EnvGetCurrent() {
  if (!s_ready) EnvStandInSetup(0);
  return &s_env;
}
