// The fast linear stream's draw itself, for a caller that owns such a stream
// and draws it often; MathGetRandom gives the same values.
#pragma once
#include "Source/Common/maths/maths.h"

inline float MathDrawFastLinear(MathRandFastLinear_t* r) {
  r->idum = r->idum * 1664525u + 1013904223u;
  const float v = float(r->idum) * 2.3283064e-10f;
  return v > 0.9999999f ? 0.9999999f : v;  // never 1
}
