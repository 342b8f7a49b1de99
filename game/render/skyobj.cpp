// Sky, game side: picks the dome and cloud entries of tk_sky.dat for the
// track and its time of day, creates the sun effect, and per frame drives
// the dusk colour blend and the sun's place and colour.
#include "game/render/skyobj.h"

#include <algorithm>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/render/env.h"
#include "game/render/optics.h"
#include "game/render/presrand.h"

// Chooses the sky models for a race, loads them, and keeps the sun and the dusk tint in step with
// the environment settings. SkyObjAddObjType builds the sky once: it picks a dome and cloud pair,
// loads it, primes the blend and asks optics for a sun effect. After that SkyObjProcessObj runs
// the blend and then the sun on each call, and SkyObjDelObjType undoes the setup so that the sky
// can be built again. The rules for choice, colour, fade and blend are plain functions of their
// arguments, with the random draw passed in.
Vec3_t LLSkyObj_SunPos = {0, 0, 0};
f32 LLSkyObj_SunColor[4] = {1, 1, 1, 1};
SkyObjColorBlend_t _SkyObj_ColorBlend = {};
s32 _SkyObj_DomeResID = -1;
s32 _SkyObj_CloudResID = -1;
u8 _SkyObj_bActive = 0;

namespace {

constexpr u32 kSkyFile = 4;
SkyObj_t* s_sky = nullptr;
// Remembers whether the sky file was opened, because a sky without entries skips opening it and
// teardown must then not close it.
bool s_fileOpen = false;

// select 'KCRT'.'AYKS' into :s8 and 'KCRT'.'BYKS' into :s8 from 'KCRT' inner join 'FNIG' on ...
constexpr char kSqlSkyTypes[] =
    "\x91 'KCRT'.'AYKS' \x97 \x80 \xB8 'KCRT'.'BYKS' \x97 \x80 \x96 'KCRT' \x98 \x99 'FNIG' \x9D 'KCRT'.'DIRT' = "
    "'FNIG'.'DIRT'";
// select 'KCRT'.'EBKS' into :u16 ...
constexpr char kSqlSkyBase[] = "\x91 'KCRT'.'EBKS' \x97 \x84 \x96 'KCRT' \x98 \x99 'FNIG' \x9D 'KCRT'.'DIRT' = 'FNIG'.'DIRT'";

void ResetBlend(const EnvSettings_t* env) {
  _SkyObj_ColorBlend.fFractionAtReset = env->fDayStageFraction;
  _SkyObj_ColorBlend.uStageAtReset = env->uDayStage;
  _SkyObj_ColorBlend.fCurrentBlend = 0.0f;
  _SkyObj_ColorBlend.uTicks = 0;
}

void BlendUpdate(u32 ticks) {
  const EnvSettings_t* env = EnvGetCurrent();
  if (!env) return;
  SkyObjColorBlend_t& b = _SkyObj_ColorBlend;
  // Time of day running backwards means the clock was set back, so the blend restarts from the
  // current stage. The tick count is put past the limit to make the step below run in this same
  // call.
  if (env->uTimeOfDay < b.uLastTime) {
    ResetBlend(env);
    b.uTicks = kSkyBlendTicks + 1;
  }
  b.uTicks += ticks;
  if (b.uTicks > kSkyBlendTicks) {
    // Only a blend reset during dusk moves, and it stops once it reaches 1. A reset in another
    // stage leaves the colours alone even when dusk comes later.
    if (b.uStageAtReset == SKY_STAGE_DUSK && b.fCurrentBlend < 1.0f) {
      const f32 t = SkyObjBlendValue(b.fFractionAtReset, env->uDayStage, env->fDayStageFraction);
      LLSkyObjDomeColorBlend(t);
      LLCloudColorBlend(t);
      b.fCurrentBlend = t;
    }
    b.uTicks = 0;
  }
  b.uLastTime = env->uTimeOfDay;
}

void SunUpdate() {
  const EnvSettings_t* env = EnvGetCurrent();
  if (!env) return;
  OpticalEffect_T* sun = s_sky ? s_sky->pSun : nullptr;
  // At night the effect is only switched off; the global position and colour keep their last
  // values.
  if (env->uDayStage == SKY_STAGE_NIGHT) {
    if (sun) sun->bOn = 0;
    return;
  }
  const Vec3_t pos = {env->vSunDir.vx * kSkySunDistance, env->vSunDir.vy * kSkySunDistance,
                      env->vSunDir.vz * kSkySunDistance};
  const Vec3_t c = SkyObjSunColor(env->fSunFraction);
  // Optics may be absent or full: then there is no effect to place.
  if (sun) {
    sun->bOn = 1;
    sun->vPos = pos;
    if (sun->pFirst) sun->pFirst->afColor[0] = c.vx, sun->pFirst->afColor[1] = c.vy, sun->pFirst->afColor[2] = c.vz;
  }
  LLSkyObj_SunPos = pos;
  // The globals are capped at 1 while the effect above gets the full values: noon's 1.05 green and
  // 1.1 blue both become 1 here.
  LLSkyObj_SunColor[0] = std::min(c.vx, 1.0f);
  LLSkyObj_SunColor[1] = std::min(c.vy, 1.0f);
  LLSkyObj_SunColor[2] = std::min(c.vz, 1.0f);
  LLSkyObj_SunColor[3] = SkyObjSunFade(env->uDayStage, env->fDayStageFraction);
}

}  // namespace

