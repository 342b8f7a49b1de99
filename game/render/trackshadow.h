// Track shadows on cars: the per-car shadow state.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct TrackShadowInfo_t {
  f32 afCurve[3][4];
  Vec3_t vNearest;
  s32 iCurveSegment;
  f32 fCurveT;
  f32 fDistSqr;
  s8 cQuad;
  s8 cLockedQuad;
  u8 uCurveFlags;
  u8 uQuad50;
  u8 uQuad49;
  s8 cCurve;
  u8 uCurveTexture;
};

// Resets a car's shadow state.
void TrackShadowInfoInit(TrackShadowInfo_t* info);
