// Two-, three- and four-component float vectors and their operations.
//
// Every operation takes the output record first and the inputs after; an
// output may be the same record as an input. Nothing here allocates.
#pragma once
#include "Source/Common/maths/maths.h"
#include "platform/types.h"

struct Vec2_t {
  float vx, vy;
};
struct Vec3_t {
  float vx, vy, vz;  // positions in feet
};
struct Vec4_t {
  float vx, vy, vz, vw;
};

float Vec2Magnitude(const Vec2_t* v);
float Vec3Magnitude(const Vec3_t* v);
float Vec2MagnitudeSqr(const Vec2_t* v);
float Vec3MagnitudeSqr(const Vec3_t* v);
// 1/length, or 0 when the length is at most 1e-7.
float Vec2InvMagnitude(const Vec2_t* v);
float Vec3InvMagnitude(const Vec3_t* v);
// Unit vector along src; a zero vector for a length at most 1e-7.
void Vec2Normalize(Vec2_t* out, const Vec2_t* src);
void Vec3Normalize(Vec3_t* out, const Vec3_t* src);
void Vec2Scale(Vec2_t* out, const Vec2_t* src, float scale);
void Vec3Scale(Vec3_t* out, const Vec3_t* src, float scale);
// src scaled to the given length.
void Vec2ScaleLength(Vec2_t* out, const Vec2_t* src, float length);
// acc += src x scale.
void Vec3ScaleAcc(Vec3_t* acc, const Vec3_t* src, float scale);
// Turns src by the angle, +X toward +Y.
void Vec2Rotate(Vec2_t* out, const Vec2_t* src, AngleT angle);
// Rx . Ry . Rz . src: about Z first, then Y, then X.
void Vec3RotateXYZ(Vec3_t* out, const Vec3_t* src, AngleT rotX, AngleT rotY, AngleT rotZ);
// Rz . Ry . Rx . src: about X first, then Y, then Z.
void Vec3RotateZYX(Vec3_t* out, const Vec3_t* src, AngleT rotZ, AngleT rotY, AngleT rotX);
// True when every component differs by less than the tolerance.
bool Vec3Equal(const Vec3_t* a, const Vec3_t* b, float tolerance);
void Vec3Add(Vec3_t* out, const Vec3_t* a, const Vec3_t* b);
void Vec2Sub(Vec2_t* out, const Vec2_t* a, const Vec2_t* b);
void Vec3Sub(Vec3_t* out, const Vec3_t* a, const Vec3_t* b);
float Vec2DotProduct(const Vec2_t* a, const Vec2_t* b);
float Vec3DotProduct(const Vec3_t* a, const Vec3_t* b);
float Vec4DotProduct(const Vec4_t* a, const Vec4_t* b);
void Vec3CrossProduct(Vec3_t* out, const Vec3_t* a, const Vec3_t* b);
float Vec2Distance(const Vec2_t* a, const Vec2_t* b);
float Vec3Distance(const Vec3_t* a, const Vec3_t* b);
float Vec2DistanceSqr(const Vec2_t* a, const Vec2_t* b);
float Vec3DistanceSqr(const Vec3_t* a, const Vec3_t* b);
// src + (dst - src) x percent, not clamped: src at 0, dst at 1.
void Vec2Lerp(Vec2_t* out, const Vec2_t* dst, const Vec2_t* src, float percent);
void Vec3Lerp(Vec3_t* out, const Vec3_t* dst, const Vec3_t* src, float percent);
// Angle between the vectors, 0 to 0x800000.
AngleT Vec3GetAngle(const Vec3_t* a, const Vec3_t* b);
// Through the current stack's top matrix: rotation only, point with
// translation, and the full 4x4 product.
void Vec3Mat33Mul(Vec3_t* out, const Vec3_t* v);
void Vec3Mat34Mul(Vec3_t* out, const Vec3_t* p);
void Vec4Mat44Mul(Vec4_t* out, const Vec4_t* v);