SkyObjChoice_t SkyObjChooseEntries(s8 a, s8 b, u16 base, u32 stage, SkyObjRandFn rand) {
  // An a of -1 means no sky types, whatever b holds; a b of -1 leaves a single choice.
  const s32 n = a == -1 ? 0 : b == -1 ? 1 : 2;
  if (n > 0) {
    const s32 pick = rand(n);
    // With a = -2 the entries come from base instead of the type tables: base 300 gives dome 300
    // with clouds 404, or dome 352 with clouds 456.
    if (a == -2) {
      const s32 bb = s32(base);
      return pick == 0 ? SkyObjChoice_t{bb, bb + kSkyBaseCloudStep}
                       : SkyObjChoice_t{bb + kSkyBaseDomeStep, bb + kSkyBaseDomeStep + kSkyBaseCloudStep};
    }
    const s32 type = pick == 0 ? a : b;
    if (type < 0 || type >= s32(kSkyTypes)) return {-1, -1};
    return {kSkyDomeEntries[type], kSkyCloudEntries[type]};
  }
  if (stage > SKY_STAGE_NIGHT || kSkyDomeRange[stage][0] < 0) return {-1, -1};
  // One draw serves both ranges, so dome and clouds stay a matching pair: by day, r = 3 gives 211
  // and 222.
  const s32 r = rand(kSkyDomeRange[stage][1] - kSkyDomeRange[stage][0] + 1);
  return {kSkyDomeRange[stage][0] + r, kSkyCloudRange[stage][0] + r};
}

Vec3_t SkyObjSunColor(f32 f) {
  const Vec3_t& lo = kSkySunLow;
  const Vec3_t& hi = kSkySunNoon;
  // Low colour to noon over the first half and back over the second: f = 0.25 and f = 0.75 both
  // give {1.15, 0.98, 0.94}.
  if (f <= 0.5f) {
    const f32 t = 2.0f * f;
    return {lo.vx + (hi.vx - lo.vx) * t, lo.vy + (hi.vy - lo.vy) * t, lo.vz + (hi.vz - lo.vz) * t};
  }
  const f32 t = 2.0f * (f - 0.5f);
  return {hi.vx + (lo.vx - hi.vx) * t, hi.vy + (lo.vy - hi.vy) * t, hi.vz + (lo.vz - hi.vz) * t};
}

f32 SkyObjSunFade(u32 stage, f32 fraction) {
  // The scale is 1 / 0.075, so the fade starts from 1 without a jump at 0.925; at 0.97 it is 0.4.
  return (stage == SKY_STAGE_DUSK && fraction > kSkyDuskFadeFrom) ? (1.0f - fraction) * kSkyDuskFadeScale : 1.0f;
}

