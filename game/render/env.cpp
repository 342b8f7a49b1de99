// Environment manager: the race's time of day from the track's window, the
// day stage, the sun and moon directions and the wind. It runs in every race,
// drawn or not: its random draws are part of the race.
#include "game/render/env.h"

#include <cmath>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/allstar.h"
#include "game/race/racestate.h"
#include "game/render/effects.h"
#include "game/render/propmat.h"
#include "game/render/skyobj.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "game/world/track.h"

namespace {
struct EnvCurrent_t {
  f32 fLastFullStep;  // game time in seconds of the last full step
  EnvSettings_t settings;
};

EnvCurrent_t* _Env_pCurrent = nullptr;
// The fixed record of pictures and tests lives outside every heap, which
// those callers reset between uses.
EnvCurrent_t s_fixed{};
EnvSettings_t _Env_Original{};
u32 _EnvTimeScaleFactor = 1;
// Lives for the whole program; the real-time start sets it, so a second
// race's clock does not jump by the time between races.
f32 lastTime = 0.0f;
bool s_lastTimeSet = false;

constexpr f32 kDegToAngle = 46603.38f;
constexpr u32 kAllStarEndTime = 1;

// select 'KCRT'.'TSNE' into :u32 and 'KCRT'.'PSNE' into :u32 from 'KCRT' inner join 'FNIG' on ...
constexpr char kSqlWindow[] =
    "\x91 'KCRT'.'TSNE' \x97 \x85 \xB8 'KCRT'.'PSNE' \x97 \x85 \x96 'KCRT' \x98 \x99 'FNIG' \x9D 'KCRT'.'DIRT' = "
    "'FNIG'.'DIRT'";
constexpr char kSqlStart[] =
    "\x91 'KCRT'.'TSNE' \x97 \x85 \x96 'KCRT' \x98 \x99 'FNIG' \x9D 'KCRT'.'DIRT' = 'FNIG'.'DIRT'";
constexpr char kSqlAzimuth[] =
    "\x91 'KCRT'.'DANE' \x97 \x86 \x96 'KCRT' \x98 \x99 'FNIG' \x9D 'KCRT'.'DIRT' = 'FNIG'.'DIRT'";

f32 Now() { return f32(gameData.uTime) * 0.001f; }
f32 Clamp01(f32 f) { return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f; }

// (-1, 0, 0) turned about Z by the azimuth, then about Y by the elevation, as
// the engine's stack rotations do (on a matrix of our own: the environment
// also steps in races with no viewport).
void GenDirVec(Vec3_t* out, f32 azimuth, f32 elevation) {
  Mat_t m;
  MatMakeUnitMatrix(&m);
  PropMatTurn(&m, 0, 1, AngleT(azimuth * kDegToAngle));
  PropMatTurn(&m, 2, 0, AngleT(elevation * kDegToAngle));
  *out = {-m.m[0], -m.m[4], -m.m[8]};
}

void SunStep(EnvSettings_t* s) {
  const f32 f = Clamp01((f32(s->uTimeOfDay) - f32(ENV_DAWN_BEGIN)) / f32(ENV_DUSK_END - ENV_DAWN_BEGIN));
  s->fSunElevation = f * 182.0f - 1.0f;
  GenDirVec(&s->vSunDir, s->fSunAzimuth, s->fSunElevation);
  s->fSunFraction = f;
}

void MoonStep(EnvSettings_t* s) {
  const u32 t = s->uTimeOfDay < ENV_DUSK_END ? s->uTimeOfDay + ENV_MIDNIGHT : s->uTimeOfDay;
  const f32 f = Clamp01(f32(t - ENV_DUSK_END) / f32(ENV_DAWN_BEGIN + ENV_MIDNIGHT - ENV_DUSK_END));
  s->fMoonElevation = f * 176.5f + 1.75f;
  GenDirVec(&s->vMoonDir, s->fMoonAzimuth, s->fMoonElevation);
  s->fMoonFraction = f;
}

void StageStep(EnvSettings_t* s) { s->uDayStage = EnvCalcDayStage(s->uTimeOfDay, &s->fDayStageFraction); }

const char* StageName(u32 stage) {
  static const char* const kNames[] = {"dawn", "day", "dusk", "night"};
  return stage <= ENV_STAGE_NIGHT ? kNames[stage] : "?";
}

void LogClock(const char* what, const EnvSettings_t* s) {
  const u32 t = s->uTimeOfDay;
  GSLog("env: %s %02u:%02u:%02u (%s), %u s of day a second", what, unsigned(t / 3600 % 24), unsigned(t / 60 % 60),
        unsigned(t % 60), StageName(s->uDayStage), unsigned(_EnvTimeScaleFactor));
}

void WindStep(EnvSettings_t* s) {
  if (s->bWindHold) return;
  f32 r[6];
  for (f32& x : r) x = PosRandF();
  const f32 speedChange = r[0] * 0.033333335f + r[1] * 0.033333335f;
  const s32 dirChange = s32(r[2] * 38.0f) + s32(r[3] * 38.0f);
  const f32 speedCoin = 2.0f * r[4], dirCoin = 2.0f * r[5];
  bool down = s->fWindSpeed >= _Env_Original.fWindSpeed ? speedCoin >= 0.5f : speedCoin < 0.5f;
  s->fWindSpeed = Clamp01(down ? s->fWindSpeed - speedChange : s->fWindSpeed + speedChange);
  const s32 diff = s32(s->uWindDir) - s32(_Env_Original.uWindDir);
  down = diff == MathAngleDiff(AngleT(s->uWindDir), AngleT(_Env_Original.uWindDir)) ? dirCoin >= 0.5f : dirCoin < 0.5f;
  const s32 dir = down ? s32(s->uWindDir) - dirChange : s32(s->uWindDir) + dirChange;
  s->uWindDir = u32(dir) & 0xFFFFFFu;
}

// Whole seconds of game time, scaled, computed signed: a backward step ends
// at the lower limit rather than wrapping to the upper one.
void ClockStep(EnvSettings_t* s) {
  const f32 now = Now();
  if (!s_lastTimeSet) lastTime = now, s_lastTimeSet = true;
  const f32 delta = now - lastTime;
  if (delta > 1.0f || delta < -1.0f) {
    const s64 t = s64(s->uTimeOfDay) + s64(s32(delta)) * s64(_EnvTimeScaleFactor);
    s->uTimeOfDay = t < 0 ? 0u : t > s64(0xFFFFFFFFu) ? 0xFFFFFFFFu : u32(t);
    lastTime = now;
  }
  if (s->bLimit) {
    if (s->uTimeOfDay > s->uUpperLimit) s->uTimeOfDay = s->uUpperLimit;
    if (s->uTimeOfDay < s->uLowerLimit) s->uTimeOfDay = s->uLowerLimit;
  }
}

void InitRealTime(EnvSettings_t* s) {
  s->bLimit = 1;
  u32 start = 0, end = 0;
  QDbCompilePerformOp(nullptr, kSqlWindow, &start, &end);
  // A window backwards would pin the clock at its end; read it as one point.
  if (end < start) end = start;
  s->uStartTime = start, s->uEndTime = end;
  s->uLowerLimit = start, s->uUpperLimit = end, s->uTimeOfDay = start;
  if (AllStarGetCurRaceAllStarType() == s32(kAllStarEndTime)) s->uTimeOfDay = s->uLowerLimit = end;
  lastTime = Now(), s_lastTimeSet = true;
  ClockStep(s);
}

void SetTimeScale() {
  const u8 len = GameGetRaceLength();
  _EnvTimeScaleFactor = len == 4 ? 10 : len == 8 ? 8 : len == 12 ? 5 : 1;
  if (RSGetRaceType() != RS_RACETYPE_RACE && !RSRaceTypeIsDemo()) _EnvTimeScaleFactor = 1;
}
}  // namespace

