// Projection matrices of the matrix library.
#include "platform/mtx.h"

#include <cstring>

void MTXFrustum(f32 m[4][4], f32 t, f32 b, f32 l, f32 r, f32 n, f32 f) {
  std::memset(m, 0, 16 * sizeof(f32));
  f32 w = 1.0f / (r - l), h = 1.0f / (t - b), d = 1.0f / (f - n);
  m[0][0] = 2.0f * n * w;
  m[0][2] = (r + l) * w;
  m[1][1] = 2.0f * n * h;
  m[1][2] = (t + b) * h;
  // Depth runs from -1 to 0 after dividing by -z: z = -n gives (n - f) / (f - n) = -1, z = -f
  // gives 0.
  m[2][2] = -n * d;
  m[2][3] = -(f * n) * d;
  m[3][2] = -1.0f;
}

void MTXOrtho(f32 m[4][4], f32 t, f32 b, f32 l, f32 r, f32 n, f32 f) {
  std::memset(m, 0, 16 * sizeof(f32));
  f32 w = 1.0f / (r - l), h = 1.0f / (t - b), d = 1.0f / (f - n);
  m[0][0] = 2.0f * w;
  m[0][3] = -(r + l) * w;
  m[1][1] = 2.0f * h;
  m[1][3] = -(t + b) * h;
  // The same -1 to 0 range, with w fixed at 1.
  m[2][2] = -d;
  m[2][3] = -f * d;
  m[3][3] = 1.0f;
}
