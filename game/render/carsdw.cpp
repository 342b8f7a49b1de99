// Car shadows: the day record of a car from the light and its heading, the
// night records from the two rows of light poles, and the passes.
#include "game/render/carsdw.h"

#include <cmath>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/ai/ai.h"
#include "game/race/racemonitor.h"
#include "game/render/carobj.h"
#include "game/render/light.h"
#include "game/world/car.h"
#include "game/world/line.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"
#include "game/world/track.h"

// Works out the cars' shadows and draws them in two steps: a record is filled for each visible
// car, then the records are sent to the low-level shadow drawer. By day a record gives a main, an
// optional fade and a bottom shadow; by night it gives four shadows from two rows of lights, and a
// bottom one is added while drawing. CarSdwInit must run first, as it loads the model and texture,
// reads the database values and allocates the record array for day or night. Records are rebuilt
// on each draw call and point into the cars' physics objects, so they must not be used later.
CarSdwInfo_t CarSdw_Info;

namespace {
u32 _CarSdw_uPasses = 0;
CarSdwInfo_t& S() { return CarSdw_Info; }

// select 'WDSC'.'VELE' into :f32 and 'WDSC'.'1TNC' into :i32 and 'WDSC'.'1THL' into :f32 and 'WDSC'.'2TNC' into
// :i32 and 'WDSC'.'2THL' into :f32 and 'WDSC'.'HTPD' into :f32 from 'WDSC' inner join 'FNIG' on 'WDSC'.'DIRT' =
// 'FNIG'.'DIRT'
constexpr char kSqlShadowParms[] =
    "\x91 'WDSC'.'VELE' \x97 \x86 \xB8 'WDSC'.'1TNC' \x97 \x82 \xB8 'WDSC'.'1THL' \x97 \x86 \xB8 'WDSC'.'2TNC' \x97 "
    "\x82 \xB8 'WDSC'.'2THL' \x97 \x86 \xB8 'WDSC'.'HTPD' \x97 \x86 \x96 'WDSC' \x98 \x99 'FNIG' \x9D 'WDSC'.'DIRT' = "
    "'FNIG'.'DIRT'";

struct DBParms_t {
  f32 elevation = 0.5f;
  s32 count1 = 5, count2 = 5;
  f32 height1 = 30.0f, height2 = 30.0f;
  f32 depth = 0.0f;
};
DBParms_t ReadDB() {
  // The query writes into q, and p takes it over on success alone, so a query that fails halfway
  // cannot mix its values with the defaults.
  DBParms_t p;
  DBParms_t q;
  // The targets follow the column order of the select, count and height alternating, which differs
  // from the order of the struct's fields.
  if (QDbCompilePerformOp(nullptr, kSqlShadowParms, &q.elevation, &q.count1, &q.height1, &q.count2, &q.height2,
                          &q.depth) == QDB_ERROR_NONE)
    p = q;
  return p;
}

f32 Dot3(const Vec3_t& a, const Vec3_t& b) { return a.vx * b.vx + a.vy * b.vy + a.vz * b.vz; }
f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
Vec3_t V3(const Vec4_t& v) { return {v.vx, v.vy, v.vz}; }
// Floor makes the result 0 or more for negative input too: -0.25 gives 0.75.
f32 Frac(f32 x) { return x - std::floor(x); }
u8 Alpha8(s32 v) { return u8(v < 0 ? 0 : (v > 255 ? 255 : v)); }
// Alpha is the low byte of a colour: 0x11223344 with alpha 0x80 becomes 0x11223380.
u32 WithAlpha(u32 colour, u8 a) { return (colour & 0xFFFFFF00u) | a; }

// Turns the two horizontal parts by the angle and stores z as given, so z plays no part in the
// turn.
void Rotate(const Vec2_t& in, AngleT a, f32 z, Vec3_t* out) {
  f32 s, c;
  MathSinCos(a, &s, &c);
  *out = {in.vx * c - in.vy * s, in.vx * s + in.vy * c, z};
}

void* LoadRes(u32 id, u32* size) {
  *size = 0;
  ResFileT* f = ResManGetResource(2);
  if (!f || id >= ResGetNumResources(f)) return nullptr;
  *size = ResGetSize(f, id);
  return *size ? ResLoad(f, id, MEM_HEAP_MAIN) : nullptr;
}
void UnloadRes(u32 id) {
  if (ResFileT* f = ResManGetResource(2)) ResUnLoad(f, id);
}

// The tangent of the car's reference line, else the car's heading.
Vec2_t Tangent(const Car_t* car) {
  Vec2_t t{car->pPhysObj->vYAxis.vx, car->pPhysObj->vYAxis.vy};
  const AILine_t* l = car->ai.pRefLine;
  // The tests run from line type to line index to segment, so each count is asked for with indices
  // already checked. A failure at any step falls back to the heading.
  if (l && PTrack_pHdr && l->loc.line.type >= 0 && l->loc.line.type < PTK_AILINE_ALL &&
      l->loc.line.index < PtkGetNumLines(l->loc.line.type) &&
      l->loc.segment < PtkGetNumLineSegs(l->loc.line.type, l->loc.line.index)) {
    BezTangentNormVec2(PtkGetSegCVs(l->loc.line.type, l->loc.line.index, l->loc.segment), l->loc.t, &t);
    return t;
  }
  Vec2_t n;
  // On a slope or banking the horizontal part of the heading is shorter than 1, so it is
  // normalised.
  Vec2Normalize(&n, &t);
  return n;
}

bool Drawable(const Car_t* car) { return car && car->pPhysObj && car->pTrackLoc && LLCarObjCalcVptMask(car); }
}  // namespace