u32 EnvCalcDayStage(u32 t, f32* fraction) {
  u32 stage;
  f32 f;
  if (t > ENV_DAWN_END && t < ENV_DUSK_BEGIN) {
    stage = ENV_STAGE_DAY, f = f32(t - ENV_DAWN_END) / f32(ENV_DUSK_BEGIN - ENV_DAWN_END);
  } else if (t >= ENV_DUSK_BEGIN && t <= ENV_DUSK_END) {
    stage = ENV_STAGE_DUSK, f = f32(t - ENV_DUSK_BEGIN) / f32(ENV_DUSK_DUR);
  } else if (t >= ENV_DAWN_BEGIN && t <= ENV_DAWN_END) {
    stage = ENV_STAGE_DAWN, f = f32(t - ENV_DAWN_BEGIN) / f32(ENV_DAWN_DUR);
  } else {
    const u32 tt = t < ENV_DUSK_END ? t + ENV_MIDNIGHT : t;
    stage = ENV_STAGE_NIGHT, f = f32(tt - ENV_DUSK_END) / f32(ENV_DAWN_BEGIN + ENV_MIDNIGHT - ENV_DUSK_END);
  }
  // Times past midnight of the next day (outside any window) stay in range.
  if (fraction) *fraction = Clamp01(f);
  return stage;
}

