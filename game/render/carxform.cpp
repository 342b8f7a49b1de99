// Car transforms. Matrix work runs on the viewport's matrix stack, whose top
// holds the camera matrix, so every result is relative to the camera.
#include "game/render/carxform.h"

#include <cmath>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/ai/ai.h"
#include "game/race/racemonitor.h"
#include "game/render/light.h"
#include "game/render/trackshadow.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "platform/gx.h"

// Builds the matrices a car is drawn with. LLCarXformInit allocates one matrix per car,
// LLCarXformUpdateList refreshes them from the physics orientation, and the two bind functions
// combine a car's matrix with the camera matrix on top of the stack and load the results into
// graphics slots. The update must run before a frame's binds, or cars are drawn where they were
// before. All of it shares LLCarXform_Info, which also holds the segment length of the scrolling
// reflection, worked out at set-up from the track length.
const f32 _LLCarObj_aRoofFlapOffsetsL[17][3] = {
    {0.735f, 4.356f, -1.994f}, {0.735f, 4.429f, -1.994f}, {0.735f, 4.375f, -1.994f}, {0.735f, 4.345f, -1.994f},
    {1.054f, 4.894f, 0.278f},  {1.054f, 4.894f, 0.278f},  {1.054f, 4.894f, 0.278f},  {1.054f, 4.894f, 0.278f},
};
const f32 _LLCarObj_aRoofFlapOffsetsR[17][3] = {
    {-0.718f, 4.394f, -1.176f}, {-0.718f, 4.467f, -1.176f}, {-0.718f, 4.436f, -1.176f}, {-0.718f, 4.388f, -1.176f},
    {-0.935f, 4.905f, 1.095f},  {-0.935f, 4.905f, 1.095f},  {-0.935f, 4.905f, 1.095f},  {-0.935f, 4.905f, 1.095f},
};
u32 CarObj_uEnvScrollIntervals = 10;
LLCarXformInfo_t LLCarXform_Info;

namespace {
// In units of 2^24 to the turn this is about 47.8 degrees.
constexpr u32 kRightFlapYaw = 2226569;

void Rows3(const Mat_t& m, f32 out[3][4]) { std::memcpy(out, m.m, sizeof(f32) * 12); }

// Loads the top of the matrix stack as both the position and the normal matrix of a slot. One
// matrix can serve both only while it holds no uneven scale, which would bend the normals.
void LoadPN(u32 slot) {
  f32 r[3][4];
  Rows3(*MatGetCurMatrixPtr(), r);
  GXLoadPosMtxImm(r, slot);
  GXLoadNrmMtxImm(r, slot);
}

// Two rows times the 3x4 part of m.
void RowsTimes(const f32 in[2][4], const Mat_t& m, f32 out[2][4]) {
  for (s32 r = 0; r < 2; ++r) {
    for (s32 c = 0; c < 4; ++c) {
      f32 s = in[r][0] * m.m[c] + in[r][1] * m.m[4 + c] + in[r][2] * m.m[8 + c];
      // The fourth row of m counts as 0 0 0 1, so a row's own offset joins the last column only.
      if (c == 3) s += in[r][3];
      out[r][c] = s;
    }
  }
}
// Three rows times the 3x4 part of m.
void RowsTimes3(const f32 in[3][4], const Mat_t& m, f32 out[3][4]) {
  // The two calls overlap on row 1, which comes out the same both times. out must not be the same
  // array as in, since the second call reads in[1] after out[1] is written.
  RowsTimes(in, m, out);
  RowsTimes(in + 1, m, out + 1);
}
}  // namespace

#include "game/world/carphys.h"

namespace {
// A car without a damage record has every part on.
s32 ZoneState(const Car_t* car, s32 zone) { return car && car->pBodyDamage ? BDGetCarZoneState(car, zone) : 0; }
}  // namespace

namespace {
s32 CarModelOf(const Car_t* car) { return car && car->pSetup ? s32(car->pSetup->uCarModel) : 0; }
}  // namespace

