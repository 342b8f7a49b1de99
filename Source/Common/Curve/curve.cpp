// Curve lists and the polynomial root finder.
//
// [SECTION] module      CurveInit, CurveShutdown
// [SECTION] lists       evaluating Hermite and Bezier lists
// [SECTION] roots       PolynomialCalculateRoots and Brent's method
#include "Source/Common/Curve/curve.h"

#include <cmath>

#include "Source/Common/system/sys.h"

namespace {
bool _Curve_ModuleActive = false;
}

// ============================================================================
// [SECTION] module
// ============================================================================

u32 CurveInit() {
  if (_Curve_ModuleActive) return SysSetLastErrorFunc(CURVE_ERROR_MODACTIVE);
  _Curve_ModuleActive = true;
  return SysSetLastErrorFunc(0);
}

u32 CurveShutdown() {
  if (!_Curve_ModuleActive) return SysSetLastErrorFunc(CURVE_ERROR_MODINACTIVE);
  _Curve_ModuleActive = false;
  return SysSetLastErrorFunc(0);
}

// ============================================================================
// [SECTION] lists
// ============================================================================

float CurveListCalculateHermite(float fEvalTime, float CurveTime, float A, float B, float C, float D) {
  const float u = fEvalTime - CurveTime;
  return ((A * u + B) * u + C) * u + D;
}

float CurveListCalculateBezier(float fEvalTime, float fCurveTime1, float fCurveTime2, float A, float B, float C,
                               float D, float A2, float B2, float C2, float D2) {
  float x;
  if (fEvalTime <= fCurveTime1) {
    x = 0.0f;
  } else if (fEvalTime >= fCurveTime2) {
    x = 1.0f;
  } else {
    x = (fEvalTime - fCurveTime1) / (fCurveTime2 - fCurveTime1);
  }
  const float coeff[4] = {A - x, B, C, D};
  float roots[4];
  // A time cubic without exactly one root in [0, 1] is degenerate: use s = 0.
  const int n = PolynomialCalculateRoots(coeff, 3, 0.0f, 1, 1.0f, 1, roots);
  const float s = n == 1 ? roots[0] : 0.0f;
  return A2 + s * (B2 + s * (C2 + s * D2));
}

namespace {

// The time from which a key applies.
inline float KeyTime(const SeqHermiteCurve_t& k) { return k.Time; }
inline float KeyTime(const SeqBezierCurve_t& k) { return k.Time1; }

// Brings Time into the list's range and finds its key: before StartTime the
// first key's value stands; past EndTime the last key's, unless the list
// loops. Returns false with *value set when no key is evaluated.
template <typename Key>
bool FindKey(const SeqCurveList_t* list, float* Time, u8 bLoop, const Key** key, float* value) {
  const Key* keys = static_cast<const Key*>(list->pCurves.get());
  const u32 n = list->NumCurves;
  if (n == 0) {
    *value = 0.0f;
    return false;
  }
  if (*Time < list->StartTime) {
    *value = keys[0].Value;
    return false;
  }
  if (*Time > list->EndTime) {
    const float length = list->EndTime - list->StartTime;
    // A list without length has nothing to loop over: it holds its last value.
    if (!bLoop || !(length > 0.0f)) {
      *value = keys[n - 1].Value;
      return false;
    }
    // Wrap within [StartTime, EndTime): the periods are counted from the start.
    const float since = *Time - list->StartTime;
    *Time = list->StartTime + (since - truncf(since / length) * length);
    if (*Time < list->StartTime) *Time = list->StartTime;
  }
  u32 k = 0;
  while (k + 1 < n && KeyTime(keys[k + 1]) <= *Time) ++k;
  *key = &keys[k];
  return true;
}

}  // namespace

float _CurveListEvaluateHermiteCurve(const SeqCurveList_t* list, float Time, u8 bLoop) {
  const SeqHermiteCurve_t* c = nullptr;
  float value;
  if (!FindKey(list, &Time, bLoop, &c, &value)) return value;
  if (c->Static || c->Step) return c->Value;
  return CurveListCalculateHermite(Time, c->Time, c->A, c->B, c->C, c->D);
}

float _CurveListEvaluateBezierCurve(const SeqCurveList_t* list, float Time, u8 bLoop) {
  const SeqBezierCurve_t* c = nullptr;
  float value;
  if (!FindKey(list, &Time, bLoop, &c, &value)) return value;
  if (c->Static || c->Step) return c->Value;
  return CurveListCalculateBezier(Time, c->Time1, c->Time2, c->A, c->B, c->C, c->D, c->A2, c->B2, c->C2, c->D2);
}

float CurveListEvaluate(const SeqCurveList_t* list, float Time, u8 bLoop) {
  if (list->CurveType == CURVE_TYPE_HERMITE) return _CurveListEvaluateHermiteCurve(list, Time, bLoop);
  if (list->CurveType == CURVE_TYPE_BEZIER) return _CurveListEvaluateBezierCurve(list, Time, bLoop);
  return 0.0f;
}

// ============================================================================
// [SECTION] roots
// ============================================================================

float _PolynomialEvaluateHorner(const float* coeffs, int degree, float x) {
  float p = coeffs[degree];
  for (int i = degree - 1; i >= 0; --i) p = p * x + coeffs[i];
  return p;
}

