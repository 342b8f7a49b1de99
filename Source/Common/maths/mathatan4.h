// Four arc tangents in SSE registers, for callers that build their pairs in
// registers (a pass through memory would stall on the store). Lane for lane
// the scalar MathArcTan2's operations, in the same order and precision.
#pragma once
#if defined(__SSE2__)
#include <emmintrin.h>

#include "Source/Common/maths/maths.h"

inline __m128i MathArcTan2Ps(__m128 vy, __m128 vx) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 ay = _mm_and_ps(vy, absMask), ax = _mm_and_ps(vx, absMask);
  const __m128 den = _mm_add_ps(ay, ax);
  const __m128i valid = _mm_castps_si128(_mm_cmpgt_ps(den, zero));
  const __m128i yPos = _mm_castps_si128(_mm_cmpge_ps(vy, zero));
  const __m128i xPos = _mm_castps_si128(_mm_cmpge_ps(vx, zero));
  // The ratio changes sign where exactly one of y >= 0 and x >= 0 holds.
  const __m128i flip = _mm_xor_si128(yPos, xPos);
  __m128 r = _mm_div_ps(_mm_sub_ps(ay, ax), den);
  r = _mm_xor_ps(r, _mm_castsi128_ps(_mm_and_si128(flip, _mm_set1_epi32(s32(0x80000000u)))));
  // Quadrant offsets: 0, 0x400000, 0x800000 and -0x400000.
  const __m128i yNeg = _mm_andnot_si128(yPos, _mm_set1_epi32(-1));
  const __m128i offset = _mm_or_si128(
      _mm_or_si128(_mm_and_si128(_mm_andnot_si128(xPos, yPos), _mm_set1_epi32(0x400000)),
                   _mm_andnot_si128(xPos, _mm_and_si128(yNeg, _mm_set1_epi32(0x800000)))),
      _mm_and_si128(_mm_and_si128(xPos, yNeg), _mm_set1_epi32(-0x400000)));
  const float(*t)[4] = _Math_ArcTanTable4;
  const __m128 r2 = _mm_mul_ps(r, r);
  __m128 p = _mm_load_ps(t[7]);
  for (int k = 6; k >= 0; --k) p = _mm_add_ps(_mm_mul_ps(p, r2), _mm_load_ps(t[k]));
  const __m128 a = _mm_add_ps(_mm_mul_ps(p, r), _mm_load_ps(t[8]));
  constexpr float kRadToAngle = 2670176.8f;  // 2^23 / pi
  const __m128i n = _mm_add_epi32(_mm_cvttps_epi32(_mm_mul_ps(a, _mm_set1_ps(kRadToAngle))), offset);
  return _mm_and_si128(_mm_srai_epi32(_mm_slli_epi32(n, 8), 8), valid);
}
#endif
