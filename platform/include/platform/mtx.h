// The matrix library's projections, in the console's clip convention: depth
// runs from -w at the near plane to 0 at the far plane.
#pragma once
#include "platform/types.h"

// Perspective projection of the frustum with these near-plane edges.
void MTXFrustum(f32 m[4][4], f32 t, f32 b, f32 l, f32 r, f32 n, f32 f);
// Orthographic projection of the box with these edges.
void MTXOrtho(f32 m[4][4], f32 t, f32 b, f32 l, f32 r, f32 n, f32 f);
