// Engine maths: module state, trigonometry and angle functions.
//
// [SECTION] module      MathInit, MathShutdown, coefficient tables
// [SECTION] trig        sine, cosine, tangent, arc cosine, arc tangent
// [SECTION] inverses    MathInvSqrt, MathInverse
// [SECTION] angles      differences and interpolation
#include "Source/Common/maths/maths.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Source/Common/maths/mathatan4.h"
#include "Source/Common/system/sys.h"

namespace {

// Computes sines and cosines of integer angles with a polynomial in half turns, and turns
// directions back into angles with an arc tangent polynomial plus a quadrant offset. The sine
// coefficients are written by MathLLAngleInit, at load and again from MathInit, while the arc
// tangent ones are constants. Scalar code reads the plain tables and vector code the four-lane
// copies, so both must hold equal values. The active flag guards MathInit and MathShutdown alone;
// the trigonometry does not consult it. Angle sums go through unsigned or 64-bit integers, so
// wrapping past a full turn is well defined.
bool _Math_ModuleActive = false;

constexpr float kRadToAngle = 2670176.8f;  // 2^23 / pi
constexpr float kAngleToRad = 3.7450704e-7f;  // 2 pi / 2^24

// Low 24 bits of an angle, sign-extended to -0x800000..0x7FFFFF.
inline s32 SignExtend24(s32 angle) {
  u32 low = u32(angle) & 0xFFFFFFu;
  // Bit 23 moves into the sign bit and is dragged back down: 0x800000 becomes -0x800000, while
  // 0x400000 stays as it is.
  return s32(low << 8) >> 8;
}

}  // namespace

// ============================================================================
// [SECTION] module
// ============================================================================

const float _Math_TaylorConst[8] = {
    1.0f / 6.0f,              // 1/3!
    1.0f / 120.0f,            // 1/5!
    1.0f / 5040.0f,           // 1/7!
    1.0f / 362880.0f,         // 1/9!
    1.0f / 39916800.0f,       // 1/11!
    1.0f / 6227020800.0f,     // 1/13!
    1.0f / 1307674368000.0f,  // 1/15!
    0.0f,
};

// Entries 0 to 7 are the sine coefficients; entry 8 is not part of the polynomial and has no
// four-lane copy.
float _Math_Taylor[9];
alignas(16) float _Math_Taylor4[8][4];

// Entries 0 to 7 multiply r, r^3 up to r^15; entry 8 is pi/4, added at the end.
const float _Math_ArcTanTable[9] = {
    0.999999f, -0.333299f, 0.199465f, -0.139085f, 0.09642f, -0.0559099f, 0.0218612f, -0.00405406f, 0.785398f,
};

#define VELTRA_ATAN_LANES(c) {c, c, c, c}
alignas(16) const float _Math_ArcTanTable4[9][4] = {
    VELTRA_ATAN_LANES(0.999999f),  VELTRA_ATAN_LANES(-0.333299f),   VELTRA_ATAN_LANES(0.199465f),
    VELTRA_ATAN_LANES(-0.139085f), VELTRA_ATAN_LANES(0.09642f),     VELTRA_ATAN_LANES(-0.0559099f),
    VELTRA_ATAN_LANES(0.0218612f), VELTRA_ATAN_LANES(-0.00405406f), VELTRA_ATAN_LANES(0.785398f),
};
#undef VELTRA_ATAN_LANES

// Entry k is (-1)^k pi^(2k+1) / (2k+1)!, so the sine runs on turns / 2.
void MathLLAngleInit() {
  const float pi = 3.1415927f;
  _Math_Taylor[0] = pi;
  for (int k = 1; k < 8; ++k) {
    // For k = 1 this is pi^3 / 6, about 5.168, stored negated because k is odd.
    float term = powf(pi, float(2 * k + 1)) * _Math_TaylorConst[k - 1];
    _Math_Taylor[k] = (k & 1) ? -term : term;
  }
  _Math_Taylor[8] = 1.0f / 256.0f;
  for (int k = 0; k < 8; ++k)
    for (int l = 0; l < 4; ++l) _Math_Taylor4[k][l] = _Math_Taylor[k];
}

