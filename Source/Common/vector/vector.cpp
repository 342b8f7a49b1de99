// Vector operations. Results are formed in locals first so that an output
// may alias an input.
#include "Source/Common/vector/vector.h"

#include <cmath>

#include "Source/Common/matrix/matrix.h"

// Plain arithmetic on small float vectors, with the longer operations built from the shorter ones:
// lengths, distances and normalising all rest on the squared magnitude. The code keeps no state of
// its own, but the three matrix products at the end read the current matrix of the matrix stack,
// so the caller must select and fill it first.
float Vec2MagnitudeSqr(const Vec2_t* v) { return v->vx * v->vx + v->vy * v->vy; }
float Vec3MagnitudeSqr(const Vec3_t* v) { return v->vx * v->vx + v->vy * v->vy + v->vz * v->vz; }
float Vec2Magnitude(const Vec2_t* v) { return sqrtf(Vec2MagnitudeSqr(v)); }
float Vec3Magnitude(const Vec3_t* v) { return sqrtf(Vec3MagnitudeSqr(v)); }
float Vec2InvMagnitude(const Vec2_t* v) { return MathInvSqrt(Vec2MagnitudeSqr(v)); }
float Vec3InvMagnitude(const Vec3_t* v) { return MathInvSqrt(Vec3MagnitudeSqr(v)); }

// The inverse length is 0 for a tiny vector, so the scaling yields zeros instead of dividing by
// zero.
void Vec2Normalize(Vec2_t* out, const Vec2_t* src) { Vec2Scale(out, src, Vec2InvMagnitude(src)); }
void Vec3Normalize(Vec3_t* out, const Vec3_t* src) { Vec3Scale(out, src, Vec3InvMagnitude(src)); }

void Vec2Scale(Vec2_t* out, const Vec2_t* src, float scale) {
  out->vx = src->vx * scale;
  out->vy = src->vy * scale;
}
void Vec3Scale(Vec3_t* out, const Vec3_t* src, float scale) {
  out->vx = src->vx * scale;
  out->vy = src->vy * scale;
  out->vz = src->vz * scale;
}

// One multiplication by the wanted length over the present one: (3, 4) to length 10 is scaled by
// 10 * 0.2 = 2 and gives (6, 8).
void Vec2ScaleLength(Vec2_t* out, const Vec2_t* src, float length) {
  Vec2Scale(out, src, length * Vec2InvMagnitude(src));
}

void Vec3ScaleAcc(Vec3_t* acc, const Vec3_t* src, float scale) {
  const Vec3_t s = *src;
  acc->vx += s.vx * scale;
  acc->vy += s.vy * scale;
  acc->vz += s.vz * scale;
}

void Vec2Rotate(Vec2_t* out, const Vec2_t* src, AngleT angle) {
  float s, c;
  MathSinCos(angle, &s, &c);
  // Copied because vy needs the old vx after out, which may be src, has been written.
  const Vec2_t v = *src;
  out->vx = c * v.vx - s * v.vy;
  out->vy = s * v.vx + c * v.vy;
}

namespace {
void RotX(Vec3_t* v, AngleT a) {
  float s, c;
  MathSinCos(a, &s, &c);
  const float y = v->vy, z = v->vz;
  v->vy = c * y - s * z;
  v->vz = s * y + c * z;
}
// Turns +Z toward +X, which is why the sine signs are opposite to those in RotX and RotZ.
void RotY(Vec3_t* v, AngleT a) {
  float s, c;
  MathSinCos(a, &s, &c);
  const float x = v->vx, z = v->vz;
  v->vx = c * x + s * z;
  v->vz = c * z - s * x;
}
void RotZ(Vec3_t* v, AngleT a) {
  float s, c;
  MathSinCos(a, &s, &c);
  const float x = v->vx, y = v->vy;
  v->vx = c * x - s * y;
  v->vy = s * x + c * y;
}
}  // namespace

// Order matters: with quarter turns about Z and X, (1, 0, 0) goes to (0, 1, 0) and then to (0, 0,
// 1). Vec3RotateZYX with the same angles gives (0, 1, 0), as X leaves the vector alone; with all
// three angles negated it undoes this rotation.
void Vec3RotateXYZ(Vec3_t* out, const Vec3_t* src, AngleT rotX, AngleT rotY, AngleT rotZ) {
  Vec3_t v = *src;
  RotZ(&v, rotZ);
  RotY(&v, rotY);
  RotX(&v, rotX);
  *out = v;
}

void Vec3RotateZYX(Vec3_t* out, const Vec3_t* src, AngleT rotZ, AngleT rotY, AngleT rotX) {
  Vec3_t v = *src;
  RotX(&v, rotX);
  RotY(&v, rotY);
  RotZ(&v, rotZ);
  *out = v;
}

// The comparison is strict, so a tolerance of 0 is never met, even by identical vectors.
bool Vec3Equal(const Vec3_t* a, const Vec3_t* b, float tolerance) {
  return fabsf(a->vx - b->vx) < tolerance && fabsf(a->vy - b->vy) < tolerance && fabsf(a->vz - b->vz) < tolerance;
}