namespace {

constexpr float kMachineTol = 1e-7f;
// Float Brent from any bracket settles well within this; the limit keeps a
// bracket around 0 (where the stop distance is 0) from running forever.
constexpr int kMaxBrentIterations = 200;

// Brent's method on a bracket [a, b] whose ends have opposite signs.
float _PolynomialCalculateHornerRoot(const float* h, int degree, float a, float b, float fa, float fb, float tol) {
  float c = a, fc = fa;
  float d = b - a, e = d;
  for (int iter = 0; iter < kMaxBrentIterations; ++iter) {
    if ((fb > 0.0f && fc > 0.0f) || (fb < 0.0f && fc < 0.0f)) {
      c = a;
      fc = fa;
      d = e = b - a;
    }
    if (fabsf(fc) < fabsf(fb)) {
      a = b, b = c, c = a;
      fa = fb, fb = fc, fc = fa;
    }
    const float tol1 = 2.0f * kMachineTol * fabsf(b) + 0.5f * tol;
    const float m = 0.5f * (c - b);
    if (fabsf(m) <= tol1 || fb == 0.0f) return b;
    if (fabsf(e) >= tol1 && fabsf(fa) > fabsf(fb)) {
      const float s = fb / fa;
      float p, q;
      if (a == c) {
        p = 2.0f * m * s;
        q = 1.0f - s;
      } else {
        const float qa = fa / fc, r = fb / fc;
        p = s * (2.0f * m * qa * (qa - r) - (b - a) * (r - 1.0f));
        q = (qa - 1.0f) * (r - 1.0f) * (s - 1.0f);
      }
      if (p > 0.0f) q = -q;
      p = fabsf(p);
      const float lim1 = 3.0f * m * q - fabsf(tol1 * q);
      const float lim2 = fabsf(e * q);
      if (2.0f * p < (lim1 < lim2 ? lim1 : lim2)) {
        e = d;
        d = p / q;
      } else {
        d = m;
        e = d;
      }
    } else {
      d = m;
      e = d;
    }
    a = b;
    fa = fb;
    if (fabsf(d) > tol1) {
      b += d;
    } else {
      b += m > 0.0f ? tol1 : -tol1;
    }
    fb = _PolynomialEvaluateHorner(h, degree, b);
  }
  return b;
}

float _PolynomialFindHornerRoot(const float* h, int degree, float a, float b, float fa, float fb) {
  if (fabsf(fa) < kMachineTol) return a;
  if (fabsf(fb) < kMachineTol) return b;
  return _PolynomialCalculateHornerRoot(h, degree, a, b, fa, fb, 0.0f);
}

}  // namespace

int PolynomialCalculateRoots(const float* pCoeff, int Degree, float StartParam, u8 bIncludeStart, float EndParam,
                             u8 bIncludeEnd, float* pRoots) {
  if (Degree < 0 || Degree > POLY_MAX_DEGREE) return -1;
  const float tol = (fabsf(StartParam) + fabsf(EndParam)) * float(Degree + 1) * 1e-7f;
  float sum = 0.0f;
  for (int i = 0; i <= Degree; ++i) sum += fabsf(pCoeff[i]);
  if (!(sum > tol)) return -1;

  float h[POLY_MAX_DEGREE + 1];
  for (int i = 0; i <= Degree; ++i) h[i] = pCoeff[i] / sum;
  while (Degree > 0 && fabsf(h[Degree]) < tol) --Degree;

  if (Degree == 0) return 0;
  if (Degree == 1) {
    float r = -h[0] / h[1];
    pRoots[0] = r;
    const bool afterStart = StartParam < (bIncludeStart ? r + tol : r - tol);
    const bool beforeEnd = EndParam > (bIncludeEnd ? r - tol : r + tol);
    if (!afterStart || !beforeEnd) return 0;
    if (r < StartParam) {
      if (bIncludeStart) r = StartParam;
    } else if (r > EndParam) {
      if (bIncludeEnd) r = EndParam;
    }
    pRoots[0] = r;
    return 1;
  }

  // The critical points split the interval into pieces where P is monotonic.
  float d[POLY_MAX_DEGREE];
  for (int i = 1; i <= Degree; ++i) d[i - 1] = float(i) * h[i];
  float crit[POLY_MAX_DEGREE + 1];
  const int k = PolynomialCalculateRoots(d, Degree - 1, StartParam, 0, EndParam, 0, crit);
  if (k == -1) return 0;

  int n = 0;
  float a = StartParam;
  float pa = _PolynomialEvaluateHorner(h, Degree, a);
  if (fabsf(pa) <= tol && bIncludeStart) pRoots[n++] = StartParam;
  bool skip = false;
  for (int idx = 0; idx <= k && n <= Degree; ++idx) {
    const bool last = idx == k;
    const float e = last ? EndParam : crit[idx];
    const float pe = _PolynomialEvaluateHorner(h, Degree, e);
    if (last) skip = false;
    if (skip) {
      skip = false;
    } else if (fabsf(pe) < tol) {
      if (!(last && !bIncludeEnd)) pRoots[n++] = e;
      skip = true;
    } else if ((pa < 0.0f && pe > 0.0f) || (pa > 0.0f && pe < 0.0f)) {
      const float r = _PolynomialFindHornerRoot(h, Degree, a, e, pa, pe);
      if (n > 0 && fabsf(r - pRoots[n - 1]) < tol) {
        pRoots[n - 1] = 0.5f * (pRoots[n - 1] + r);
      } else {
        pRoots[n++] = r;
      }
    }
    a = e;
    pa = pe;
  }
  return n;
}
