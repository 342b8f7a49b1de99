// Sky of a race: the dome and cloud models of tk_sky.dat chosen per track
// and time of day, the sun's place and colour, the dusk colour blend, and
// the track's distance fog.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct EnvSettings_t;
struct OpticalEffect_T;

// Sky-type maps (20 types) and the entry ranges of the four day stages
// (dawn has none: -1).
inline constexpr u32 kSkyTypes = 20;
inline constexpr s32 kSkyDomeEntries[kSkyTypes] = {208, 209, 210, 211, 212, 213, 214, 215, 216, 217,
                                                   218, 230, 231, 234, 235, 236, 237, 238, 239, 246};
inline constexpr s32 kSkyCloudEntries[kSkyTypes] = {219, 220, 221, 222, 223, 224, 225, 226, 227, 228,
                                                    229, 232, 233, 240, 241, 242, 243, 244, 245, 247};
inline constexpr s32 kSkyDomeRange[4][2] = {{-1, -1}, {208, 218}, {230, 231}, {234, 239}};
inline constexpr s32 kSkyCloudRange[4][2] = {{-1, -1}, {219, 229}, {232, 233}, {240, 245}};
// A base entry B gives dome B or B + 52 and clouds B + 104 or B + 156.
inline constexpr s32 kSkyBaseDomeStep = 52;
inline constexpr s32 kSkyBaseCloudStep = 104;
inline constexpr f32 kSkyFarPlane = 200000.0f;
inline constexpr f32 kSkyModelScale = 0.0328084f;
inline constexpr f32 kSkySunDistance = 30000.0f;
inline constexpr u32 kSkyBlendTicks = 120;
inline constexpr f32 kSkyDuskFadeFrom = 0.925f;
inline constexpr f32 kSkyDuskFadeScale = 13.333333f;
inline constexpr Vec3_t kSkySunNoon = {1.0f, 1.05f, 1.1f};
inline constexpr Vec3_t kSkySunLow = {1.3f, 0.91f, 0.78f};

enum SkyDayStageE : u32 { SKY_STAGE_DAWN = 0, SKY_STAGE_DAY = 1, SKY_STAGE_DUSK = 2, SKY_STAGE_NIGHT = 3 };

struct SkyObjColorBlend_t {
  f32 fFractionAtReset;
  f32 fCurrentBlend;
  u32 uLastTime;
  u32 uTicks;
  u32 uStageAtReset;
};

struct SkyObj_t {
  OpticalEffect_T* pSun;
};

// Sun state rewritten every frame: the sun's place, and its colour (each
// channel at most 1) with the dusk fade factor last.
extern Vec3_t LLSkyObj_SunPos;
extern f32 LLSkyObj_SunColor[4];
extern SkyObjColorBlend_t _SkyObj_ColorBlend;
extern s32 _SkyObj_DomeResID;
extern s32 _SkyObj_CloudResID;
extern u8 _SkyObj_bActive;

// ---- game side ---------------------------------------------------------------------------
void SkyObjAddObjType();
void SkyObjDelObjType();
void SkyObjDetermineResIDs();
void SkyObjProcessObj(u32 ticks);
// The sun's optics effect, null without a sky or when optics had none to give.
OpticalEffect_T* SkyObjGetSunEffect();
// The choice rule: sky types a and b, base entry B (read only for a = -2),
// the day stage of the race time and a draw of 0..n-1 (n the count of
// choices). Writes both entries (-1 for none).
struct SkyObjChoice_t {
  s32 dome, cloud;
};
using SkyObjRandFn = s32 (*)(s32 n);
SkyObjChoice_t SkyObjChooseEntries(s8 a, s8 b, u16 base, u32 stage, SkyObjRandFn rand);
// The sun colour at progress f (0 dawn .. 1 dusk).
Vec3_t SkyObjSunColor(f32 f);
// The dusk fade factor of the sun at a day stage and its fraction.
f32 SkyObjSunFade(u32 stage, f32 fraction);
// One blend step: the blend of a dusk reset at fraction f0 when the current
// stage and fraction are given.
f32 SkyObjBlendValue(f32 f0, u32 stage, f32 fraction);

// ---- dome ----------------------------------------------------------------------------------
void LLSkyObjInit();
void LLSkyObjShutdown();
void LLSkyObjLoadDome(s32 entry);
void LLSkyObjUnloadDome();
void LLSkyObjDomeColorBlend(f32 t);
void LLSkyObjDrawVpt(u32 vpt);
// Dome and clouds in a given projection and camera (the viewport draw's
// middle; golden pictures and fuzzing call it directly).
void LLSkyObjDrawScene(const Mat_t* projection, const Mat_t* camera, u32 vpt);
// Loads a dome or cloud model from an image the caller keeps.
void LLSkyObjLoadDomeImage(void* image, u32 size);
void LLCloudLoadModelImage(void* image, u32 size);
// The dome's bound colour (null while no dome record exists), its model when
// loaded, and its world matrix; for tests and the draw.
const f32* LLSkyObjGetDomeColor();
TMModel_T* LLSkyObjGetDomeModel();
// The world matrix of a sky model: turned to the sun's horizontal angle,
// stood up (y up to z up) and scaled from model units to feet.
void LLSkyObjWorldMatrix(Mat_t* out, const Vec3_t& sunDir);

// ---- clouds -------------------------------------------------------------------------------
void LLCloudInit();
void LLCloudShutdown();
void LLCloudLoadModel(s32 entry);
void LLCloudUnloadModel();
void LLCloudColorBlend(f32 t);
const f32* LLCloudGetColor();
TMModel_T* LLCloudGetModel();
// Clip and draw of the clouds in the sky projection (from the dome's draw).
void LLCloudDrawVpt(const Mat_t* projection, const Mat_t* camera, u32 vpt);

// ---- fog ------------------------------------------------------------------------------------
struct LLFogSettings_t {
  u32 uMode;
  f32 fStart, fEnd;
  u8 r, g, b;
  u8 bEnabled;
  u8 bInitialised;
  u16 uTrack;
};
extern LLFogSettings_t _LLFog_Settings;
inline constexpr f32 kFogNear = 0.5f;
inline constexpr f32 kFogFar = 8000.0f;
u32 LLFogInit(u32 index);
void LLFogEnable(u8 on);