void Vec3Add(Vec3_t* out, const Vec3_t* a, const Vec3_t* b) {
  const Vec3_t r{a->vx + b->vx, a->vy + b->vy, a->vz + b->vz};
  *out = r;
}
void Vec2Sub(Vec2_t* out, const Vec2_t* a, const Vec2_t* b) {
  const Vec2_t r{a->vx - b->vx, a->vy - b->vy};
  *out = r;
}
void Vec3Sub(Vec3_t* out, const Vec3_t* a, const Vec3_t* b) {
  const Vec3_t r{a->vx - b->vx, a->vy - b->vy, a->vz - b->vz};
  *out = r;
}

float Vec2DotProduct(const Vec2_t* a, const Vec2_t* b) { return a->vx * b->vx + a->vy * b->vy; }
float Vec3DotProduct(const Vec3_t* a, const Vec3_t* b) { return a->vx * b->vx + a->vy * b->vy + a->vz * b->vz; }
float Vec4DotProduct(const Vec4_t* a, const Vec4_t* b) {
  return a->vx * b->vx + a->vy * b->vy + a->vz * b->vz + a->vw * b->vw;
}

void Vec3CrossProduct(Vec3_t* out, const Vec3_t* a, const Vec3_t* b) {
  const Vec3_t r{a->vy * b->vz - a->vz * b->vy, a->vz * b->vx - a->vx * b->vz, a->vx * b->vy - a->vy * b->vx};
  *out = r;
}

float Vec2DistanceSqr(const Vec2_t* a, const Vec2_t* b) {
  Vec2_t d;
  Vec2Sub(&d, a, b);
  return Vec2MagnitudeSqr(&d);
}
float Vec3DistanceSqr(const Vec3_t* a, const Vec3_t* b) {
  Vec3_t d;
  Vec3Sub(&d, a, b);
  return Vec3MagnitudeSqr(&d);
}
float Vec2Distance(const Vec2_t* a, const Vec2_t* b) { return sqrtf(Vec2DistanceSqr(a, b)); }
float Vec3Distance(const Vec3_t* a, const Vec3_t* b) { return sqrtf(Vec3DistanceSqr(a, b)); }

// The target comes before the start: dst 10, src 2 and percent 0.25 give 2 + 8 * 0.25 = 4.
void Vec2Lerp(Vec2_t* out, const Vec2_t* dst, const Vec2_t* src, float percent) {
  const Vec2_t r{src->vx + (dst->vx - src->vx) * percent, src->vy + (dst->vy - src->vy) * percent};
  *out = r;
}
void Vec3Lerp(Vec3_t* out, const Vec3_t* dst, const Vec3_t* src, float percent) {
  const Vec3_t r{src->vx + (dst->vx - src->vx) * percent, src->vy + (dst->vy - src->vy) * percent,
                 src->vz + (dst->vz - src->vz) * percent};
  *out = r;
}

// Neither input need be of unit length. A vector too short to have a direction has inverse length
// 0, so the cosine is 0 and the result a right angle.
AngleT Vec3GetAngle(const Vec3_t* a, const Vec3_t* b) {
  return MathArcCos(Vec3DotProduct(a, b) * Vec3InvMagnitude(a) * Vec3InvMagnitude(b));
}

// Rows are four floats wide; indices 3, 7 and 11 hold the translation and are left out, as suits
// directions.
void Vec3Mat33Mul(Vec3_t* out, const Vec3_t* v) {
  const float* m = MatGetCurMatrixPtr()->m;
  const Vec3_t s = *v;
  out->vx = m[0] * s.vx + m[1] * s.vy + m[2] * s.vz;
  out->vy = m[4] * s.vx + m[5] * s.vy + m[6] * s.vz;
  out->vz = m[8] * s.vx + m[9] * s.vy + m[10] * s.vz;
}

void Vec3Mat34Mul(Vec3_t* out, const Vec3_t* p) {
  const float* m = MatGetCurMatrixPtr()->m;
  const Vec3_t s = *p;
  out->vx = m[0] * s.vx + m[1] * s.vy + m[2] * s.vz + m[3];
  out->vy = m[4] * s.vx + m[5] * s.vy + m[6] * s.vz + m[7];
  out->vz = m[8] * s.vx + m[9] * s.vy + m[10] * s.vz + m[11];
}

// No division by vw follows; a caller wanting a projected point must do it.
void Vec4Mat44Mul(Vec4_t* out, const Vec4_t* v) {
  const float* m = MatGetCurMatrixPtr()->m;
  const Vec4_t s = *v;
  out->vx = m[0] * s.vx + m[1] * s.vy + m[2] * s.vz + m[3] * s.vw;
  out->vy = m[4] * s.vx + m[5] * s.vy + m[6] * s.vz + m[7] * s.vw;
  out->vz = m[8] * s.vx + m[9] * s.vy + m[10] * s.vz + m[11] * s.vw;
  out->vw = m[12] * s.vx + m[13] * s.vy + m[14] * s.vz + m[15] * s.vw;
}
