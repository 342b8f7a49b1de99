// Car level of detail: coverage by an eight-corner clip per car and
// viewport, levels from thresholds by camera type, then per-viewport caps
// and minimums over the sorted cars.
#include "game/render/carlod.h"

#include <cmath>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/camera/camdemo.h"
#include "game/camera/camgame.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/world/car.h"

// Rates how large cars appear in up to four viewports and turns that into model detail levels,
// kept in each car's render record and indexed by viewport. LLCarLODUpdate gathers the viewports,
// LLCarLODCoverage projects the box below for each car, and _LLCarLodSelect converts coverage to
// levels. CarLodLimAdjust is a separate, later pass that rewrites those levels to fit budgets, so
// visibility and levels must be set before it runs. Both passes end in LLCarLODAnalyze, because
// its per-car summary goes stale once a level changes.
const f32 _LLCarLod_LocalVtx[8][3] = {
    {3.125f, 8.1f, 0.0f},   {-3.125f, 8.1f, 0.0f},   {3.125f, -8.1f, 0.0f},   {-3.125f, -8.1f, 0.0f},
    {3.125f, 8.1f, 4.38f},  {-3.125f, 8.1f, 4.38f},  {3.125f, -8.1f, 4.38f},  {-3.125f, -8.1f, 4.38f},
};

namespace {
constexpr f32 kStd[5] = {0.10546f, 0.03255f, 0.01171f, 0.00232f, 0.0f};
constexpr f32 kT45[5] = {0.1546f, 0.03255f, 0.01171f, 0.00132f, 0.0f};
constexpr f32 kT6[5] = {0.1546f, 0.03255f, 0.01171f, 0.00232f, 0.0f};
constexpr f32 kT12[5] = {0.10546f, 0.03255f, 0.00971f, 0.00032f, 0.0f};
constexpr f32 kT13[5] = {0.10546f, 0.07f, 0.05f, 0.00132f, 0.0f};
constexpr f32 kT19[5] = {1.0f, 0.9f, 0.01171f, 0.00232f, 0.0f};
#define R(a) {a[0], a[1], a[2], a[3], a[4]}
}  // namespace

// The row index is the camera type, so row order matters; row 19 also serves the mirror.
// Thresholds must fall from left to right, since SelectLevel takes the first one reached.
const f32 _LLCarLod_fRanges[CARLOD_NUM_CAMTYPES][5] = {
    R(kStd), R(kStd), R(kStd), R(kStd), R(kT45), R(kT45), R(kT6),  R(kStd), R(kStd), R(kStd),
    R(kStd), R(kStd), R(kT12), R(kT13), R(kStd), R(kStd), R(kStd), R(kStd), R(kStd), R(kT19),
    R(kStd), R(kStd), R(kStd), R(kStd), R(kStd),
};
#undef R

// Columns are levels. Rows 0 to 3 follow the number of viewports less one, and row 4 is the
// mirror, which allows no car at level 0 or 1.
const s32 LLCarLod_iMaxLimits[CARLOD_NUM_KINDS][5] = {
    {4, 5, 7, 44, 44}, {1, 2, 4, 44, 44}, {1, 2, 3, 44, 44}, {1, 2, 3, 44, 44}, {0, 0, 2, 44, 44},
};
const s32 LLCarLod_iMinLimits[CARLOD_NUM_KINDS][5] = {
    {4, 5, 3, 0, 0}, {0, 2, 2, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0},
};

namespace {
constexpr u32 kVisible = 0x20;
constexpr u32 kForceHiLod = 0x200;

bool IsMirror(const CarLodView_t& v) { return v.iVptType == VPT_MIRROR; }

// Clears all three values together, so that a hidden car adds nothing to the maxima or the best
// level in LLCarLODAnalyze.
void Hide(Car_t* car, s32 v) {
  car->render.auVis[v] = 0;
  car->render.afCoverage[v] = 0.0f;
  car->render.auLod[v] = 4;
}

// With the standard row, coverage 0.02 misses 0.10546 and 0.03255 but reaches 0.01171, giving
// level 2. Types outside the table use row 0.
u32 SelectLevel(f32 coverage, s32 camType) {
  const f32* r = _LLCarLod_fRanges[camType >= 0 && camType < CARLOD_NUM_CAMTYPES ? camType : 0];
  if (coverage >= r[0]) return 0;
  for (u32 k = 1; k <= 3; ++k)
    if (coverage >= r[k]) return k;
  return 4;
}
}  // namespace

// Returns 3 for caps and minimums, 1 for caps alone and 0 to leave the levels as selected; a type
// outside the table, such as -1, gives 0.
s32 CarLodLimCamTypeLimits(s32 camType) {
  switch (camType) {
    case 13:
    case 19: return 1;
    case 10:
    case 12:
    case 20:
    case 22:
    case 23: return 0;
    default: return camType >= 0 && camType < CARLOD_NUM_CAMTYPES ? 3 : 0;
  }
}

