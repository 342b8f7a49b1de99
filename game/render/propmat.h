// The engine's rotations on a matrix of one's own: the props build their
// matrices at times when no matrix stack need be current.
#pragma once
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"

// m = m x the turn of columns p and q (Z: 0 1, Y: 2 0, X: 1 2), as MatRotZ,
// MatRotY and MatRotX do to the top of a stack.
inline void PropMatTurn(Mat_t* m, int p, int q, AngleT angle) {
  f32 s, c;
  MathSinCos(angle, &s, &c);
  for (int row = 0; row < 3; ++row) {
    const f32 a = m->m[4 * row + p], b = m->m[4 * row + q];
    m->m[4 * row + p] = c * a + s * b;
    m->m[4 * row + q] = c * b - s * a;
  }
}
// m = m x Rz x Ry x Rx.
inline void PropMatRotZYX(Mat_t* m, AngleT z, AngleT y, AngleT x) {
  PropMatTurn(m, 0, 1, z);
  PropMatTurn(m, 2, 0, y);
  PropMatTurn(m, 1, 2, x);
}
