// Car level of detail: per viewport, each car's projected coverage, its
// visibility and a level 0 (finest) to 4 (not drawn), from thresholds by
// camera type, then corrected by per-viewport budgets.
#pragma once
#include "platform/types.h"

struct Car_t;

inline constexpr s32 CARLOD_NUM_CAMTYPES = 25;
inline constexpr s32 CARLOD_NUM_KINDS = 5;
inline constexpr s32 CARLOD_MIRROR_KIND = 4;
inline constexpr s32 CARLOD_MIRROR_CAMTYPE = 19;

extern const f32 _LLCarLod_LocalVtx[8][3];
extern const f32 _LLCarLod_fRanges[CARLOD_NUM_CAMTYPES][5];
extern const s32 LLCarLod_iMaxLimits[CARLOD_NUM_KINDS][5];
extern const s32 LLCarLod_iMinLimits[CARLOD_NUM_KINDS][5];

// What the level choice needs of one viewport (list position v).
struct CarLodView_t {
  s32 iVptType;     // viewport layout; 1 the rear-view mirror
  s32 iCamType;     // camera type of the viewport's game camera (-1 none)
  Car_t* pAimed;    // the car the camera is aimed at (null none)
  s32 iPlayer;      // player of the viewport
};

// Budget mode: bit 0 caps, bit 1 minimums.
s32 CarLodLimCamTypeLimits(s32 camType);

struct Mat_t;
// What the coverage needs of one viewport: its projection and camera matrix
// and the area scale (width x height / 640 x 480, x 0.35 in the mirror).
struct CarLodClip_t {
  const Mat_t* projection;
  const Mat_t* camera;
  f32 scale;
};
// Coverage and visibility of every car in the viewports given.
void LLCarLODCoverage(const CarLodClip_t* clips, s32 numViews);
// Coverage, visibility and level of every car in every viewport, from the
// viewport manager, the game cameras and the cars' physics matrices.
void LLCarLODUpdate();
// The level choice over given viewports (coverage and visibility already set).
void _LLCarLodSelect(const CarLodView_t* views, s32 numViews);
// Largest visibility, best level, largest coverage of a car.
void LLCarLODAnalyze(Car_t* car, s32 numViews);

// Budgets over the sorted cars (farthest first), for the current viewports.
void CarLodLimAdjust(Car_t** cars, s32 n);
// The same over given viewports.
void CarLodLimAdjustViews(Car_t** cars, s32 n, const CarLodView_t* views, s32 numViews);
void _CarLodLimAdjustPerVpt(Car_t** cars, s32 n, s32 vpt, s32 kind, const Car_t* favoured, s32 mode);

// The current viewports as the level choice sees them; their count.
s32 LLCarLODGatherViews(CarLodView_t views[4]);
