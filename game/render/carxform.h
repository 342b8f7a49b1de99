// Car transforms: the model matrix of every sorted car, the position and
// normal matrices of the car being drawn (body, tyres, roof flaps) and its
// texture matrices (environment maps, the scrolling reflection band, track
// shadows).
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "platform/types.h"

struct Car_t;

inline constexpr u32 LLCarXform_TirePNMtx[4] = {3, 6, 9, 12};
// Left flap base, right flap base, left flap turned, right flap turned.
inline constexpr u32 LLCarXform_FlapsPNMtx[4] = {15, 18, 21, 24};
// Model units per degree (2^24 per turn).
inline constexpr f32 CARXFORM_UNITS_PER_DEGREE = 46603.38f;

extern const f32 _LLCarObj_aRoofFlapOffsetsL[17][3];
extern const f32 _LLCarObj_aRoofFlapOffsetsR[17][3];
extern u32 CarObj_uEnvScrollIntervals;

struct LLCarXformInfo_t {
  u32 uNumCarMatrices;
  f32 fScrollLength;
  f32 fScrollLengthInv;
  Mat_t mAxis;
  f32 aScrollAlpha[2][4];
  Mat_t* pCarMatrices;
};
extern LLCarXformInfo_t LLCarXform_Info;

void LLCarXformInit(u32 numCars);
void LLCarXformShutdown();
void LLCarXformUpdateList(Car_t** cars, s32 n);
void LLCarXformBindPosNrm(Car_t* car);
void LLCarXformBindTex(Car_t* car, u32 lod);
// The car matrix of a car index (null outside the table).
const Mat_t* LLCarXformGetCarMatrix(s32 index);

// The environment-map rows (three) and window-environment rows (two) for a
// model-view matrix, the light's view-space x and z, and the level.
void LLCarXformEnvRows(const Mat_t& view, f32 lx, f32 lz, u32 lod, f32 env[3][4], f32 win[2][4]);
// Segment length of the scrolling band for a track of that length and n
// intervals; 0 (no scroll) when either is 0.
f32 LLCarXformScrollSegment(f32 trackLength, u32 intervals);
void _LLCarXformSetupEnvScrollInfo();
void _LLCarXformSetEnvScrollAlphaMtx();
// The two scroll rows before the car matrix: band across (row 0) and along
// (row 1) the reference line, with the lateral shift in row 0's last term.
// False when the scroll is off or the car has no reference line.
bool LLCarXformScrollRows(const Car_t* car, f32 rows[2][4]);
// Band width for a tangent and the car's second axis (both x, y).
f32 LLCarXformBandWidth(f32 ax, f32 ay, f32 yx, f32 yy);
// Lateral shift for a reference-line offset and the two wall offsets.
f32 LLCarXformLateralShift(f32 offset, f32 insideWall, f32 outsideWall);
void _LLCarXformBindEnvScroll(Car_t* car, const Mat_t* carMatrix);