void LLCarXformInit(u32 numCars) {
  LLCarXformInfo_t& x = LLCarXform_Info;
  x.uNumCarMatrices = numCars;
  // Half a turn about Z, then a quarter about X, on a unit matrix: the exact
  // result, so set-up needs no matrix stack.
  MatMakeUnitMatrix(&x.mAxis);
  // Together with the two lines below this takes a model point (x, y, z) to (-x, z, y), so (1, 2,
  // 3) becomes (-1, 3, 2). It is a pure rotation, so triangle winding is kept.
  x.mAxis.m[0] = -1.0f;
  x.mAxis.m[5] = 0.0f, x.mAxis.m[6] = 1.0f;
  x.mAxis.m[9] = 1.0f, x.mAxis.m[10] = 0.0f;
  x.pCarMatrices = numCars ? static_cast<Mat_t*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(Mat_t) * numCars, 0, 0)) : nullptr;
  // After a failed allocation the count is 0, so LLCarXformGetCarMatrix returns null for every
  // index and the update and bind functions skip the cars.
  if (!x.pCarMatrices) x.uNumCarMatrices = 0;
  for (u32 i = 0; i < x.uNumCarMatrices; ++i) MatMakeUnitMatrix(&x.pCarMatrices[i]);
  // Reads the track length, so the track must be loaded first; otherwise the scroll stays off
  // until this set-up runs again.
  _LLCarXformSetupEnvScrollInfo();
}

void LLCarXformShutdown() {
  MemFree(LLCarXform_Info.pCarMatrices);
  LLCarXform_Info.pCarMatrices = nullptr;
  LLCarXform_Info.uNumCarMatrices = 0;
}

const Mat_t* LLCarXformGetCarMatrix(s32 index) {
  const LLCarXformInfo_t& x = LLCarXform_Info;
  return index >= 0 && u32(index) < x.uNumCarMatrices ? &x.pCarMatrices[index] : nullptr;
}

void LLCarXformUpdateList(Car_t** cars, s32 n) {
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = cars[i];
    if (!car || !car->pPhysObj) continue;
    Mat_t* dst = const_cast<Mat_t*>(LLCarXformGetCarMatrix(car->iCarIndex));
    if (!dst) continue;
    MatPush();
    // Replaces the camera matrix in the pushed copy, so the stored matrix leads from model to
    // world space and holds for every viewport.
    MatLoad(&car->pPhysObj->mOrientation);
    MatCat(&LLCarXform_Info.mAxis);
    MatStore(dst);
    MatPop();
  }
}

void LLCarXformBindPosNrm(Car_t* car) {
  const Mat_t* cm = car ? LLCarXformGetCarMatrix(car->iCarIndex) : nullptr;
  if (!cm) return;
  const s32 model = CarModelOf(car);
  MatPush();
  MatCat(cm);
  LoadPN(0);
  Mat_t m;
  // Each tyre and flap restarts from this body matrix, so no part inherits another's movement.
  MatStore(&m);
  const CarConfig::TirePos_t* tp = CarConfig::GetTirePositions(model);
  for (s32 t = 0; t < 4; ++t) {
    // A tyre in state 2 gets no matrix, and its slot keeps what was loaded before.
    if (ZoneState(car, 11 + t) == 2) continue;
    MatLoad(&m);
    // The compression is negated, then held to -0.75..0.25: 1 gives -1 and is held to -0.75, while
    // -0.5 gives 0.5 and is held to 0.25.
    f32 s = car->pTires ? -car->pTires[t].fCompression : 0.0f;
    if (s < -0.75f) s = -0.75f;
    if (s > 0.25f) s = 0.25f;
    const Vec3_t up = {0.0f, s, 0.0f};
    MatTranslate(&up);
    const Vec3_t at = {tp[t].x, tp[t].y, tp[t].z};
    MatTranslate(&at);
    // Tyres on the left side face outward by half a turn.
    const AngleT side = tp[t].x < 0.0f ? AngleT(0x800000) : AngleT(0);
    // The spin is in degrees, so 90 becomes about 4194304 units, a quarter of 2^24.
    MatRotZYX(0, side, AngleT(s32(car->render.afWheelSpin[t] * CARXFORM_UNITS_PER_DEGREE)));
    MatRotZYX(AngleT(car->pTires ? car->pTires[t].iRenderYaw : 0), 0, 0);
    LoadPN(LLCarXform_TirePNMtx[t]);
  }
  // A model outside the offset tables takes row 0 instead of reading past their end.
  const s32 fm = model >= 0 && model < 17 ? model : 0;
  if (car->render.uFlags & 1u) {
    MatLoad(&m);
    const Vec3_t o = {_LLCarObj_aRoofFlapOffsetsL[fm][0], _LLCarObj_aRoofFlapOffsetsL[fm][1],
                      _LLCarObj_aRoofFlapOffsetsL[fm][2]};
    MatTranslate(&o);
    // The base is loaded before the turn and the moving part after it, so only the moving part
    // follows the flap angle.
    LoadPN(LLCarXform_FlapsPNMtx[0]);
    MatRotX(AngleT(s32(car->render.afRoofFlap[0] * CARXFORM_UNITS_PER_DEGREE)));
    LoadPN(LLCarXform_FlapsPNMtx[2]);
  }
  if (car->render.uFlags & 2u) {
    MatLoad(&m);
    const Vec3_t o = {_LLCarObj_aRoofFlapOffsetsR[fm][0], _LLCarObj_aRoofFlapOffsetsR[fm][1],
                      _LLCarObj_aRoofFlapOffsetsR[fm][2]};
    MatTranslate(&o);
    // The fixed yaw comes before both loads, so base and moving part share it and the flap turns
    // about the yawed axis.
    MatRotY(AngleT(kRightFlapYaw));
    LoadPN(LLCarXform_FlapsPNMtx[1]);
    MatRotX(AngleT(s32(car->render.afRoofFlap[1] * CARXFORM_UNITS_PER_DEGREE)));
    LoadPN(LLCarXform_FlapsPNMtx[3]);
  }
  MatPop();
}

