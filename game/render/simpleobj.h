// Simple objects: the blimp, the second flyer and banner planes flying the
// track's flight lines, and the turning tower tops, with their models from
// simpobj.dat.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/vector/vector.h"
#include "game/world/ptrack_query.h"
#include "platform/types.h"

enum SimpleObjType_t : u32 {
  SIMPLEOBJ_BLIMP = 0,
  SIMPLEOBJ_FLYER = 1,
  SIMPLEOBJ_BANNERPLANE = 2,
  SIMPLEOBJ_TOWERTOP = 3,
  SIMPLEOBJ_NUM_TYPES = 4,
};
// Line types of types 0-2, and the track object type of the tower tops.
inline constexpr s32 kSimpleObjLineTypes[3] = {13, 15, 16};
inline constexpr u32 kSimpleObjTowerTopObject = 0;
inline constexpr f32 kSimpleObjMphToFps = 1.4666667f;
inline constexpr f32 kSimpleObjBlimpSpeed = 0.3f;
inline constexpr f32 kSimpleObjDegToAngle = 46603.38f;
inline constexpr u32 kSimpleObjMaxBanners = 5;
inline constexpr u32 kSimpleObjBannerModel = 92;
inline constexpr u32 kSimpleObjBannerBase = 98;
inline constexpr u32 kSimpleObjTowerTopBase = 6;

struct SimpleObj_t {
  u32 type;
  Mat_t world;
  u32 vis[5];
  u32 best;
  f32 speed;  // feet per second (lines) or degrees per tick (rotation)
  LineLocId_t line;
  u8 active;
  f32 extra;
  Orient3_t orient;
  Mat_t orientMat;
  Vec4_t pos;
  u32 motion;  // 0 along a line, 1 rotation
};

// The objects of a type and their count (null / 0 while not started).
SimpleObj_t* SimpleObjGetObjects(u32 type, u32* count);

void SimpleObjInit();
void SimpleObjShutdown();
void SimpleObjReset();
void SimpleObjUpdate(u32 ticks);
// A banner entry not chosen yet (O + 98 .. O + 102); -1 once all five are.
s32 SimpleObjRandomlySelectBannerID();
void SimpleObjClearBanners();
u32 SimpleObjGetScoringTopTowerResID();
u8 SimpleObjGetDraw();

void LLSimpleObjInit();
void LLSimpleObjShutdown();
void LLSimpleObjClipUpdate();
// The same over the viewports given (null: none): world matrices, each
// object's and banner's visibility and their best.
struct VptRenderViewport_t;
void LLSimpleObjCull(const VptRenderViewport_t* const* vpts, u32 n);
// Loads from entries already in memory (entry i at images[i], the caller
// keeps them) instead of simpobj.dat.
void LLSimpleObjInitImages(void* const* images, const u32* sizes, u32 count);
void LLSimpleObjRenderAll();