// The day light: the main light set's direction at the track's elevation.
void _CarSdwSetLightInfo() { CarSdwSetDrawInfoLightDir(&S().Draw, &Light_CurParms[0].Dir, S().fElevation); }

u32 CarSdwModelRes(s32 series, s32 carModel) {
  switch (series) {
    case 2: return 405;
    case 3: return 414;
    case 4:
      switch (carModel) {
        case 10: return 425;
        case 11: return 430;
        case 12: return 435;
        case 13: return 440;
        case 14: case 15: case 16: return 445;
        default: return 420;
      }
    default: return 397;
  }
}

// The texture id can't be derived from the model id: models 14 to 16 of series 4 share model 445
// but have a texture each, and the default pair is 397 and 396, the reverse order of the others.
u32 CarSdwTexRes(s32 series, s32 carModel) {
  switch (series) {
    case 2: return 406;
    case 3: return 415;
    case 4:
      switch (carModel) {
        case 10: return 426;
        case 11: return 431;
        case 12: return 436;
        case 13: return 441;
        case 14: return 446;
        case 15: return 451;
        case 16: return 456;
        default: return 421;
      }
    default: return 396;
  }
}

// A NaN fails e == e and gives 0; Clamp would have let it through, as both its comparisons are
// false.
f32 _SdwDayElevation(f32 e) { return e == e ? Clamp(e, 0.0f, 1.0f) : 0.0f; }

void _SdwNightRows(const CarSdwRow_t stored[2], bool clockwise, CarSdwRow_t out[2]) {
  CarSdwRow_t r[2] = {stored[0], stored[1]};
  for (CarSdwRow_t& row : r) {
    if (row.iCount < 5) row.iCount = 5;
    // Written as a negated test so that a NaN height is replaced as well as zero or a negative
    // one.
    if (!(row.fHeight > 0.0f)) row.fHeight = 0.01f;
  }
  // A clockwise track swaps the two rows, after both have been brought into range.
  out[0] = r[clockwise ? 1 : 0];
  out[1] = r[clockwise ? 0 : 1];
}

void SdwCalcDayDBParms(f32* elevation) { *elevation = _SdwDayElevation(ReadDB().elevation); }

void SdwCalcNightDBParms(s32* count1, s32* count2, f32* height1, f32* height2) {
  const DBParms_t p = ReadDB();
  const CarSdwRow_t stored[2] = {{p.count1, p.height1}, {p.count2, p.height2}};
  CarSdwRow_t r[2];
  _SdwNightRows(stored, TrackIsClockwise() != 0, r);
  *count1 = r[0].iCount, *height1 = r[0].fHeight;
  *count2 = r[1].iCount, *height2 = r[1].fHeight;
}

f32 SdwDBDepthValue() { return ReadDB().depth; }

