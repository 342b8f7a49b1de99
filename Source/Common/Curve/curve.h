// Curve lists (module id 0x1E): animated scalar channels stored as lists of
// keyed cubic segments, either Hermite cubics in the time since the key or
// Bezier segments whose time and value are both cubics in a curve parameter,
// and the polynomial root finder that inverts the time cubic.
#pragma once
#include "platform/ptr32.h"
#include "platform/types.h"

enum : u16 {
  CURVE_TYPE_HERMITE = 0,
  CURVE_TYPE_BEZIER = 1,
};

struct SeqCurveList_t {
  u16 CurveType;
  u16 NumCurves;
  f32 StartTime;
  f32 EndTime;
  Ptr32<void> pCurves;  // NumCurves keys of the list's type, by time
};

struct SeqHermiteCurve_t {
  u8 Static;
  u8 Step;
  u16 Pad;
  f32 Value;
  f32 Time;
  f32 A, B, C, D;
};

struct SeqBezierCurve_t {
  u8 Static;
  u8 Step;
  u16 Pad;
  f32 Value;
  f32 Time1;
  f32 Time2;
  f32 A, B, C, D;      // time cubic
  f32 A2, B2, C2, D2;  // value cubic
};

static_assert(sizeof(SeqCurveList_t) == 16);
static_assert(sizeof(SeqHermiteCurve_t) == 28);
static_assert(sizeof(SeqBezierCurve_t) == 48);

enum : u32 {
  CURVE_ERROR_MODACTIVE = 0x1E0001,
  CURVE_ERROR_MODINACTIVE = 0x1E0002,
};

inline constexpr int POLY_MAX_DEGREE = 21;

u32 CurveInit();
u32 CurveShutdown();

// The list's value at Time; with bLoop, times past the end wrap back into
// [StartTime, EndTime]. 0 for an empty list or an unknown type.
float CurveListEvaluate(const SeqCurveList_t* list, float Time, u8 bLoop);
// The value of a Hermite (or Bezier) list; CurveListEvaluate picks one.
float _CurveListEvaluateHermiteCurve(const SeqCurveList_t* list, float Time, u8 bLoop);
float _CurveListEvaluateBezierCurve(const SeqCurveList_t* list, float Time, u8 bLoop);
// ((A u + B) u + C) u + D with u = fEvalTime - CurveTime.
float CurveListCalculateHermite(float fEvalTime, float CurveTime, float A, float B, float C, float D);
// The value cubic at the parameter where the time cubic reaches fEvalTime.
float CurveListCalculateBezier(float fEvalTime, float fCurveTime1, float fCurveTime2, float A, float B, float C,
                               float D, float A2, float B2, float C2, float D2);

// Real roots of sum pCoeff[i] x^i (ascending coefficients) in the interval,
// ascending into pRoots (Degree + 1 values); their number, or -1 when the
// polynomial is negligible or Degree lies outside 0 to 21.
int PolynomialCalculateRoots(const float* pCoeff, int Degree, float StartParam, u8 bIncludeStart, float EndParam,
                             u8 bIncludeEnd, float* pRoots);
float _PolynomialEvaluateHorner(const float* coeffs, int degree, float x);
