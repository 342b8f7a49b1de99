// Heat shimmer of demo races: the far part of the frame redrawn through a
// 32 x 32 grid whose texture coordinates wobble with time.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

inline constexpr u32 kShimmerSide = 32;
inline constexpr u32 kShimmerStrips = kShimmerSide - 1;
inline constexpr u32 kShimmerStripIndices = 2 * kShimmerSide;
inline constexpr f32 kShimmerDepth = -7980.0f;

struct ShimmerVertexT {
  f32 x, y, z;
  f32 s, t;
  u8 r, g, b, a;
};
static_assert(sizeof(ShimmerVertexT) == 24);

// Whether this race shimmers (a demo race on a track that asks for it).
u8 ShimmerIsAllowed();
u8 LLShimmerIsEnabled();
// The grid's strips, indices per strip, indices and vertices; all zero when
// shimmer is not allowed.
void ShimmerGetMesh(u32* strips, u32* perStrip, const u16** indices, const ShimmerVertexT** vertices);
// Wobbles the grid for the game time, once per game millisecond, from
// camera 0's view (or the one given).
struct ShimmerView_t {
  f32 fovy, aspect;  // degrees; width over height
  s32 pitch, yaw;    // 2^24 a turn
  Vec3_t pos;
};
void ShimmerUpdate();
void ShimmerUpdateView(const ShimmerView_t* view);
void ShimmerSetEnable(u8 on);
void LLShimmerInit();
void LLShimmerShutdown();
void LLShimmerSetEnable(u8 on);
// Allows shimmer without a grid, for tests of what switches it.
void ShimmerAllowForTest(u8 allowed);
// Game time (ms) of the last grid update.
u32 ShimmerGetLastUpdateTime();