void _CarSdwSetDayCarInfo(const CarSdwDayIn_t& in, CarSdwDayRec_t* out) {
  *out = {};
  out->afPlane[0] = in.afPlane[0], out->afPlane[1] = in.afPlane[1], out->afPlane[2] = in.afPlane[2];
  // Distances measured with this plane come out 0.25 lower than with the ground plane, so h below
  // reads 0 where the ground plane gives 0.25.
  out->afPlane[3] = in.afPlane[3] - 0.25f;
  out->uBotAlpha = 240;
  const f32 a = in.Y.vx * in.H.vx + in.Y.vy * in.H.vy;
  f32 b = in.X.vx * in.H.vx + in.X.vy * in.H.vy;
  const f32 c = Dot3(in.Z, in.D);
  // The signs of the two dot products pick the templates, and the size of a becomes the amount.
  // With a = -0.5 and b = 0.3 the main template is 1, the fade template 4 and the amount 0.5. The
  // sign of b has to be read here, before fabs removes it.
  if (a >= 0.0f) {
    out->uMainTemplate = b >= 0.0f ? 2 : 3;
    out->uFadeTemplate = 6;
    out->fAmount = a;
  } else {
    out->uMainTemplate = b >= 0.0f ? 1 : 0;
    out->uFadeTemplate = 4;
    out->fAmount = -a;
  }
  b = std::fabs(b);
  out->uBotTemplate = in.X.vz >= 0.0f ? 7 : 8;
  // Bottom strength grows with the tilt of the side axis: 0.1 gives about half of 240, 0.2 or more
  // gives all of it. This and the template are replaced below when c is not negative.
  f32 r = Clamp(std::fabs(in.X.vz), 0.0f, 0.2f) / 0.2f;
  const f32 h = in.P.vx * out->afPlane[0] + in.P.vy * out->afPlane[1] + in.P.vz * out->afPlane[2] + out->afPlane[3];
  // With c negative this block is skipped and the main and fade alphas stay 0 from the clearing at
  // the top, leaving the bottom shadow alone visible.
  if (c >= 0.0f) {
    const f32 k = b < 0.6f ? b : 0.6f;
    // Runs from 0 at b near 0.25 to 1 at b = 0.6 and beyond; 0.3 gives about 0.15.
    f32 s = k * 1.7f / 0.6f - 0.7f;
    if (s < 0.0f) s = 0.0f;
    const f32 g = Clamp(c, 0.0f, 0.15f) / 0.15f;
    // The main alpha is held to 255 before the fade alpha is worked out.
    const u8 main = Alpha8(s32(210.0f * (s + 1.0f - g)));
    // The fade shadow takes up what the main one lacks of 210, scaled by g. With s = 0 and g = 1,
    // main is 0 and fade 210; at h = 2 it is halved to 105, and from h = 4 it is gone. A main
    // alpha above 210 makes this negative, which Alpha8 turns into 0.
    const s32 fade = s32(f32(210 - s32(main)) * g);
    out->uMainAlpha = main;
    out->uFadeAlpha = Alpha8(s32(f32(fade) * (1.0f - Clamp(h, 0.0f, 4.0f) * 0.25f)));
    out->uBotTemplate = 5;
    r = 1.0f;
  }
  out->uBotAlpha = Alpha8(s32(240.0f * r));
}

// The two lines meet at x = 0.6 with 0.3, so there is no jump, but the upper one is three times as
// steep. An x of 0.5 gives alpha 30, an x of 1 about 108.
f32 CarSdwNightStrength(f32 x) { return x <= 0.6f ? 0.5f * x : 1.5f * x - 0.6f; }
u8 CarSdwNightAlpha(f32 x) { return Alpha8(s32(120.0f * CarSdwNightStrength(x))); }

