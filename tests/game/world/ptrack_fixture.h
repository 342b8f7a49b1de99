// Small hand-made track models for the loader and preprocessing tests: the
// model is assembled natively, written with the model's writer and loaded
// back, so every fixture also passes through the checked parser.
#pragma once
#include <string>
#include <vector>

#include "game/world/ptrack.h"

class TrackFixture {
 public:
  // Two slices split at x = 0 (slice 0 for x < 0... the planes face +x).
  TrackFixture();
  // A ground vertex; its vertex plane is flat through z unless given.
  u16 Vert(f32 x, f32 y, f32 z = 0.0f);
  void SetVertPlane(u16 v, Vec4_t plane) { vertPlanes_[v] = plane; }
  // A ground triangle in slice s of kind 0, 1 or 2; its plane goes through
  // the three vertices' heights. Returns its index in that slice's list.
  u32 Tri(u32 slice, s32 kind, u16 a, u16 b, u16 c, Vec2_t guide = {1.0f, 0.0f}, u8 flags = 0);
  // A vertical wall quad of kind 4, 5 or 6 in slice s with its base from
  // (x0, y0) to (x1, y1). Returns its index in that slice's list.
  u32 Quad(u32 slice, s32 kind, f32 x0, f32 y0, f32 x1, f32 y1);
  // A closed reference line of two segments with two track-section ranges
  // and one start position on slice 0's first kind-0 triangle.
  void AddLineAndStart();

  ptrack_t Build() const;  // the native model (not processed)
  std::vector<u8> Blob() const { return PtkSerialiseBlob(Build()); }
  // Written, parsed and processed; fails the test on a refusal.
  ptrack_t Load() const;

 private:
  struct T {
    u32 slice;
    s32 kind;
    PtkTri_t tri;
  };
  struct Q {
    u32 slice;
    s32 kind;
    PtkQuad_t quad;
  };
  std::vector<Vec3_t> verts_;
  std::vector<Vec4_t> vertPlanes_;
  std::vector<T> tris_;
  std::vector<Q> quads_;
  std::vector<Vec3_t> wallVerts_;
  bool line_ = false;
};
