// Motion-object shadows: registration, the database's light parameters and
// the shadow matrices. The drawing is in lldmshadow.cpp.
#include "game/render/dmsdw.h"

#include <cmath>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/maths.h"
#include "game/flow/gsflow.h"
#include "game/render/carsdw.h"
#include "game/render/light.h"
#include "game/render/motobj.h"
#include "game/world/track.h"

// Keeps the motion objects that cast shadows in a linked list and works out the matrices that
// flatten each one onto the ground. DMSdwInit turns the database's light values into _DMSdw_Info
// and allocates the entry pool, so it must run before registration, which is refused without a
// pool. The parameter functions then write matrices into the object's own shadow record, from the
// stored light or from directions the caller gives. DMSdwRender hands the list to the low-level
// drawing calls.
DMSdwInfo_t _DMSdw_Info = {};
namespace {
// Entries come from this fixed pool, where a null pObj marks a free one; the list links them in
// place, newest first.
DMSdwObj_t* _DMSdw_pSdwObjArray = nullptr;
DMSdwObj_t* _DMSdw_pSdwObjList = nullptr;

// Null unless the record holds at least need shadows, so callers can write that many matrices
// unchecked: an object with one shadow gets null when night asks for four.
Mat_t* Matrices(MotObj_t* o, u32 need) {
  if (!o || !o->Def.pShadow || !o->Def.pShadow->pMatrices || o->Def.pShadow->NumShadows < need) return nullptr;
  return o->Def.pShadow->pMatrices;
}
}  // namespace

f32 _DMSdwElevation(f32 e) { return e > 0.0f ? e : DMSDW_MIN_ELEVATION; }

void _DMSdwInitDBData() {
  _DMSdw_Info.bNight = 0;
  if (TrackIsNight()) {
    s32 c1 = 0, c2 = 0;
    f32 e1 = 0, e2 = 0;
    SdwCalcNightDBParms(&c1, &c2, &e1, &e2);
    // Clamped while still signed: a negative count would turn into a huge one in the cast. 0 gives
    // 5, 7 stays 7.
    _DMSdw_Info.uNightCount1 = u32(c1 < 5 ? 5 : c1);
    _DMSdw_Info.uNightCount2 = u32(c2 < 5 ? 5 : c2);
    _DMSdw_Info.fNightElev1 = _DMSdwElevation(e1);
    _DMSdw_Info.fNightElev2 = _DMSdwElevation(e2);
    _DMSdw_Info.bNight = 1;
  } else {
    f32 e = 0;
    SdwCalcDayDBParms(&e);
    // A light at or below the horizon would cast an endless shadow.
    _DMSdw_Info.fDayElev = _DMSdwElevation(e);
  }
}

void DMSdwInit() {
  if (_DMSdw_pSdwObjArray) DMSdwShutdown();
  _DMSdw_pSdwObjArray =
      static_cast<DMSdwObj_t*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(DMSdwObj_t) * DMSDW_MAX_OBJECTS, 0, 0));
  if (_DMSdw_pSdwObjArray) std::memset(_DMSdw_pSdwObjArray, 0, sizeof(DMSdwObj_t) * DMSDW_MAX_OBJECTS);
  _DMSdw_pSdwObjList = nullptr;
  _DMSdwInitDBData();
  // Needs _DMSdwInitDBData to have run. The elevation serves as a z component, not an angle: x
  // 0.6, y 0.8 and elevation 1 normalise to about (0.42, 0.57, 0.71).
  const Vec3_t d = {Light_CurParms[0].Dir.vx, Light_CurParms[0].Dir.vy, _DMSdw_Info.fDayElev};
  Vec3Normalize(&_DMSdw_Info.DayDir, &d);
  _DMSdw_Info.uNumShadows = _DMSdw_Info.bNight ? DMSDW_NIGHT_SHADOWS : DMSDW_DAY_SHADOWS;
  LLDMShadowInit();
}