void _CarSdwSetNightCarInfo(const CarSdwNightIn_t& in, CarSdwNightRec_t* out) {
  *out = {};
  for (s32 i = 0; i < 3; ++i) out->afPlane[i] = in.afPlane[i];
  out->afPlane[3] = in.afPlane[3] - 0.25f;
  const f32 h = in.P.vx * out->afPlane[0] + in.P.vy * out->afPlane[1] + in.P.vz * out->afPlane[2] + out->afPlane[3];
  // Falls to 0 at h = 4 and stays there, which fades the four light shadows of a car high above
  // the track.
  const f32 f = 1.0f - (h < 4.0f ? h : 4.0f) * 0.25f;
  const f32 z1 = in.aRows[0].fHeight, z2 = in.aRows[1].fHeight;
  // Position between lights, folded so the pattern repeats twice per count. Lap 0.33 with 5 lights
  // gives 1.65, then 0.65, then 0.15, so q1 is 0.3.
  f32 u = Frac(in.fLap * f32(in.aRows[0].iCount));
  if (u > 0.5f) u -= 0.5f;
  const AngleT A = AngleT(u * 8388608.0f);
  const f32 q1 = 2.0f * u;
  f32 w = Frac(in.fLap * f32(in.aRows[1].iCount));
  if (w > 0.5f) w -= 0.5f;
  const AngleT B = -AngleT(w * 8388608.0f);
  const f32 q2 = 2.0f * w;
  // Entries 1 and 2 belong to row 0, entries 0 and 3 to row 1; the directions below use the same
  // order. Within a row the weights add up to 1 before f, so one shadow fades in as the other
  // fades out: q1 = 0.3 gives 0.3 and 0.7.
  out->auAlpha[0] = CarSdwNightAlpha(q2 * f);
  out->auAlpha[1] = CarSdwNightAlpha(q1 * f);
  out->auAlpha[2] = CarSdwNightAlpha((1.0f - q1) * f);
  out->auAlpha[3] = CarSdwNightAlpha((1.0f - q2) * f);
  Vec3_t n1, n2;
  const Vec3_t t1{in.T.vx, in.T.vy, z1}, t2{in.T.vx, in.T.vy, z2};
  // The row height takes part in the normalising, so a higher row leaves a shorter horizontal
  // part. Rotate then stores the plain height as z.
  Vec3Normalize(&n1, &t1);
  Vec3Normalize(&n2, &t2);
  const Vec2_t n1xy{n1.vx, n1.vy}, n2xy{n2.vx, n2.vy};
  Rotate(n1xy, A, z1, &out->aLightDir[1]);
  Rotate(n1xy, A + MATH_ANGLE_QUARTERTURN, z1, &out->aLightDir[2]);
  // Row 1 turns the opposite way to row 0: its angle is negated and the quarter turn subtracted.
  Rotate(n2xy, B, z2, &out->aLightDir[0]);
  Rotate(n2xy, B - MATH_ANGLE_QUARTERTURN, z2, &out->aLightDir[3]);
  for (s32 k = 0; k < 4; ++k) {
    const Vec3_t& d = out->aLightDir[k];
    const f32 p = in.Y.vx * d.vx + in.Y.vy * d.vy;
    const f32 q = in.X.vx * d.vx + in.X.vy * d.vy;
    out->auTemplate[k] = u8(p < 0.0f ? (q < 0.0f ? 9 : 10) : (q < 0.0f ? 12 : 11));
    out->afAmount[k] = std::fabs(p);
  }
}

void CarSdwInit(s32 series, s32 carModel) {
  CarSdwShutdown();
  CarSdwInfo_t& s = S();
  s.uModelRes = CarSdwModelRes(series, carModel);
  s.uTexRes = CarSdwTexRes(series, carModel);
  u32 size = 0;
  s.pModelRes = LoadRes(s.uModelRes, &size);
  // A model that can't be relocated is given back at once. The draw info then gets no model, and
  // CarSdwDrawAll returns early.
  if (s.pModelRes && !SdwRelocateShadow(s.pModelRes, size)) {
    UnloadRes(s.uModelRes);
    s.pModelRes = nullptr;
  }
  if (s.pModelRes) CarSdwInitDrawInfo(&s.Draw, static_cast<const SdwModel_t*>(s.pModelRes));
  s.bNight = TrackIsNight() ? 1 : 0;
  // One of the two arrays is allocated and the other stays null; bNight tells the drawing which to
  // use.
  if (s.bNight)
    s.pNight = static_cast<CarSdwNightRec_t*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(CarSdwNightRec_t) * CAR_MAX, 0, 0));
  else
    s.pDay = static_cast<CarSdwDayRec_t*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(CarSdwDayRec_t) * CAR_MAX, 0, 0));
  s.puVptMasks = static_cast<u32*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(u32) * CAR_MAX, 0, 0));
  // The elevation has to be stored before _CarSdwSetLightInfo, which reads it to set the light
  // direction.
  SdwCalcDayDBParms(&s.fElevation);
  SdwCalcNightDBParms(&s.aRows[0].iCount, &s.aRows[1].iCount, &s.aRows[0].fHeight, &s.aRows[1].fHeight);
  _CarSdwSetLightInfo();
  u32 texSize = 0;
  s.pTexRes = LoadRes(s.uTexRes, &texSize);
  llCShadowInit(s.pTexRes, texSize);
  llCShadow_Info.fDepthEnd = llCShadowDepthEnd(SdwDBDepthValue());
}

void CarSdwShutdown() {
  CarSdwInfo_t& s = S();
  llCShadowShutdown();
  if (s.pTexRes) UnloadRes(s.uTexRes);
  MemFree(s.pDay);
  MemFree(s.pNight);
  MemFree(s.puVptMasks);
  CarSdwShutdownDrawInfo(&s.Draw);
  if (s.pModelRes) UnloadRes(s.uModelRes);
  // Cleared last, because the unloading above still needs the resource ids.
  s = {};
}

u32 CarSdwPassCount() { return _CarSdw_uPasses; }