f32 SkyObjBlendValue(f32 f0, u32 stage, f32 fraction) {
  if (stage == SKY_STAGE_NIGHT) return 1.0f;
  // A reset at the very end of dusk has no way left to go: fully blended.
  if (!(f0 < 1.0f)) return 1.0f;
  // Share of the remaining dusk that has passed: reset at 0.5, a fraction of 0.75 gives 0.5.
  return (fraction - f0) / (1.0f - f0);
}

void SkyObjDetermineResIDs() {
  s8 a = -1, b = -1;
  // A failed query may leave one value written, so both are put back to -1 and the day stage
  // decides.
  if (QDbCompilePerformOp(nullptr, kSqlSkyTypes, &a, &b) != QDB_ERROR_NONE) a = b = -1;
  u16 base = 0;
  if (a == -2 && QDbCompilePerformOp(nullptr, kSqlSkyBase, &base) != QDB_ERROR_NONE) base = 0;
  const SkyObjChoice_t c = SkyObjChooseEntries(a, b, base, EnvGetCurrent() ? EnvGetCurrent()->uDayStage : EnvQueryDBForDayStage(), PresRand32);
  _SkyObj_DomeResID = c.dome;
  _SkyObj_CloudResID = c.cloud;
}

void SkyObjAddObjType() {
  if (s_sky) return;
  s_sky = static_cast<SkyObj_t*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(SkyObj_t), MEM_FLAG_ALIGN32, 0));
  if (!s_sky) return;
  s_sky->pSun = nullptr;
  LLSkyObjInit();
  SkyObjDetermineResIDs();
  // Dawn without sky types has no entries: nothing is loaded or drawn.
  if (_SkyObj_DomeResID >= 0) {
    ResManOpenResource(kSkyFile);
    s_fileOpen = true;
    LLSkyObjLoadDome(_SkyObj_DomeResID);
    LLCloudInit();
    LLCloudLoadModel(_SkyObj_CloudResID);
  }
  const EnvSettings_t* env = EnvGetCurrent();
  if (env) {
    ResetBlend(env);
    // Set before BlendUpdate, which would otherwise compare against the time left by an earlier
    // sky.
    _SkyObj_ColorBlend.uLastTime = env->uTimeOfDay;
  }
  _SkyObj_ColorBlend.uTicks = 0;
  // One tick over the limit forces a first blend step now instead of after 120 ticks.
  BlendUpdate(kSkyBlendTicks + 1);
  _SkyObj_bActive = 1;
  s_sky->pSun = OpticsAddEffect(env && env->uDayStage == SKY_STAGE_DAY ? &OPTICS_PARM_EFFECT_SUN : &OPTICS_PARM_EFFECT_SUN_DUSK);
  for (const OpticsSecondaryParmBlock& f : OPTICS_PARM_SECONDARY_FLARES) OpticsAddSecondary(s_sky->pSun, &f);
}

void SkyObjDelObjType() {
  if (!s_sky) return;
  LLCloudUnloadModel();
  LLCloudShutdown();
  LLSkyObjUnloadDome();
  LLSkyObjShutdown();
  if (s_fileOpen) ResManCloseResource(kSkyFile);
  s_fileOpen = false;
  _SkyObj_DomeResID = _SkyObj_CloudResID = -1;
  // The effect pointer lives in s_sky, so the effect has to go before that memory is freed.
  if (s_sky->pSun) OpticsRemoveEffect(s_sky->pSun);
  MemFree(s_sky);
  s_sky = nullptr;
  _SkyObj_bActive = 0;
}

OpticalEffect_T* SkyObjGetSunEffect() { return s_sky ? s_sky->pSun : nullptr; }

void SkyObjProcessObj(u32 ticks) {
  if (!_SkyObj_bActive) return;
  BlendUpdate(ticks);
  SunUpdate();
}
