// Car shadows: per-car day and night records and the passes that draw them.
#pragma once
#include "game/render/llcshadow.h"

struct Car_t;

inline constexpr u32 _CarSdw_MainClr = 0x010104D2;
inline constexpr u32 _CarSdw_BotClr = 0x020204F0;
inline constexpr u32 _CarSdw_NightClr = 0x01010478;

struct CarSdwDayRec_t {
  f32 fAmount;
  f32 afPlane[4];
  const Mat_t* pCarMatrix;
  u16 uMainTemplate;
  u16 uBotTemplate;
  u16 uFadeTemplate;
  u8 uMainAlpha;
  u8 uFadeAlpha;
  u8 uBotAlpha;
};
struct CarSdwNightRec_t {
  f32 afPlane[4];
  const Mat_t* pCarMatrix;
  f32 afAmount[4];
  Vec3_t aLightDir[4];
  u8 auAlpha[4];
  u8 auTemplate[4];
};
struct CarSdwRow_t {
  s32 iCount;
  f32 fHeight;
};
struct CarSdwInfo_t {
  CarSdwDraw_t Draw;
  void* pModelRes;
  u32 uModelRes;
  void* pTexRes;
  u32 uTexRes;
  CarSdwDayRec_t* pDay;      // 44
  CarSdwNightRec_t* pNight;  // 44
  u32* puVptMasks;           // 44
  s32 iNumRecs;
  u8 bNight;
  f32 fElevation;
  CarSdwRow_t aRows[2];
};
extern CarSdwInfo_t CarSdw_Info;

// Resource ids of the shadow model and texture library of a series and
// production car model.
u32 CarSdwModelRes(s32 series, s32 carModel);
u32 CarSdwTexRes(s32 series, s32 carModel);
// The database parameters: the day elevation (held to 0..1), the night rows
// (a count below 5 is 5, a height not above 0 is 0.01; swapped on a
// clockwise track), the depth value.
void SdwCalcDayDBParms(f32* elevation);
void SdwCalcNightDBParms(s32* count1, s32* count2, f32* height1, f32* height2);
f32 SdwDBDepthValue();
void _CarSdwSetLightInfo();
// The rules over the stored values.
f32 _SdwDayElevation(f32 stored);
void _SdwNightRows(const CarSdwRow_t stored[2], bool clockwise, CarSdwRow_t out[2]);
// The rules of one car's records (inputs as the passes gather them).
struct CarSdwDayIn_t {
  Vec3_t X, Y, Z, P;
  f32 afPlane[4];  // the track location's, before the raise
  Vec2_t H;
  Vec3_t D;
};
void _CarSdwSetDayCarInfo(const CarSdwDayIn_t& in, CarSdwDayRec_t* out);
struct CarSdwNightIn_t {
  Vec3_t X, Y, P;
  f32 afPlane[4];
  Vec2_t T;    // unit tangent of the reference line
  f32 fLap;    // lap number plus the fraction
  CarSdwRow_t aRows[2];
};
void _CarSdwSetNightCarInfo(const CarSdwNightIn_t& in, CarSdwNightRec_t* out);
// Passes run (tests: the pass is not journaled).
u32 CarSdwPassCount();
// F of the night strengths, and an alpha from it.
f32 CarSdwNightStrength(f32 x);
u8 CarSdwNightAlpha(f32 x);