void CarSdwDrawAll() {
  CarSdwInfo_t& s = S();
  // Counted before the early return, so a call that draws nothing counts as a pass too.
  ++_CarSdw_uPasses;
  if (!s.Draw.pModel || !(s.bNight ? (void*)s.pNight : (void*)s.pDay)) return;
  s.iNumRecs = 0;
  // Capped at CAR_MAX, the length of the record and mask arrays.
  const s32 n = CarObjGetNumRenderCars() < CAR_MAX ? CarObjGetNumRenderCars() : CAR_MAX;
  for (s32 i = 0; i < n; ++i) {
    const Car_t* car = CarGetByIndex(i);
    // Skipped cars leave no gap: iNumRecs advances just for drawn ones, so a record's index is not
    // its car's index.
    if (!Drawable(car)) continue;
    const PhysObj_t& po = *car->pPhysObj;
    const Vec4_t& gp = car->pTrackLoc->vGroundPlane;
    if (s.bNight) {
      // Without race monitor data the lap is 0, which puts both light rows at the start of their
      // cycle.
      CarSdwNightIn_t in{V3(po.vXAxis), V3(po.vYAxis), V3(po.vPosition), {gp.vx, gp.vy, gp.vz, gp.vw},
                         Tangent(car), _RMO_pCars ? RMOGetCarAILap(i) : 0.0f, {s.aRows[0], s.aRows[1]}};
      _CarSdwSetNightCarInfo(in, &s.pNight[s.iNumRecs]);
      s.pNight[s.iNumRecs].pCarMatrix = &po.mOrientation;
    } else {
      CarSdwDayIn_t in{V3(po.vXAxis), V3(po.vYAxis), V3(po.vZAxis), V3(po.vPosition),
                       {gp.vx, gp.vy, gp.vz, gp.vw}, s.Draw.HorzDir, s.Draw.LightDir};
      _CarSdwSetDayCarInfo(in, &s.pDay[s.iNumRecs]);
      s.pDay[s.iNumRecs].pCarMatrix = &po.mOrientation;
    }
    s.puVptMasks[s.iNumRecs] = LLCarObjCalcVptMask(car);
    ++s.iNumRecs;
  }
  // Leaves before PreDraw, so PreDraw and PostDraw stay paired.
  if (!s.iNumRecs) return;
  llCShadowPreDraw();
  for (s32 r = 0; r < s.iNumRecs; ++r) {
    CarSdwParm_t p{};
    p.uVptMask = s.puVptMasks[r];
    if (s.bNight) {
      const CarSdwNightRec_t& rec = s.pNight[r];
      p.pPlane = rec.afPlane;
      p.pCarMatrix = rec.pCarMatrix;
      // One draw per light; colour, direction, amount and template change, while plane, matrix and
      // viewport mask carry over.
      for (s32 k = 0; k < 4; ++k) {
        p.uColour = WithAlpha(_CarSdw_NightClr, rec.auAlpha[k]);
        p.pLightDir = &rec.aLightDir[k];
        p.fAmount = rec.afAmount[k];
        p.uTemplate = rec.auTemplate[k];
        llCShadowDraw(&s.Draw, &p);
      }
      // For the bottom shadow the plane's normal stands in as light direction. The pointer to this
      // local is good for the coming draw alone.
      const Vec3_t normal{rec.afPlane[0], rec.afPlane[1], rec.afPlane[2]};
      p.uColour = WithAlpha(_CarSdw_BotClr, 240);
      p.pLightDir = &normal;
      p.fAmount = 0.0f;
      p.uTemplate = 5;
      llCShadowDraw(&s.Draw, &p);
    } else {
      const CarSdwDayRec_t& rec = s.pDay[r];
      p.pPlane = rec.afPlane;
      p.pCarMatrix = rec.pCarMatrix;
      // Direction and amount are set once and shared by the draws of this car; colour and template
      // are what change between them.
      p.pLightDir = &s.Draw.LightDir;
      p.fAmount = rec.fAmount;
      p.uColour = WithAlpha(_CarSdw_MainClr, rec.uMainAlpha);
      p.uTemplate = rec.uMainTemplate;
      llCShadowDraw(&s.Draw, &p);
      // Alpha 0 is common here, as it covers each car for which c was negative, and it saves a
      // draw.
      if (rec.uFadeAlpha) {
        p.uColour = WithAlpha(_CarSdw_MainClr, rec.uFadeAlpha);
        p.uTemplate = rec.uFadeTemplate;
        llCShadowDraw(&s.Draw, &p);
      }
      p.uColour = WithAlpha(_CarSdw_BotClr, rec.uBotAlpha);
      p.uTemplate = rec.uBotTemplate;
      llCShadowDraw(&s.Draw, &p);
    }
  }
  llCShadowPostDraw();
}
