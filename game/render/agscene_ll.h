// The autograph scene's low-level side: the fan figures' and the garage's
// models, materials and drawing, and the records they are drawn from.
#pragma once
#include "game/render/motobj.h"
#include "game/render/vlfans.h"
#include "platform/types.h"

// The female fan's drawing record (14 words).
struct LLVLFemaleFanAddParm_t {
  u32 uNode3;        // switch node 3's variant
  u32 aColour[9];    // colour data; [1] is the shirt palette
  u32 uTrousers;     // 0-1
  u32 uHair;         // 0-4
  u32 uPhoto;        // 0-5
  u32 uNoPhoto;
};
static_assert(sizeof(LLVLFemaleFanAddParm_t) == 14 * 4);

// The male fan's drawing record (20 words).
struct LLVLMaleFanAddParm_t {
  LLVLMaleFanGeomData_t Geom;  // body, head, shirt, shades; node 4's variant
  u32 aColour[11];             // colour data; [5], [6], [8] the polo shirt, T-shirt and third palettes
  u32 uTrousers;               // 0-1
  u32 uHair;                   // 0-2
  u32 uPhoto;                  // 0-5
  u32 uNoPhoto;
};
static_assert(sizeof(LLVLMaleFanAddParm_t) == 20 * 4);

// A garage prop's parameters.
struct AutographPropParm_t {
  u32 uSkelIndex;  // into the prop skeletons
  f32 afPos[3];
  u32 uFlags;
  u8 bShadow;
};

void LLVLFemaleFanInit();
void LLVLFemaleFanShutdown();
void LLVLFemaleFanObjAdd(LLMotObjDef_t* pDef);
void LLVLFemaleFanObjDel(LLMotObjDef_t* pDef);
void LLVLFemaleFanDraw(LLMotObjDef_t* pDef, const LLVLFemaleFanAddParm_t* pParm);
void LLVLMaleFanInit();
void LLVLMaleFanShutdown();
void LLVLMaleFanObjAdd(LLMotObjDef_t* pDef);
void LLVLMaleFanObjDel(LLMotObjDef_t* pDef);
void LLVLMaleFanDraw(LLMotObjDef_t* pDef, const LLVLMaleFanAddParm_t* pParm);
void LLAutograph_GarageSceneInit();
void LLAutograph_GarageSceneShutdown();
void LLAutograph_GarageSceneRender();
void LLAutographGarage_AnimObjAdd(LLMotObjDef_t* pDef, const AutographPropParm_t* pProp);
void LLAutographGarage_AnimObjDel(LLMotObjDef_t* pDef);
void LLAutographGarage_AnimObjDraw(LLMotObjDef_t* pDef);
