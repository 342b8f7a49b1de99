// Two small maths routines that live with the main init.
#include "Source/NGC/main/mainmath.h"

// Moves a position along a rotated direction and fills a matrix with a rotation, using the shared
// matrix stack as workspace.
void Move3d(Vec4_t* pos, int angleZ, int angleX, float distance) {
  Vec3_t v = {0.0f, distance, 0.0f};
  Vec3RotateXYZ(&v, &v, angleX, 0, angleZ);
  pos->vx += v.vx;
  pos->vy += v.vy;
  pos->vz += v.vz;
}

void MathBasicEulerToOrientMat(Orient3_t* angles, Mat_t* m) {
  // MatStore overwrites all sixteen elements, so the translation is set aside first.
  f32 tx = m->m[3], ty = m->m[7], tz = m->m[11];
  MatPushUnit();
  MatRotZYX(angles->vz & 0xFFFFFF, angles->vy & 0xFFFFFF, angles->vx & 0xFFFFFF);
  MatStore(m);
  MatPop();
  m->m[3] = tx;
  m->m[7] = ty;
  m->m[11] = tz;
  m->m[12] = 0.0f;
  m->m[13] = 0.0f;
  m->m[14] = 0.0f;
  m->m[15] = 1.0f;
}
