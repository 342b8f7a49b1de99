// Optics state shared by the effect pools and the renderer.
#pragma once
#include "Source/Common/Resource/res.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/optics.h"

struct OpticsResource_T {
  s32 iResFile;  // the resource manager's fixed-file index
  u32 uResIndex;
  void* pData;
  s32 iRefCount;
  TMTexLib_t TexLib;
};

extern OpticalEffect_T* pOpticalEffectList[kOpticsMaxEffects];
extern u32 NumOpticalEffects;
extern OpticsResource_T OpticsResInfo[OPTICS_RES_NUM];

// One queued quad of a viewport draw.
struct LLOpticsRenderItem {
  Vec3_t vPos;  // world, or viewport screen units (x 320, 240 once drawn)
  f32 fWidth, fHeight;
  f32 afColor[4];
  u32 uDepthMode;  // the effect's visibility test; 2 depth-tested
  u32 uWorld;      // 1 world-space, 0 screen-space
};
// The last viewport draw's list of a glow type.
const LLOpticsRenderItem* LLOpticsGetRenderList(u32 type, u32* count);