void DMSdwShutdown() {
  LLDMShadowShutdown();
  if (_DMSdw_pSdwObjArray) MemFree(_DMSdw_pSdwObjArray);
  _DMSdw_pSdwObjArray = nullptr;
  _DMSdw_pSdwObjList = nullptr;
  _DMSdw_Info.bNight = 0;
}

u8 DMSdwGetNumShadows() { return _DMSdw_Info.uNumShadows ? _DMSdw_Info.uNumShadows : DMSDW_DAY_SHADOWS; }

u8 DMSdwRegisterObject(MotObj_t* o) {
  if (!o || !_DMSdw_pSdwObjArray) return 0;
  // Once is enough: a second entry would outlive the one unregistration.
  for (const DMSdwObj_t* e = _DMSdw_pSdwObjList; e; e = e->pNext)
    if (e->pObj == o) return 1;
  for (u32 i = 0; i < DMSDW_MAX_OBJECTS; ++i) {
    DMSdwObj_t& e = _DMSdw_pSdwObjArray[i];
    if (e.pObj) continue;
    e.pObj = o;
    e.pNext = _DMSdw_pSdwObjList;
    _DMSdw_pSdwObjList = &e;
    return 1;
  }
  GSLog("shadows: all %u entries taken; an object casts no shadow", unsigned(DMSDW_MAX_OBJECTS));
  return 0;
}

void DMSdwUnRegisterObject(MotObj_t* o) {
  if (!o) return;
  // Walking the links rather than the entries lets the head and a middle entry come out the same
  // way.
  for (DMSdwObj_t** pp = &_DMSdw_pSdwObjList; *pp; pp = &(*pp)->pNext)
    if ((*pp)->pObj == o) {
      DMSdwObj_t* e = *pp;
      *pp = e->pNext;
      e->pObj = nullptr;
      e->pNext = nullptr;
      return;
    }
}

void DMSdwUnRegisterDef(const LLMotObjDef_t* d) {
  if (!d) return;
  for (DMSdwObj_t* e = _DMSdw_pSdwObjList; e; e = e->pNext)
    if (&e->pObj->Def == d) {
      DMSdwUnRegisterObject(e->pObj);
      // The walk must end here: the entry just removed has lost its pNext.
      return;
    }
}

u32 DMSdwNumRegistered() {
  u32 n = 0;
  for (DMSdwObj_t* e = _DMSdw_pSdwObjList; e; e = e->pNext) ++n;
  return n;
}

// Sends (x, y, z) to (x + sx*z, y + sy*z, h + lift). With L = (0.6, 0, 0.8) sx is -0.75, so a
// point 4 up shifts by -3 in x.
void _DMSdwConstructShadowMatrix(const Vec3_t* L, Mat_t* m, f32 h) {
  f32 sx = 0.0f, sy = 0.0f;
  const f32 horiz = std::sqrt(L->vx * L->vx + L->vy * L->vy);
  if (L->vz > 0.0f || L->vz < 0.0f) {
    sx = -L->vx / L->vz;
    sy = -L->vy / L->vz;
  } else if (horiz > 0.0f) {
    sx = -L->vx / horiz * 1e30f;  // level light: clamped below
    sy = -L->vy / horiz * 1e30f;
  }
  const f32 len = std::sqrt(sx * sx + sy * sy);
  if (len > DMSDW_MAX_SHEAR || len != len) {
    // Scales the horizontal part of L to the longest shear allowed and keeps its heading. L =
    // (0.96, 0, 0.28) asks for -3.43 and gets -2; the sign follows vz as in the division above.
    const f32 k = horiz > 0.0f ? DMSDW_MAX_SHEAR / horiz : 0.0f;
    const f32 sign = L->vz < 0.0f ? 1.0f : -1.0f;
    sx = sign * L->vx * k;
    sy = sign * L->vy * k;
  }
  const f32 r[16] = {1, 0, sx, 0, 0, 1, sy, 0, 0, 0, 0, h + DMSDW_PLANE_LIFT, 0, 0, 0, 1};
  std::memcpy(m->m, r, sizeof r);
}