void LLCarXformBindTex(Car_t* car, u32 lod) {
  const Mat_t* cm = car ? LLCarXformGetCarMatrix(car->iCarIndex) : nullptr;
  if (!cm) return;
  MatPush();
  MatCat(cm);
  f32 env[3][4], win[2][4];
  // The main light's view-space direction, turned for this viewport by the frame.
  const Vec3_t& light = Light_CurParms[0].ViewDir;
  LLCarXformEnvRows(*MatGetCurMatrixPtr(), light.vx, light.vz, lod, env, win);
  GXLoadTexMtxImm(env, GX_TEXMTX0, GX_MTX3x4);
  GXLoadTexMtxImm(win, GX_TEXMTX6, GX_MTX2x4);
  MatPop();
  // Works from the car matrix and not from the stack, so it can follow the pop.
  _LLCarXformBindEnvScroll(car, cm);
  GXLoadTexMtxImm(LLCarXform_Info.aScrollAlpha, GX_TEXMTX1, GX_MTX2x4);
  // The track shadows over the car: world-to-texture matrices times the car matrix.
  const TrackShadowCar_t* sh = LtkshadowGetCar(car);
  if (!sh) return;
  f32 m[3][4];
  if (car->render.sQuadShadowTex != -1) {
    RowsTimes3(sh->afQuadMtx, *cm, m);
    GXLoadTexMtxImm(m, GX_TEXMTX2, GX_MTX2x4);
  }
  if (car->render.sCurveShadowTex != -1) {
    RowsTimes3(sh->afCurveMtx, *cm, m);
    GXLoadTexMtxImm(m, GX_TEXMTX3, GX_MTX2x4);
    LtkshadowBindHtShearMatrices();
  }
}

void LLCarXformEnvRows(const Mat_t& v, f32 lx, f32 lz, u32 lod, f32 env[3][4], f32 win[2][4]) {
  // Only the rotation part of v is used, so the maps follow the car's facing and not its distance.
  // A light x from -1 to 1 moves the first offset from 0 to 1; a light z of 0.4 makes the second
  // 0.72.
  constexpr f32 k = -0.866f;
  const f32 e[3][4] = {
      {k * v.m[0], k * v.m[1], k * v.m[2], 0.5f + 0.5f * lx},
      {k * v.m[4], k * v.m[5], k * v.m[6], 0.92f - 0.5f * lz},
      {0.0f, 0.0f, 0.0f, 1.0f},
  };
  // From level 2 the window reflection flattens vertically.
  const f32 ky = lod <= 1 ? k : -0.1f;
  const f32 w[2][4] = {
      {k * v.m[0], k * v.m[1], k * v.m[2], 0.5f},
      {k * v.m[4], ky * v.m[5], k * v.m[6], 0.92f},
  };
  std::memcpy(env, e, sizeof e);
  std::memcpy(win, w, sizeof w);
}

f32 LLCarXformScrollSegment(f32 trackLength, u32 intervals) {
  if (!(trackLength > 0.0f) || intervals == 0) return 0.0f;
  // Gives the longest segment under 6 that fits a whole number of times into each interval. A
  // length of 2400 with 10 intervals has k = 40, so the segment is 2400 / 410, about 5.85.
  const f32 k = std::floor(trackLength / 6.0f / f32(intervals));
  return trackLength / ((k + 1.0f) * f32(intervals));
}

