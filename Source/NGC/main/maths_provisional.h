// PROVISIONAL: the vector and matrix-stack calls that the main init's two
// maths routines need, until the maths module lands. That work deletes this
// header and maths_provisional.cpp and the routines include its headers.
#pragma once
#include "platform/types.h"

struct Vec3_t {
  f32 vx, vy, vz;
};
struct Vec4_t {
  f32 vx, vy, vz, vw;
};
struct Orient3_t {
  int vx, vy, vz;
};
struct Mat_t {
  f32 m[16];
};

// Rx·Ry·Rz·src; angles in 2^24 units per turn.
void Vec3RotateXYZ(Vec3_t* out, const Vec3_t* src, int rotX, int rotY, int rotZ);
void MatPushUnit();
void MatPop();
void MatStore(Mat_t* m);
// top = top x Rz x Ry x Rx.
void MatRotZYX(int rotZ, int rotY, int rotX);