void _DMSdwNightDirections(f32 lap, const Vec2_t* fwd, Vec3_t out[4]) {
  auto frac = [](f32 x) { return x - std::floor(x); };
  // Each pair sweeps half a turn, 8388608 in 24-bit angles, and then starts over, the second pair
  // turning backwards. With a count of 5, lap 0.1 gives fraction 0.5 and angle 4194304.
  const s32 a = s32(frac(lap * f32(_DMSdw_Info.uNightCount1)) * 8388608.0f);
  const s32 b = -s32(frac(lap * f32(_DMSdw_Info.uNightCount2)) * 8388608.0f);
  const s32 angles[4] = {a, a + MATH_ANGLE_QUARTERTURN, b, b - MATH_ANGLE_QUARTERTURN};
  for (u32 i = 0; i < 4; ++i) {
    f32 s, c;
    MathSinCos(angles[i], &s, &c);
    const Vec3_t d = {fwd->vx * c - fwd->vy * s, fwd->vx * s + fwd->vy * c,
                      i < 2 ? _DMSdw_Info.fNightElev1 : _DMSdw_Info.fNightElev2};
    Vec3Normalize(&out[i], &d);
  }
}

void _DMSdwCalcNightShadowMatricies(const Vec3_t* pos, Mat_t* m, const Vec2_t* fwd, f32 h) {
  Vec3_t d[4];
  _DMSdwNightDirections(TrackGetLapPosition(-1, pos), fwd, d);
  for (u32 i = 0; i < 4; ++i) _DMSdwConstructShadowMatrix(&d[i], &m[i], h);
}

void DMSdwInitDayShadowParams(MotObj_t* o, f32 ground) {
  if (Mat_t* m = Matrices(o, 1)) _DMSdwConstructShadowMatrix(&_DMSdw_Info.DayDir, &m[0], ground);
}

void DMSdwInitNightShadowParams(MotObj_t* o, const Vec3_t* pos, const Vec2_t* fwd, f32 ground) {
  Mat_t* m = Matrices(o, DMSDW_NIGHT_SHADOWS);
  if (m && pos && fwd) _DMSdwCalcNightShadowMatricies(pos, m, fwd, ground);
}

void DMSdwSetDayShadowParams(MotObj_t* o, const Vec3_t* L, f32 h) {
  if (Mat_t* m = Matrices(o, 1); m && L) _DMSdwConstructShadowMatrix(L, &m[0], h);
}

void DMSdwSetNightShadowParams(MotObj_t* o, const Vec3_t* L, f32 h) {
  Mat_t* m = Matrices(o, DMSDW_NIGHT_SHADOWS);
  if (!m || !L) return;
  for (u32 i = 0; i < 4; ++i) _DMSdwConstructShadowMatrix(&L[i], &m[i], h);
}

void DMSdwUpdateDayShadowHeight(MotObj_t* o, f32 h) {
  // Only the height entry changes, so the shear must already have been built; the lift has to
  // match the one in _DMSdwConstructShadowMatrix.
  if (Mat_t* m = Matrices(o, 1)) m[0].m[MAT_Z] = h + DMSDW_PLANE_LIFT;
}

void DMSdwUpdateNightShadowHeight(MotObj_t* o, f32 h) {
  if (Mat_t* m = Matrices(o, DMSDW_NIGHT_SHADOWS))
    for (u32 i = 0; i < 4; ++i) m[i].m[MAT_Z] = h + DMSDW_PLANE_LIFT;
}

void DMSdwRender() {
  bool any = false;
  // Stops at the first caster; with none, the drawing set-up is skipped.
  for (DMSdwObj_t* e = _DMSdw_pSdwObjList; e && !any; e = e->pNext) any = DMSdwCasts(e->pObj->uObjFlags);
  if (!any) return;
  LLDMShadowPreRender();
  LLDMShadowRender(_DMSdw_pSdwObjList);
  LLDMShadowPostRender();
}
