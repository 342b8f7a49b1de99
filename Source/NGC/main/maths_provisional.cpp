// PROVISIONAL vector rotation and a small matrix stack, replaced whole by the
// maths module.
#include "Source/NGC/main/maths_provisional.h"

#include <cmath>

namespace {
// Rotates vectors directly and builds rotation matrices on a small shared stack. MatRotZYX
// multiplies into the top entry through CatRot, so MatPushUnit comes first when a pure rotation is
// wanted, with MatStore and then MatPop after it.
constexpr int kDepth = 8;
Mat_t g_stack[kDepth] = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
int g_top = 0;

// The mask wraps angles into one turn: 0x400000 is a quarter turn, about 1.5708, and -0x400000
// becomes 0xC00000, three quarters.
f32 Rad(int angle) { return f32(angle & 0xFFFFFF) * (6.2831853f / 16777216.0f); }

// top = top x r, where r is a rotation in the upper 3x3 block.
void CatRot(const f32 r[9]) {
  Mat_t& t = g_stack[g_top];
  for (int row = 0; row < 3; ++row) {
    // The row is read before it is overwritten, since each new element needs all three old ones.
    f32 a = t.m[row * 4 + 0], b = t.m[row * 4 + 1], c = t.m[row * 4 + 2];
    for (int col = 0; col < 3; ++col) t.m[row * 4 + col] = a * r[col] + b * r[3 + col] + c * r[6 + col];
  }
}
}  // namespace

void Vec3RotateXYZ(Vec3_t* out, const Vec3_t* src, int rotX, int rotY, int rotZ) {
  // Working on copies lets out and src be the same vector, as Move3d has it.
  f32 x = src->vx, y = src->vy, z = src->vz;
  f32 c = std::cos(Rad(rotZ)), s = std::sin(Rad(rotZ));
  f32 x1 = c * x - s * y, y1 = s * x + c * y;
  x = x1;
  y = y1;
  c = std::cos(Rad(rotY));
  s = std::sin(Rad(rotY));
  f32 x2 = c * x + s * z, z2 = -s * x + c * z;
  x = x2;
  z = z2;
  c = std::cos(Rad(rotX));
  s = std::sin(Rad(rotX));
  f32 y3 = c * y - s * z, z3 = s * y + c * z;
  *out = {x, y3, z3};
}

void MatPushUnit() {
  if (g_top + 1 < kDepth) ++g_top;
  g_stack[g_top] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}
void MatPop() {
  if (g_top > 0) --g_top;
}
void MatStore(Mat_t* m) { *m = g_stack[g_top]; }

void MatRotZYX(int rotZ, int rotY, int rotX) {
  f32 c = std::cos(Rad(rotZ)), s = std::sin(Rad(rotZ));
  const f32 rz[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
  CatRot(rz);
  c = std::cos(Rad(rotY));
  s = std::sin(Rad(rotY));
  const f32 ry[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
  CatRot(ry);
  c = std::cos(Rad(rotX));
  s = std::sin(Rad(rotX));
  const f32 rx[9] = {1, 0, 0, 0, c, -s, 0, s, c};
  CatRot(rx);
}