void _LLCarXformSetEnvScrollAlphaMtx() {
  const f32 a[2][4] = {{0.0f, 1.2f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  std::memcpy(LLCarXform_Info.aScrollAlpha, a, sizeof a);
}

void _LLCarXformSetupEnvScrollInfo() {
  // No track loaded (a scene without one): no scroll.
  const f32 length = PTrack_pHdr ? PtkGetTrackLength() : 0.0f;
  const f32 s = LLCarXformScrollSegment(length, CarObj_uEnvScrollIntervals);
  LLCarXform_Info.fScrollLength = s;
  LLCarXform_Info.fScrollLengthInv = s > 0.0f ? 1.0f / s : 0.0f;
  _LLCarXformSetEnvScrollAlphaMtx();
}

// For unit vectors the width is 12 when they agree, 52 at right angles and 92 when they are
// opposed.
f32 LLCarXformBandWidth(f32 ax, f32 ay, f32 yx, f32 yy) { return (1.0f - (ax * yx + ay * yy)) * 40.0f + 12.0f; }

f32 LLCarXformLateralShift(f32 o, f32 inside, f32 outside) {
  f32 e = 0.0f;
  // The offset is taken as a share of the wall distance on its own side: 3 of an outside 6 gives
  // 0.5 and a shift of 0.1, and 9 of 6 is held to 0.2. A wall offset of 0 gives no shift, which
  // avoids the division.
  if (o < 0.0f) {
    if (inside != 0.0f) e = -o / inside;
  } else if (outside != 0.0f) {
    e = o / outside;
  }
  f32 shift = e * 0.2f;
  if (shift > 0.2f) shift = 0.2f;
  if (shift < -0.2f) shift = -0.2f;
  return shift;
}

bool LLCarXformScrollRows(const Car_t* car, f32 rows[2][4]) {
  const f32 S = LLCarXform_Info.fScrollLength;
  if (!car || !car->pPhysObj || !car->ai.pRefLine || !(S > 0.0f)) return false;
  const f32 lap = _RMO_pCars ? RMOGetLapPctComplete(car->iCarIndex) : 0.0f;
  const f32 p = lap * f32(CarObj_uEnvScrollIntervals);
  // Only the fraction of the current interval counts: a lap value of 0.25 with 10 intervals makes
  // p 2.5 and d half a segment.
  const f32 d = (p - std::floor(p)) * S;
  const AILine_t& line = *car->ai.pRefLine;
  const f32 ax = line.afTangent[0], ay = line.afTangent[1];
  // The tangent turned a quarter clockwise: (0, 1) gives (1, 0).
  const f32 bx = ay, by = -ax;
  const f32 w = LLCarXformBandWidth(ax, ay, car->pPhysObj->vYAxis.vx, car->pPhysObj->vYAxis.vy);
  // The band's origin lies d behind the car and half a width to one side. With a unit tangent the
  // car's own position then gets 0.5 across and -d / S along, which is -0.5 for the lap value
  // above.
  const f32 qx = car->pPhysObj->vPosition.vx - ax * d - bx * (w / 2.0f);
  const f32 qy = car->pPhysObj->vPosition.vy - ay * d - by * (w / 2.0f);
  rows[0][0] = bx / w, rows[0][1] = by / w, rows[0][2] = 0.0f;
  rows[0][3] = -(bx / w * qx + by / w * qy);
  rows[1][0] = -ax / S, rows[1][1] = -ay / S, rows[1][2] = 0.0f;
  rows[1][3] = -(-ax / S * qx + -ay / S * qy);
  return true;
}

void _LLCarXformBindEnvScroll(Car_t* car, const Mat_t* carMatrix) {
  f32 rows[2][4], out[2][4];
  if (!LLCarXformScrollRows(car, rows)) {
    // Zero rows overwrite the slot, which would otherwise keep the scroll of the car bound before.
    const f32 none[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    GXLoadTexMtxImm(none, GX_TEXMTX5, GX_MTX2x4);
    return;
  }
  RowsTimes(rows, *carMatrix, out);
  // The shift is in texture space and goes straight into the offset. pRefLine can be read here
  // because LLCarXformScrollRows returns true only for a car that has one.
  out[0][3] += LLCarXformLateralShift(car->ai.pRefLine->fInOut, car->ai.afRefInOuts[2], car->ai.afRefInOuts[3]);
  GXLoadTexMtxImm(out, GX_TEXMTX5, GX_MTX2x4);
}