void EnvInit(EnvSettings_t* settings) {
  f32 azimuth = 0.0f;
  QDbCompilePerformOp(nullptr, kSqlAzimuth, &azimuth);
  if (_Env_pCurrent == &s_fixed) _Env_pCurrent = nullptr;
  if (!_Env_pCurrent)
    _Env_pCurrent = static_cast<EnvCurrent_t*>(MemHAllocMem(MEM_HEAP_DEFAULT, sizeof(EnvCurrent_t), MEM_FLAG_ALIGN32, 0));
  if (!_Env_pCurrent) return;
  *_Env_pCurrent = {};
  SetTimeScale();
  settings->fSunAzimuth = azimuth;
  settings->fSunElevation = 90.0f;
  GenDirVec(&settings->vSunDir, settings->fSunAzimuth, settings->fSunElevation);
  settings->fSunFraction = 0.0f;
  settings->fMoonAzimuth = azimuth;
  settings->fMoonElevation = 90.0f;
  GenDirVec(&settings->vMoonDir, settings->fMoonAzimuth, settings->fMoonElevation);
  settings->fMoonFraction = 0.0f;
  _Env_pCurrent->settings = *settings;
  _Env_Original = *settings;
}

void EnvGameSetup() {
  (void)PosRandF();
  EnvSettings_t s{};
  EnvInit(&s);
  if (!_Env_pCurrent) return;
  EnvSettings_t* cur = &_Env_pCurrent->settings;
  InitRealTime(cur);
  StageStep(cur);
  SunStep(cur);
  MoonStep(cur);
}

// A weekend sets its environment up on its first session (often practice,
// at game speed); the session actually raced must run its own clock, so each
// session's start sets the scale and the window again. No draw is made: the
// race's results stay those of the set-up alone.
void EnvSessionStart() {
  if (!_Env_pCurrent || _Env_pCurrent == &s_fixed) return;
  EnvSettings_t* cur = &_Env_pCurrent->settings;
  SetTimeScale();
  InitRealTime(cur);
  StageStep(cur);
  SunStep(cur);
  MoonStep(cur);
  LogClock("the session's clock starts at", cur);
}

void EnvShutdown() {
  _Env_Original = {};
  if (_Env_pCurrent && _Env_pCurrent != &s_fixed) MemFree(_Env_pCurrent);
  _Env_pCurrent = nullptr;
}

void EnvProcess(u8 bForce, u32 ticks) {
  if (!_Env_pCurrent) return;
  EnvSettings_t* s = &_Env_pCurrent->settings;
  ClockStep(s);
  const f32 now = Now();
  const f32 since = now - _Env_pCurrent->fLastFullStep;
  if (bForce || since > 1.0f || since < -1.0f) {
    _Env_pCurrent->fLastFullStep = now;
    WindStep(s);
    const u32 stage = s->uDayStage;
    StageStep(s);
    if (s->uDayStage != stage) LogClock("the day stage turns at", s);
    SunStep(s);
    MoonStep(s);
  }
  SkyObjProcessObj(ticks);
}

EnvSettings_t* EnvGetCurrent() { return _Env_pCurrent ? &_Env_pCurrent->settings : nullptr; }

u32 EnvQueryDBForDayStage() {
  u32 start = 0;
  QDbCompilePerformOp(nullptr, kSqlStart, &start);
  return EnvCalcDayStage(start, nullptr);
}

u32 EnvGetTimeScale() { return _EnvTimeScaleFactor; }

void EnvStandInSetup(u8 night) {
  _Env_pCurrent = &s_fixed;
  *_Env_pCurrent = {};
  EnvSettings_t& s = _Env_pCurrent->settings;
  constexpr f32 kAzimuth = 225.0f, kElevation = 55.0f, kDegToRad = 0.017453292f;
  s.uTimeOfDay = s.uStartTime = s.uEndTime = night ? 75600u : 46800u;
  s.fSunAzimuth = s.fMoonAzimuth = kAzimuth;
  s.fSunElevation = night ? -10.0f : kElevation;
  const f32 az = kAzimuth * kDegToRad, el = s.fSunElevation * kDegToRad;
  s.vSunDir = {std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
  s.fSunFraction = night ? 1.0f : 0.6f;
  s.uDayStage = night ? ENV_STAGE_NIGHT : ENV_STAGE_DAY;
  s.fDayStageFraction = night ? 0.1f : 0.55f;
  s.bWindHold = 1;
  s.bLimit = 1;
  s.uLowerLimit = s.uUpperLimit = s.uTimeOfDay;
}
