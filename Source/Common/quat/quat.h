// Rotation quaternions and their conversions to and from matrices and
// Euler angles. Outputs first, inputs after.
#pragma once
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/vector/vector.h"

struct Quat_t {
  float vx, vy, vz, vw;  // vw is the scalar part
};

// The Hamilton product a x b.
void QuatMultiply(Quat_t* out, const Quat_t* a, const Quat_t* b);
// Writes the rotation into the upper 3x3 block of m only.
void QuatToMatrix(Mat_t* m, const Quat_t* q);
void QuatFromMatrix(Quat_t* q, const Mat_t* m);
// From the current stack's top matrix.
void QuatFromMat(Quat_t* q);
// dst += src turned by q.
void QuatTranslate(Vec3_t* dst, const Vec3_t* src, const Quat_t* q);
// The quaternion of Rz . Ry . Rx.
void QuatFromEuler(Quat_t* q, AngleT rz, AngleT ry, AngleT rx);
// Angles (x, y, z) with Rz . Ry . Rx equal to q's rotation.
void QuatToEuler(Orient3_t* out, const Quat_t* q);

extern const int Quat_NextTraceIndex[3];