s32 LLCarLODGatherViews(CarLodView_t views[4]) {
  s32 n = VptManagerGetNumVpts();
  if (n > 4) n = 4;
  if (n < 0) n = 0;
  for (s32 v = 0; v < n; ++v) {
    const s32 type = VptManagerGetVptTypeIdx(u32(v));
    CamMain_t* cam = CamGameGetCamera(type);
    views[v].iVptType = type;
    views[v].iCamType = type == VPT_MIRROR ? CARLOD_MIRROR_CAMTYPE : CamGetType(cam);
    views[v].pAimed = cam ? cam->pFocus : nullptr;
    views[v].iPlayer = VptManagerGetPlayerIdFromVptType(type);
  }
  return n;
}

void LLCarLODCoverage(const CarLodClip_t* clips, s32 numViews) {
  const s32 nCars = GameGetNumCars() < CAR_MAX ? GameGetNumCars() : CAR_MAX;
  Car_t* bumper = CamDemoGetBumperCamCar();
  TMClipBBox_t ext;
  f32 z = 0;
  for (s32 v = 0; v < numViews && v < 4; ++v) {
    const CarLodClip_t& c = clips[v];
    if (c.projection) TMClipProjection(c.projection);
    // Without this flag the test below skips the bumper camera's car, leaving it at visibility 0
    // in each viewport; the flag is set again after the loop.
    if (bumper) bumper->render.uFlags &= ~kVisible;
    for (s32 i = 0; i < nCars; ++i) {
      Car_t* car = CarGetByIndex(i);
      if (!car) continue;
      // Reset before the tests, so a skipped or rejected car does not keep the previous update's
      // values.
      car->render.auVis[v] = 0;
      car->render.afCoverage[v] = 0.0f;
      if (!c.projection || !c.camera || !car->pPhysObj || !(car->render.uFlags & kVisible)) continue;
      Mat_t mv;
      MatMulMatrices(&mv, c.camera, &car->pPhysObj->mOrientation);
      TMClipMatrix(&mv);
      const u32 clip = TMClipVertexList(&_LLCarLod_LocalVtx[0][0], 8, &ext, &z);
      if (clip & TMCLIP_MASK_REJECT) continue;
      car->render.auVis[v] = 3;
      car->render.afCoverage[v] = std::fabs((ext.Max.vx - ext.Min.vx) * (ext.Max.vy - ext.Min.vy)) * c.scale;
    }
  }
  if (bumper) bumper->render.uFlags |= kVisible;
}

void LLCarLODUpdate() {
  CarLodView_t views[4];
  // Zeroed because a viewport without parameters keeps a null projection, which makes the coverage
  // pass leave its cars invisible.
  CarLodClip_t clips[4] = {};
  const s32 nv = LLCarLODGatherViews(views);
  for (s32 v = 0; v < nv; ++v) {
    const VptRenderViewport_t* rv = VptParmGetIdx(u32(v));
    if (!rv) continue;
    clips[v].projection = &rv->projection;
    clips[v].camera = &rv->camera;
    // A 320 x 240 viewport scales by 0.25, so a car filling the same share of it rates a quarter
    // of the full-screen coverage.
    clips[v].scale = f32(rv->w) * f32(rv->h) / 307200.0f;
    if (IsMirror(views[v])) clips[v].scale *= 0.35f;
  }
  LLCarLODCoverage(clips, nv);
  _LLCarLodSelect(views, nv);
}

void _LLCarLodSelect(const CarLodView_t* views, s32 numViews) {
  const s32 nCars = GameGetNumCars() < CAR_MAX ? GameGetNumCars() : CAR_MAX;
  bool mirror = false;
  for (s32 v = 0; v < numViews; ++v) mirror |= IsMirror(views[v]);
  for (s32 i = 0; i < nCars; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car) continue;
    CarRender_t& r = car->render;
    for (s32 v = 0; v < numViews; ++v) {
      if (!r.auVis[v]) {
        r.auLod[v] = 4;
      } else if (r.uFlags & kForceHiLod) {
        r.auLod[v] = 0;
      } else {
        u32 l = SelectLevel(r.afCoverage[v], views[v].iCamType);
        // The aimed car gains one level, 3 becoming 2, but level 1 is not raised to 0 here.
        if (views[v].pAimed == car && l > 1) --l;
        r.auLod[v] = l;
      }
    }
    if (CarIsHuman(car)) {
      for (s32 v = 0; v < numViews; ++v)
        if (mirror && IsMirror(views[v])) Hide(car, v);
      // In its own cockpit view a player does not see the own car.
      for (s32 v = 0; v < numViews; ++v) {
        if (IsMirror(views[v]) || views[v].iPlayer != car->cPlayerIndex) continue;
        const s32 t = views[v].iCamType;
        if (t == 2 || t == 8 || (t == 16 && views[v].pAimed == car))
          for (s32 w = 0; w < numViews; ++w)
            if (views[w].iVptType == views[v].iVptType) Hide(car, w);
      }
    }
    LLCarLODAnalyze(car, numViews);
  }
}

