// Planar shadows of motion objects: one by day from the scene's light, four
// at night from the stadium lights, drawn in one pass before the characters.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct MotObj_t;

constexpr u32 DMSDW_MAX_OBJECTS = 24;
constexpr u8 DMSDW_DAY_SHADOWS = 1;
constexpr u8 DMSDW_NIGHT_SHADOWS = 4;
constexpr f32 DMSDW_PLANE_LIFT = 0.05f;
constexpr f32 DMSDW_MAX_SHEAR = 2.0f;
constexpr f32 DMSDW_MIN_ELEVATION = 0.01f;

struct DMSdwObj_t {
  MotObj_t* pObj;
  DMSdwObj_t* pNext;
};
struct DMSdwInfo_t {
  u32 uNightCount1;
  f32 fNightElev1;
  u32 uNightCount2;
  f32 fNightElev2;
  f32 fDayElev;
  Vec3_t DayDir;
  u8 uNumShadows;
  u8 bNight;
};
extern DMSdwInfo_t _DMSdw_Info;

void DMSdwInit();
void DMSdwShutdown();
u8 DMSdwGetNumShadows();
// 1 when registered; 0 when the list is full (logged) or the object is null.
u8 DMSdwRegisterObject(MotObj_t* pObj);
void DMSdwUnRegisterObject(MotObj_t* pObj);
// Unregisters the object whose motion-object record this is (a deleted
// object must not stay in the list).
struct LLMotObjDef_t;
void DMSdwUnRegisterDef(const LLMotObjDef_t* pDef);
u32 DMSdwNumRegistered();
void DMSdwInitDayShadowParams(MotObj_t* pObj, f32 groundHeight);
void DMSdwInitNightShadowParams(MotObj_t* pObj, const Vec3_t* pPos, const Vec2_t* pForward, f32 groundHeight);
void DMSdwSetDayShadowParams(MotObj_t* pObj, const Vec3_t* pLightDir, f32 height);
void DMSdwSetNightShadowParams(MotObj_t* pObj, const Vec3_t* pLightDirs, f32 height);
void DMSdwUpdateDayShadowHeight(MotObj_t* pObj, f32 height);
void DMSdwUpdateNightShadowHeight(MotObj_t* pObj, f32 height);
void DMSdwRender();

// The matrix that moves every point along L onto the plane z = h + 0.05.
void _DMSdwConstructShadowMatrix(const Vec3_t* pLight, Mat_t* pMat, f32 height);
// The four night directions (normalised) at a lap fraction.
void _DMSdwNightDirections(f32 lap, const Vec2_t* pForward, Vec3_t out[4]);
// The four night shadow matrices of an object at a track position.
void _DMSdwCalcNightShadowMatricies(const Vec3_t* pPos, Mat_t* pMats, const Vec2_t* pForward, f32 height);
// Night stadium-light directions on the track, and the day elevation, as the
// database gives them.
void _DMSdwInitDBData();
// A light's elevation, never at or below the horizon (0.01 then).
f32 _DMSdwElevation(f32 stored);

void LLDMShadowInit();
void LLDMShadowShutdown();
void LLDMShadowPreRender();
void LLDMShadowRender(DMSdwObj_t* pList);
// One object's shadows, each drawn in its two passes.
void _LLDMShadowRender(MotObj_t* pObj);
void LLDMShadowPostRender();
// Whether an object's flags ask for a shadow (drawn and not bit 5).
inline bool DMSdwCasts(u32 flags) { return (flags & 0x0A) && !(flags & 0x20); }