void MathLLInit() { MathLLAngleInit(); }

namespace {
// The table holds the same values before MathInit runs, so a sine taken by a
// module that starts earlier is already right.
struct TaylorAtLoad {
  TaylorAtLoad() { MathLLAngleInit(); }
} g_taylorAtLoad;
}  // namespace

u32 MathInit() {
  if (_Math_ModuleActive) return SysSetLastErrorFunc(MATH_ERROR_MATHACTIVE);
  MathLLInit();
  _Math_ModuleActive = true;
  return SysSetLastErrorFunc(0);
}

u32 MathShutdown() {
  if (!_Math_ModuleActive) return SysSetLastErrorFunc(MATH_ERROR_MATHINACTIVE);
  _Math_ModuleActive = false;
  return SysSetLastErrorFunc(0);
}

// ============================================================================
// [SECTION] trig
// ============================================================================

float MathSin(AngleT angle) {
  // A sign-extended 24-bit value fits a float exactly, so u has no rounding error and stays in -1
  // to just under 1. A quarter turn, 0x400000, gives 0.5.
  const float u = float(SignExtend24(angle)) * 0x1p-23f;  // half turns
  const float u2 = u * u;
  const float* t = _Math_Taylor;
  float p = t[7];
  // Horner's scheme from the highest term; the last multiplication by u turns the even polynomial
  // into an odd one.
  for (int k = 6; k >= 0; --k) p = p * u2 + t[k];
  return p * u;
}

// Cosine is the sine a quarter turn further on. The sum is unsigned so that a large angle wraps
// instead of overflowing.
float MathCos(AngleT angle) { return MathSin(s32(u32(angle) + 0x400000u)); }

// The batched forms below run the scalar operations lane for lane, in the
// same order and single precision, so every lane equals its scalar call.
#if defined(__SSE2__)
namespace {
__m128 HalfTurns(__m128i angle) {
  const __m128i ext = _mm_srai_epi32(_mm_slli_epi32(angle, 8), 8);
  return _mm_mul_ps(_mm_cvtepi32_ps(ext), _mm_set1_ps(0x1p-23f));
}

__m128 Sin4(__m128i angle) {
  const __m128 u = HalfTurns(angle);
  const __m128 u2 = _mm_mul_ps(u, u);
  // _mm_load_ps requires a 16-byte aligned address, so the four-lane tables must keep their
  // alignas(16).
  __m128 p = _mm_load_ps(_Math_Taylor4[7]);
  for (int k = 6; k >= 0; --k) p = _mm_add_ps(_mm_mul_ps(p, u2), _mm_load_ps(_Math_Taylor4[k]));
  return _mm_mul_ps(p, u);
}

float Lane(__m128 v, int i) {
  alignas(16) float out[4];
  _mm_store_ps(out, v);
  return out[i];
}
}  // namespace

void MathSinCos(AngleT angle, float* sin, float* cos) {
  const __m128 v = Sin4(_mm_setr_epi32(angle, s32(u32(angle) + 0x400000u), 0, 0));
  *sin = _mm_cvtss_f32(v);
  *cos = Lane(v, 1);
}