void LLCarLODAnalyze(Car_t* car, s32 numViews) {
  if (!car) return;
  CarRender_t& r = car->render;
  r.uMaxVis = 0;
  // Starts one past the coarsest level, so with no viewports it stays 5, which earns no level
  // boost in the decal cache.
  r.uBestLod = 5;
  r.fMaxCoverage = 0.0f;
  for (s32 v = 0; v < numViews && v < 4; ++v) {
    if (r.auVis[v] > r.uMaxVis) r.uMaxVis = r.auVis[v];
    if (r.auLod[v] < r.uBestLod) r.uBestLod = r.auLod[v];
    if (r.afCoverage[v] > r.fMaxCoverage) r.fMaxCoverage = r.afCoverage[v];
  }
}

void _CarLodLimAdjustPerVpt(Car_t** cars, s32 n, s32 vpt, s32 kind, const Car_t* favoured, s32 mode) {
  if (!(mode & 3) || vpt < 0 || vpt > 3 || kind < 0 || kind >= CARLOD_NUM_KINDS) return;
  s32 avail[5], used[5] = {0, 0, 0, 0, 0};
  for (s32 k = 0; k < 5; ++k) avail[k] = LLCarLod_iMaxLimits[kind][k];
  if (mode & 1) {
    // The list is sorted farthest first, so walking backwards gives the nearest cars first claim
    // on the fine levels. With caps 1, 2, 3 and four cars at level 0, they end at 0, 1, 1 and 2.
    for (s32 i = n - 1; i >= 0; --i) {
      Car_t* car = cars[i];
      if (!car || !car->render.auVis[vpt]) continue;
      u32 l = car->render.auLod[vpt];
      if (l > 4) l = 4;
      if (car == favoured) {
        // The favoured car takes level 0 even when the cap is spent; the count may then go
        // negative, which still reads as full.
        l = 0;
      } else {
        while (l < 4 && avail[l] <= 0) ++l;
      }
      car->render.auLod[vpt] = l;
      --avail[l];
      ++used[l];
    }
  }
  if (mode & 2) {
    s32 need[5];
    // Cars already placed by the caps count towards the minimums. With minimums 4, 5, 3 and six
    // cars at level 3, the nearest four rise to 0 and the next two to 1.
    for (s32 k = 0; k < 5; ++k) need[k] = LLCarLod_iMinLimits[kind][k] - used[k];
    s32 j = 0;
    for (s32 i = n - 1; i >= 0 && j <= 4; --i) {
      Car_t* car = cars[i];
      if (!car || !car->render.auVis[vpt]) continue;
      while (j <= 4 && need[j] <= 0) ++j;
      if (j > 4) break;
      // Only coarser cars are moved, so a minimum never makes a car coarser.
      if (car->render.auLod[vpt] > u32(j)) {
        car->render.auLod[vpt] = u32(j);
        --need[j];
      }
    }
  }
}

void CarLodLimAdjustViews(Car_t** cars, s32 n, const CarLodView_t* views, s32 numViews) {
  if (n < 1 || !cars) return;
  s32 kind = numViews - 1;
  if (kind < 0) kind = 0;
  if (kind > 3) kind = 3;
  for (s32 v = 0; v < numViews; ++v)
    if (IsMirror(views[v])) {
      // A mirror does not count as a split screen, so the main view gets the single-viewport
      // budget. This loop must finish first, as the mirror may come later in the list.
      kind = 0;
      _CarLodLimAdjustPerVpt(cars, n, v, CARLOD_MIRROR_KIND, nullptr, 1);
    }
  for (s32 v = 0; v < numViews; ++v) {
    if (IsMirror(views[v])) continue;
    _CarLodLimAdjustPerVpt(cars, n, v, kind, views[v].pAimed, CarLodLimCamTypeLimits(views[v].iCamType));
  }
  // The decal cache reads the best level, so the summary is rebuilt from the adjusted levels.
  for (s32 i = 0; i < n; ++i) LLCarLODAnalyze(cars[i], numViews);
}

void CarLodLimAdjust(Car_t** cars, s32 n) {
  CarLodView_t views[4];
  const s32 nv = LLCarLODGatherViews(views);
  CarLodLimAdjustViews(cars, n, views, nv);
}
