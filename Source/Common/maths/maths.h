// Engine maths (module id 4): 24-bit integer angles and the trigonometry on
// them, angle differences and interpolation, guarded inverses, and seeded
// pseudo-random streams.
//
// Angles are ints of 2^24 units per turn; only the low 24 bits carry the
// direction. Outputs come first, inputs after.
#pragma once
#include "platform/types.h"

using AngleT = s32;

inline constexpr s32 MATH_ANGLE_ONETURN = 0x1000000;
inline constexpr s32 MATH_ANGLE_HALFTURN = 0x800000;
inline constexpr s32 MATH_ANGLE_QUARTERTURN = 0x400000;

struct Orient2_t {
  s32 vx, vy;
};
struct Orient3_t {
  s32 vx, vy, vz;  // rotations about X, Y and Z
};
struct Orient4_t {
  s32 vx, vy, vz, vw;
};

enum : u32 {
  MATH_ERROR_MATHACTIVE = 0x40001,
  MATH_ERROR_MATHINACTIVE = 0x40002,
  MATH_ERROR_INPUTINVALID = 0x40003,
};

// Coefficient tables (built by MathLLAngleInit).
extern const float _Math_TaylorConst[8];
extern float _Math_Taylor[9];
extern const float _Math_ArcTanTable[9];
// The same coefficients, each in the four lanes of a vector, for the batched
// forms (a vector operand read straight from memory).
alignas(16) extern float _Math_Taylor4[8][4];
alignas(16) extern const float _Math_ArcTanTable4[9][4];

// ---- module ------------------------------------------------------------------
// Builds the coefficient tables and marks the module active; 0x40001 when active.
u32 MathInit();
// Marks the module inactive; 0x40002 when not active.
u32 MathShutdown();
void MathLLInit();
void MathLLAngleInit();

// ---- trigonometry -----------------------------------------------------------
float MathSin(AngleT angle);
float MathCos(AngleT angle);
void MathSinCos(AngleT angle, float* sin, float* cos);
// Sine and cosine of three angles, each equal to its MathSin and MathCos.
void MathSinCosVec4(const s32* angle, float* sin, float* cos);
// Sine and cosine of a 16-bit angle (65,536 per turn), degree 11, for skinning.
void _MathSinCos16(s32 angle16, const float* coeffs, float* sin, float* cos);
float MathSinf(float radians);
float MathTan(AngleT angle);
// Angle from 0 to 0x800000; values outside [-1, 1] are taken as -1 or 1.
AngleT MathArcCos(float value);
float MathArcCosf(float value);
// Angle of (x, y) from +X toward +Y, sign-extended 24 bits; (0, 0) gives 0.
AngleT MathArcTan2(float y, float x);
// MathArcTan2 of four (y, x) pairs at once, each result equal to its single call.
void MathArcTan2Vec4(AngleT* out, const float* y, const float* x);
// 1/sqrt(value), or 0 when sqrt(value) <= 1e-7.
float MathInvSqrt(float value);
// 1/value, or 0 when value <= 1e-7 (negative values included).
float MathInverse(float value);

// ---- angles -------------------------------------------------------------------
// Shortest distance between two angles, 0 to 0x800000.
s32 MathAngleDiff(AngleT a, AngleT b);
// Interpolates the short way round; pct outside [0, 1] gives an end and 0x40003.
AngleT MathRLerp(AngleT src, AngleT dst, float pct);
void OrientLerpAngle(s32* out, AngleT dst, AngleT src, float pct);
void Orient3Lerp(Orient3_t* out, const Orient3_t* dst, const Orient3_t* src, float pct);
void Orient3Add(Orient3_t* out, const Orient3_t* a, const Orient3_t* b);

// ---- random streams -----------------------------------------------------------
enum MathRandType_t : u32 {
  MATH_RAND_FASTLINEAR = 0,
  MATH_RAND_SLOWLINEAR = 1,
  MATH_RAND_SUBTRACTIVE = 2,
};
inline constexpr u32 MATH_RAND_NUMTYPES = 3;

struct MathRandHeader_t {
  u32 StreamType;
};
struct MathRandFastLinear_t {
  MathRandHeader_t Header;
  u32 idum;
};
struct MathRandSlowLinear_t {
  MathRandHeader_t Header;
  s32 iy;
  s32 iv[32];
  u32 idum;
};
struct MathRandSubtractive_t {
  MathRandHeader_t Header;
  s32 inext;
  s32 inextp;
  s32 idum;
  s32 ma[56];
};
static_assert(sizeof(MathRandFastLinear_t) == 8);
static_assert(sizeof(MathRandSlowLinear_t) == 140);
static_assert(sizeof(MathRandSubtractive_t) == 240);

extern const u32 _MathRand_Size[MATH_RAND_NUMTYPES];

// A stream record of the type's kind from the default heap, seeded; null when
// out of memory or for an unknown type.
void* MathNewRandomStream(MathRandType_t type, u32 seed);
void MathDelRandomStream(void* stream);
// Next value of the stream, in [0, 0.9999999].
float MathGetRandom(void* stream);
// A value in [0, range); range 0 gives 0.
u32 MathGetRandomRange(void* stream, u32 range);
// A seed from the console's tick counter.
u32 MathGetRandomSeed();
// Adds a run's seed to every later MathGetRandomSeed (0: the clock alone).
void MathSetRandomSeedSalt(u32 salt);
// Copies the whole state of src into dst; 0x40003 when their kinds differ.
u32 MathCopyRandomStream(void* dst, const void* src);