// Reads three angles and writes three results per output despite the 4 in its name; the fourth
// lane is padding.
void MathSinCosVec4(const s32* angle, float* sin, float* cos) {
  const __m128i a = _mm_setr_epi32(angle[0], angle[1], angle[2], 0);
  // Both polynomials in one pass over the coefficients.
  const __m128 us = HalfTurns(a), uc = HalfTurns(_mm_add_epi32(a, _mm_set1_epi32(0x400000)));
  const __m128 us2 = _mm_mul_ps(us, us), uc2 = _mm_mul_ps(uc, uc);
  __m128 ps = _mm_load_ps(_Math_Taylor4[7]), pc = ps;
  for (int k = 6; k >= 0; --k) {
    const __m128 t = _mm_load_ps(_Math_Taylor4[k]);
    ps = _mm_add_ps(_mm_mul_ps(ps, us2), t);
    pc = _mm_add_ps(_mm_mul_ps(pc, uc2), t);
  }
  const __m128 s = _mm_mul_ps(ps, us), c = _mm_mul_ps(pc, uc);
  alignas(16) float so[4], co[4];
  _mm_store_ps(so, s);
  _mm_store_ps(co, c);
  for (int i = 0; i < 3; ++i) sin[i] = so[i], cos[i] = co[i];
}
#else
void MathSinCos(AngleT angle, float* sin, float* cos) {
  *sin = MathSin(angle);
  *cos = MathCos(angle);
}

void MathSinCosVec4(const s32* angle, float* sin, float* cos) {
  for (int i = 0; i < 3; ++i) MathSinCos(angle[i], &sin[i], &cos[i]);
}
#endif

void _MathSinCos16(s32 angle16, const float* coeffs, float* sin, float* cos) {
  // coeffs must hold at least six values, for u, u^3 up to u^11.
  auto poly = [coeffs](float u) {
    const float u2 = u * u;
    float p = coeffs[5];
    for (int k = 4; k >= 0; --k) p = p * u2 + coeffs[k];
    return p * u;
  };
  // The cast through u16 to s16 wraps the angle: 0x4000 gives 0.5 and 0x8000 gives -1.
  const float u = float(s16(u16(angle16))) / 32768.0f;
  const float uc = float(s16(u16(u32(angle16) + 0x4000u))) / 32768.0f;
  *sin = poly(u);
  *cos = poly(uc);
}

float MathSinf(float radians) { return sinf(radians); }

float MathTan(AngleT angle) { return tanf(float(angle) * kAngleToRad); }

// Rounding can push a cosine just past 1; that is taken as 1 rather than
// handing acos a value it answers with NaN.
AngleT MathArcCos(float value) {
  // Written as a negated test so that NaN also becomes -1 and the answer is a half turn.
  if (!(value >= -1.0f)) value = -1.0f;
  if (value > 1.0f) value = 1.0f;
  return AngleT(acosf(value) * kRadToAngle);
}

float MathArcCosf(float value) { return acosf(value); }

AngleT MathArcTan2(float y, float x) {
  const float ay = fabsf(y), ax = fabsf(x);
  const float den = ay + ax;
  // The origin has no direction; answer 0 instead of dividing zero by zero.
  if (!(den > 0.0f)) return 0;
  // Within the first quadrant the angle is pi/4 + atan(r), with r between -1 and 1. For y = 1, x =
  // 0, r is 1 and the sum is about pi/2; for y = x, r is 0 and pi/4 remains.
  float r = (ay - ax) / den;
  s32 offset;
  if (y >= 0.0f) {
    if (x >= 0.0f) {
      offset = 0;
    } else {
      // In the second quadrant the angle grows as x gains on y, so r is negated: y = 0, x = -1
      // gives r = -1, flipped to 1, and a quarter turn plus the offset makes about a half turn.
      offset = 0x400000;
      r = -r;
    }
  } else {
    if (x < 0.0f) {
      // Opposite the first quadrant, so r keeps its sign and the angle moves by a half turn.
      offset = 0x800000;
    } else {
      offset = -0x400000;
      r = -r;
    }
  }
  const float* t = _Math_ArcTanTable;
  const float r2 = r * r;
  float p = t[7];
  for (int k = 6; k >= 0; --k) p = p * r2 + t[k];
  const float a = p * r + t[8];
  // The offset can carry the sum past a half turn; 0xA00000 comes back as -0x600000.
  return SignExtend24(s32(u32(s32(a * kRadToAngle)) + u32(offset)));
}

