// Track shadows on cars: for every car the shadow quad and the fence-shadow
// curve it is in, and the texture matrices that project them onto the body.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct TrackShadowInfo_t {
  f32 afCurve[3][4];
  Vec3_t vNearest;
  f32 fCurvePos;  // segment index plus the parameter on it
  f32 fDistSqr;
  s8 cQuad;
  s8 cLockedQuad;
  u8 uCurveFlags;
  u8 uQuad50;
  u8 uQuad49;
  s8 cCurve;
  u8 uCurveTexture;
};

struct Car_t;
struct TMMaterial_t;
struct TMTexture_t;
struct TMClut_t;

// Per track: sun vector, sun elevation cosine, band length b, reach a,
// height factor h and the values derived from them.
struct TrackShadowConstants_t {
  Vec2_t vSun;
  f32 fZero;
  f32 fCosElev;
  f32 fBand;
  f32 fReach;
  f32 fHeight;
  f32 fInvBand;
  f32 fTwoBand;
  f32 fInvTwoBand;
  f32 fReachLimitSqr;
};
extern TrackShadowConstants_t _TrackShadow_Constants;

// What the car drawing reads of a car: the quad and curve texture matrices
// and texture indices (0xFFFF none).
struct TrackShadowCar_t {
  f32 afQuadMtx[3][4];
  f32 afCurveMtx[3][4];
  u16 uQuadTex;
  u16 uCurveTex;
};

// Within this outside measure a car is in a quad.
inline constexpr f32 kTrackShadowQuadSlack = 0.02f;
// Feet added to the reach before a curve is too far.
inline constexpr f32 kTrackShadowReachPad = 17.25f;
// Night or day: below this the sun grazes the fence and casts nothing.
inline constexpr f32 kTrackShadowMinDot = 0.001f;
inline constexpr f32 kTrackShadowMaxHeight = 6.0f;
inline constexpr f32 kTrackShadowShearStep = 4.38f;
// tk_shad.dat entry of the empty texture library.
inline constexpr u32 kTrackShadowEmptyEntry = 52;

// Resets a car's shadow state.
void TrackShadowInfoInit(TrackShadowInfo_t* info);
void TrackShadowInit();
void TrackShadowShutdown();
void TrackShadowCarUpdate();
void TrackShadowUpdateOneCar(Car_t* car);
void TrackShadowCurveInfoUpdate(Car_t* car);
void LtkshadowUpdateCar(Car_t* car);
void LtkshadowMaterialBindQuadTex(TMMaterial_t* material, s32 index);
void LtkshadowMaterialBindCurveTex(TMMaterial_t* material, s32 index);
void LtkshadowMaterialBindHtShearIndTex(TMMaterial_t* material);
void LtkshadowBindHtShearMatrices();
void LtkshadowPosWorldToFrameVec2(Vec2_t* out, const Vec3_t* position, s32 quad);
// The car drawing's record of a car; null for a car outside the field.
const TrackShadowCar_t* LtkshadowGetCar(const Car_t* car);

// ---- the rules, for the loaders and tests ----
// The track table's shadow values: band, reach, height, fixed sun, the
// height-shear scale and the track's tk_shad.dat entry.
struct TrackShadowValues_t {
  f32 band, reach, height;
  u8 fixedSun;
  f32 scale;
  u32 entry;
};
// TrackShadowInit with the values given instead of the database's.
void TrackShadowInitWith(const TrackShadowValues_t& values);
// Sets the constants from the database values and the sun; computes the
// height-shear texture and matrices.
void TrackShadowSetConstants(f32 band, f32 reach, f32 height, u8 fixedSun, f32 scale);
// Outside measure of a point against a quad (0 inside).
f32 TrackShadowQuadOutside(s32 quad, f32 x, f32 y);
// The curve whose lap range holds f (or f - 1) among those the slice names.
s32 TrackShadowNearestCurve(s32 sliceFirst, u32 sliceCount, f32 lapFraction);
// Length along a curve folded into the band pattern (n = trunc(l / 2b),
// less n x 2b when n > 1).
f32 TrackShadowFoldLength(f32 length, f32 band);
// Height-shear texel intensity of column x (clamped to 255).
u8 TrackShadowShearIntensity(u32 x);
const u8* TrackShadowGetShearTexels();
// Curve-texture palette rebuilt as RGB5A3 from its two planes (host order).
u16 TrackShadowRgb5a3(u16 gr, u16 ab);
// The bound quad and curve textures (null: empty slot) and the empty one.
TMTexture_t* TrackShadowGetQuadTexture(s32 index);
TMTexture_t* TrackShadowGetCurveTexture(s32 index);
TMTexture_t* TrackShadowGetEmptyTexture();
