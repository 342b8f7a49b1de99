// Track model internals shared by its source files: model-explicit element
// access and the 2D geometry of the containment and closeness rules.
#pragma once
#include "game/world/ptrack.h"

namespace ptk {

// Element i of a slice's list (i may equal the count: the list's end).
inline PtkTri_t* Tri(ptrack_t& m, const PtkSlice_t& s, s32 kind, u32 i) { return m.tris[kind].data() + s.firstTri[kind] + i; }
inline PtkQuad_t* Quad(ptrack_t& m, const PtkSlice_t& s, s32 kind, u32 i) {
  return m.quads[kind - 4].data() + s.firstQuad[kind - 4] + i;
}
inline const Vec2_t& TV(const ptrack_t& m, const PtkTri_t& t, u32 i) { return m.groundVerts[t.v[i]]; }
inline const Vec3_t& QV(const ptrack_t& m, const PtkQuad_t& q, u32 i) { return m.wallVerts[q.v[i]]; }

inline f32 Cross2(f32 ax, f32 ay, f32 bx, f32 by) { return ax * by - ay * bx; }

// Plan containment: all three cross products (Pi - p) x (Pi+1 - p) >= 0;
// points on an edge are inside.
inline bool TriHolds(const ptrack_t& m, const PtkTri_t& t, f32 x, f32 y) {
  for (u32 i = 0; i < 3; ++i) {
    const Vec2_t& a = TV(m, t, i);
    const Vec2_t& b = TV(m, t, (i + 1) % 3);
    if (Cross2(a.vx - x, a.vy - y, b.vx - x, b.vy - y) < 0.0f) return false;
  }
  return true;
}

inline f32 PlaneZ(const f32* plane, f32 x, f32 y) { return -(plane[0] * x + plane[1] * y + plane[3]) / plane[2]; }

// Smoothed ground of one triangle from its vertex planes.
void SmoothedLookup(const ptrack_t& m, const PtkTri_t& t, f32 x, f32 y, f32* altitude, Vec3_t* normal);

u8 EncodeNearWall(const PtkSlice_t& s, s32 kind, u32 index);
void DecodeNearWall(const PtkSlice_t& s, u8 code, s32* kind, u32* index);

}  // namespace ptk