#if defined(__SSE2__)
void MathArcTan2Vec4(AngleT* out, const float* y, const float* x) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), MathArcTan2Ps(_mm_loadu_ps(y), _mm_loadu_ps(x)));
}
#else
void MathArcTan2Vec4(AngleT* out, const float* y, const float* x) {
  for (int i = 0; i < 4; ++i) out[i] = MathArcTan2(y[i], x[i]);
}
#endif

// ============================================================================
// [SECTION] inverses
// ============================================================================

float MathInvSqrt(float value) {
  const float s = sqrtf(value);
  // The square root of a negative number is NaN, which fails the comparison and also gives 0.
  if (!(s > 1e-7f)) return 0.0f;
  return 1.0f / s;
}

float MathInverse(float value) {
  if (!(value > 1e-7f)) return 0.0f;
  return 1.0f / value;
}

// ============================================================================
// [SECTION] angles
// ============================================================================

s32 MathAngleDiff(AngleT a, AngleT b) {
  // d is the way up from b to a and other the rest of the turn. For a = 0x10, b = 0xFFFFF0, d is
  // 0x20 and is the smaller.
  const u32 d = (u32(a) - u32(b)) & 0xFFFFFFu;
  const u32 other = 0x1000000u - d;
  return s32(d < other ? d : other);
}

AngleT MathRLerp(AngleT src, AngleT dst, float pct) {
  if (pct < 0.0f) {
    SysSetLastErrorFunc(MATH_ERROR_INPUTINVALID);
    return src;
  }
  if (pct > 1.0f) {
    SysSetLastErrorFunc(MATH_ERROR_INPUTINVALID);
    return dst;
  }
  const u32 d = (u32(dst) - u32(src)) & 0xFFFFFFu;
  const u32 down = 0x1000000u - d;
  u32 result;
  if (down < d) {
    // The short way runs downward, so the result is measured up from dst by the part still to go.
    // From 0x10 to 0xFFFFF0 at 0.5, down is 0x20 and the sum 0x1000000, masked to 0. An exact half
    // turn goes upward instead.
    result = u32(dst) + u32(s32(float(down) * (1.0f - pct)));
  } else {
    result = u32(src) + u32(s32(float(d) * pct));
  }
  SysSetLastErrorFunc(0);
  return AngleT(result & 0xFFFFFFu);
}

void OrientLerpAngle(s32* out, AngleT dst, AngleT src, float pct) {
  s64 a = s64(u32(dst) & 0xFFFFFFu);
  s64 b = s64(u32(src) & 0xFFFFFFu);
  // Lifting the smaller angle by a full turn leaves a difference of at most a half turn either
  // way.
  if (a - b > 0x800000) b += 0x1000000;
  if (a - b < -0x800000) a += 0x1000000;
  const s64 f = s64(pct * 16777216.0f);
  // The fraction is fixed point with 24 bits, and the shift rounds downward. The result is not
  // masked, so it may lie above 0xFFFFFF; its low 24 bits are the direction.
  const s64 step = ((a - b) * f) >> 24;
  *out = s32(u32(u64(b + step)));
}

void Orient3Lerp(Orient3_t* out, const Orient3_t* dst, const Orient3_t* src, float pct) {
  // Built in a local, so out may be the same object as dst or src.
  Orient3_t r;
  OrientLerpAngle(&r.vx, dst->vx, src->vx, pct);
  OrientLerpAngle(&r.vy, dst->vy, src->vy, pct);
  OrientLerpAngle(&r.vz, dst->vz, src->vz, pct);
  *out = r;
}

void Orient3Add(Orient3_t* out, const Orient3_t* a, const Orient3_t* b) {
  Orient3_t r{s32(u32(a->vx) + u32(b->vx)), s32(u32(a->vy) + u32(b->vy)), s32(u32(a->vz) + u32(b->vz))};
  *out = r;
}
