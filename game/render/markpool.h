// What the skid marks and the wall scuffs share: the cameras and slice
// visibility their pools recycle by, the choice of a chunk to recycle, their
// texture libraries in effect.dat and the draw state of their strips.
#pragma once
#include <cmath>

#include "Source/Common/Resource/res.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

inline constexpr f32 kMarkRecycleDistSqr = 22500.0f;  // 150 ft

// The small vector sums the marks are laid with.
namespace markmath {
inline Vec3_t Sub(const Vec3_t& a, const Vec3_t& b) { return {a.vx - b.vx, a.vy - b.vy, a.vz - b.vz}; }
inline Vec3_t Add(const Vec3_t& a, const Vec3_t& b) { return {a.vx + b.vx, a.vy + b.vy, a.vz + b.vz}; }
inline Vec3_t Scale(const Vec3_t& a, f32 s) { return {a.vx * s, a.vy * s, a.vz * s}; }
inline f32 Dot(const Vec3_t& a, const Vec3_t& b) { return a.vx * b.vx + a.vy * b.vy + a.vz * b.vz; }
inline Vec3_t Cross(const Vec3_t& a, const Vec3_t& b) {
  return {a.vy * b.vz - a.vz * b.vy, a.vz * b.vx - a.vx * b.vz, a.vx * b.vy - a.vy * b.vx};
}
// Unit vector; a zero vector stays zero.
inline Vec3_t Unit(const Vec3_t& a) {
  const f32 l2 = Dot(a, a);
  if (!(l2 > 0.0f)) return {0, 0, 0};
  return Scale(a, 1.0f / std::sqrt(l2));
}
}  // namespace markmath

// Camera positions the recycling measures from: up to four, missing
// viewports repeating the first. Answers how many were found (0 none).
u32 MarkCameraPositions(Vec3_t out[4]);
// Fixed camera positions instead of the viewports' (null or 0 drops them).
void MarkSetCameraPositions(const Vec3_t* positions, u32 count);
// Visibility class of a track slice (0 in view, 2 out of every view); 0 for
// 0xFFFF or a slice the track does not have.
u32 MarkSliceClass(u16 slice);
// Nearest-camera squared ground distance of a point.
f32 MarkNearestCameraDist2(const Vec3_t& p, const Vec3_t cams[4]);

// The pool entry to recycle: among those free(i) allows, the first out of
// view, then the first partly out of view, then the farthest from every
// camera (the first past 150 ft at once; without cameras the first). -1
// when none is free.
template <class Free, class Slice, class Point>
s32 MarkRecycle(u32 n, Free free, Slice slice, Point point) {
  for (u32 i = 0; i < n; ++i)
    if (free(i) && MarkSliceClass(slice(i)) == 2) return s32(i);
  for (u32 i = 0; i < n; ++i)
    if (free(i) && MarkSliceClass(slice(i)) != 0) return s32(i);
  Vec3_t cams[4];
  const u32 ncam = MarkCameraPositions(cams);
  s32 best = -1;
  f32 bestDist = -1.0f;
  for (u32 i = 0; i < n; ++i) {
    if (!free(i)) continue;
    if (!ncam) return s32(i);
    const f32 d = MarkNearestCameraDist2(point(i), cams);
    if (d > kMarkRecycleDistSqr) return s32(i);
    if (d > bestDist) bestDist = d, best = s32(i);
  }
  return best;
}

// One texture library of effect.dat with its named texture and palette.
struct MarkTexture_t {
  TMTexLib_t lib{};
  bool loaded = false;
  u32 res = 0;
  TMTexture_t* tex = nullptr;
  TMClut_t* clut = nullptr;
};
void MarkTextureLoad(MarkTexture_t* t, u32 res, const char* name);
void MarkTextureUnload(MarkTexture_t* t);
// The texture-coordinate table, (0,0) (0,1) (1,0) (1,1), in the main heap.
f32* MarkTexCoordTable();
void MarkTexCoordRelease();
// Draw state of the mark strips: the shader, the current model-view as
// position matrix 0, position and colour direct and an 8-bit texture index,
// depth compare less-or-equal without writes over the depth range 0 to far.
void MarkBeginDraw(TMShader_T* shader, f32 far);
// Depth range back to 0 to 1 and depth writes on.
void MarkEndDraw();
