// Quaternion operations.
#include "Source/Common/quat/quat.h"

#include <cmath>

// Multiplies rotation quaternions and converts them to and from matrices and Euler angles. Matrix
// elements are addressed as m[4 * row + column], and vectors are multiplied as columns. The
// conversions expect unit length and do not normalise. QuatFromMatrix uses this table to step from
// an axis to the next one in the cycle x, y, z.
const int Quat_NextTraceIndex[3] = {1, 2, 0};

void QuatMultiply(Quat_t* out, const Quat_t* a, const Quat_t* b) {
  // A temporary result lets out be the same object as a or b.
  const Quat_t r{
      a->vw * b->vx + a->vx * b->vw + a->vy * b->vz - a->vz * b->vy,
      a->vw * b->vy + a->vy * b->vw + a->vz * b->vx - a->vx * b->vz,
      a->vw * b->vz + a->vz * b->vw + a->vx * b->vy - a->vy * b->vx,
      a->vw * b->vw - a->vx * b->vx - a->vy * b->vy - a->vz * b->vz,
  };
  *out = r;
}

void QuatToMatrix(Mat_t* mat, const Quat_t* q) {
  const float x = q->vx, y = q->vy, z = q->vz, w = q->vw;
  float* m = mat->m;
  m[0] = 1.0f - 2.0f * (y * y + z * z);
  m[1] = 2.0f * (x * y - z * w);
  m[2] = 2.0f * (x * z + y * w);
  m[4] = 2.0f * (x * y + z * w);
  m[5] = 1.0f - 2.0f * (x * x + z * z);
  m[6] = 2.0f * (y * z - x * w);
  m[8] = 2.0f * (x * z - y * w);
  m[9] = 2.0f * (y * z + x * w);
  m[10] = 1.0f - 2.0f * (x * x + y * y);
}

void QuatFromMatrix(Quat_t* q, const Mat_t* mat) {
  const float* m = mat->m;
  // For a rotation this is 4w². The identity gives t = 4, r = 2 and w = 1.
  const float t = m[0] + m[5] + m[10] + 1.0f;
  if (t > 1e-7f) {
    const float r = sqrtf(t);
    const float k = 0.5f / r;
    *q = Quat_t{(m[9] - m[6]) * k, (m[2] - m[8]) * k, (m[4] - m[1]) * k, r * 0.5f};
    return;
  }
  // Build from the largest diagonal element to keep the root well away from 0.
  auto at = [m](int a, int b) { return m[4 * a + b]; };
  int i = m[5] > m[0] ? 1 : 0;
  if (m[10] > at(i, i)) i = 2;
  const int j = Quat_NextTraceIndex[i];
  const int k = Quat_NextTraceIndex[j];
  // The root is twice v[i]. A half turn about x has the diagonal 1, -1, -1, so r = 2 and v[0] = 1.
  const float r = sqrtf(at(i, i) - at(j, j) - at(k, k) + 1.0f);
  const float f = 0.5f / r;
  float v[3];
  v[i] = r * 0.5f;
  v[j] = (at(j, i) + at(i, j)) * f;
  v[k] = (at(k, i) + at(i, k)) * f;
  *q = Quat_t{v[0], v[1], v[2], (at(k, j) - at(j, k)) * f};
}

void QuatFromMat(Quat_t* q) { QuatFromMatrix(q, MatGetCurMatrixPtr()); }

void QuatTranslate(Vec3_t* dst, const Vec3_t* src, const Quat_t* q) {
  Mat_t r;
  QuatToMatrix(&r, q);
  const float* m = r.m;
  // The copy lets src and dst be the same vector.
  const Vec3_t s = *src;
  dst->vx += m[0] * s.vx + m[1] * s.vy + m[2] * s.vz;
  dst->vy += m[4] * s.vx + m[5] * s.vy + m[6] * s.vz;
  dst->vz += m[8] * s.vx + m[9] * s.vy + m[10] * s.vz;
}

void QuatFromEuler(Quat_t* q, AngleT rz, AngleT ry, AngleT rx) {
  float sx, cx, sy, cy, sz, cz;
  // The formulas need half angles.
  MathSinCos(rx >> 1, &sx, &cx);
  MathSinCos(ry >> 1, &sy, &cy);
  MathSinCos(rz >> 1, &sz, &cz);
  q->vw = cx * cy * cz + sx * sy * sz;
  q->vx = sx * cy * cz - cx * sy * sz;
  q->vy = cx * sy * cz + sx * cy * sz;
  q->vz = cx * cy * sz - sx * sy * cz;
}

void QuatToEuler(Orient3_t* out, const Quat_t* q) {
  const float x = q->vx, y = q->vy, z = q->vz, w = q->vw;
  const float sy = -2.0f * (x * z - w * y);
  // Rounding can leave sy just past 1; the cosine is then 0, not NaN.
  float sy2 = sy * sy;
  if (sy2 > 1.0f) sy2 = 1.0f;
  const float cy = sqrtf(1.0f - sy2);
  Orient3_t r;
  // With y at a quarter turn, x and z turn about the same axis, so x takes the whole turn and z is
  // 0.
  if (fabsf(cy) <= 1e-7f) {
    // Same as the matrix form: atan2(-m[6], m[5]) with m[5] = 1 - 2(x² + z²).
    r.vx = MathArcTan2(-2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + z * z));
    r.vy = MathArcTan2(sy, cy);
    r.vz = 0;
  } else {
    // The common factor is positive and leaves the arctangents unchanged.
    const float f = 2.0f * MathInverse(cy);
    r.vx = MathArcTan2((y * z + w * x) * f, (0.5f - x * x - y * y) * f);
    r.vy = MathArcTan2(sy, cy);
    r.vz = MathArcTan2((x * y + w * z) * f, (0.5f - y * y - z * z) * f);
  }
  *out = r;
}
