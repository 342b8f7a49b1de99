// Point location on the track model: incremental from the caller's previous
// answer (slice walk, then the triangle guess and its neighbours) and from
// scratch over the whole ring, with the choice between the two ground layers.
#include "game/world/ptrack_local.h"
#include "game/world/ptrack_query.h"

using namespace ptk;

namespace {

struct Cand {
  u32 slice = 0;  // number + 1, 0 none
  u16 index = 0;
  bool found = false;
};

bool SliceHolds(const PtkSlice_t& s, const Vec4_t& p) {
  const f32* a = s.startPlane;
  const f32* b = s.endPlane;
  return a[0] * p.vx + a[1] * p.vy + a[2] * p.vz + a[3] >= 0.0f && b[0] * p.vx + b[1] * p.vy + b[2] * p.vz + b[3] >= 0.0f;
}

// First triangle of a slice's list holding (x, y), or -1.
s32 Scan(ptrack_t& m, const PtkSlice_t& s, s32 kind, f32 x, f32 y) {
  for (u32 i = 0; i < s.numTris[kind]; ++i)
    if (TriHolds(m, *Tri(m, s, kind, i), x, y)) return s32(i);
  return -1;
}

f32 PlaneAt(ptrack_t& m, const PtkSlice_t& s, s32 kind, u32 i, f32 x, f32 y) { return PlaneZ(Tri(m, s, kind, i)->plane, x, y); }

// Both candidates: the lower layer wins only when strictly higher at (x, y).
void Resolve(ptrack_t& m, PTrackLoc_t* loc, const Cand& lower, const Cand& upper, f32 x, f32 y) {
  if (!lower.found && !upper.found) {
    loc->kind = PTK_POLY_OFFTRACK;
    return;
  }
  bool useLower = lower.found;
  if (lower.found && upper.found) {
    const f32 hl = PlaneAt(m, m.slices[lower.slice - 1], 0, lower.index, x, y);
    const f32 hu = PlaneAt(m, m.slices[upper.slice - 1], 1, upper.index, x, y);
    useLower = hl > hu;
  }
  const Cand& c = useLower ? lower : upper;
  loc->slice = c.slice;
  loc->kind = useLower ? PTK_POLY_GROUND0 : PTK_POLY_GROUND1;
  loc->index = c.index;
}

// The slice holding p: the location's own, else a walk of up to seven steps
// each way, forward first. -1 when none holds it.
s32 WalkToSlice(ptrack_t& m, PTrackLoc_t* loc, const Vec4_t& p) {
  const u32 start = loc->slice - 1;
  if (SliceHolds(m.slices[start], p)) return s32(start);
  loc->mark = 250;
  u32 fwd = start, bwd = start;
  for (int step = 1; step <= 7; ++step) {
    fwd = m.slices[fwd].next;
    bwd = m.slices[bwd].prev;
    if (SliceHolds(m.slices[fwd], p)) return s32(fwd);
    if (SliceHolds(m.slices[bwd], p)) return s32(bwd);
  }
  return -1;
}

bool LocUsable(const ptrack_t& m, const PTrackLoc_t* loc) {
  return loc->kind != PTK_POLY_OFFTRACK && loc->kind != PTK_POLY_NONE && loc->slice != 0 && loc->slice <= m.numSlices;
}

}  // namespace

u32 _FindTriByGoodGuess(u32 guess, const Vec4_t* point, const PtkTri_t* tris, u32 count, u32* index) {
  ptrack_t& m = *PTrack_pHdr;
  if (guess >= count) return 0;
  const f32 x = point->vx, y = point->vy;
  if (TriHolds(m, tris[guess], x, y)) {
    *index = guess;
    return 1;
  }
  u32 at = guess;
  for (int i = 0; i < 3; ++i) {
    const u8 next = m.adj[tris[at].adj].ahead;
    if (next == PTK_NONE8 || next >= count) break;
    at = next;
    if (TriHolds(m, tris[at], x, y)) {
      *index = at;
      return 1;
    }
  }
  at = guess;
  for (int i = 0; i < 3; ++i) {
    const u8 prev = m.adj[tris[at].adj].behind;
    if (prev == PTK_NONE8 || prev >= count) return 0;
    at = prev;
    if (TriHolds(m, tris[at], x, y)) {
      *index = at;
      return 1;
    }
  }
  return 0;
}

void PtkBrutePointLoc(const Vec4_t* point, PTrackLoc_t* loc) {
  ptrack_t& m = *PTrack_pHdr;
  const f32 x = point->vx, y = point->vy;
  loc->mark = 0;
  // Priority ground anywhere on the track, planes untested.
  for (u32 s = 0; s < m.numSlices; ++s) {
    const s32 i = Scan(m, m.slices[s], 2, x, y);
    if (i >= 0) {
      loc->slice = s + 1;
      loc->kind = PTK_POLY_GROUND2;
      loc->index = u16(i);
      return;
    }
  }
  Cand lower, upper;
  for (int pass = 0; pass < 2 && !lower.found && !upper.found; ++pass)
    for (u32 s = 0; s < m.numSlices; ++s) {
      const PtkSlice_t& sl = m.slices[s];
      if (pass == 0 && !SliceHolds(sl, *point)) continue;
      const s32 l = Scan(m, sl, 0, x, y), u = Scan(m, sl, 1, x, y);
      if (l >= 0) lower = {s + 1, u16(l), true};
      if (u >= 0) upper = {s + 1, u16(u), true};
      if (lower.found || upper.found) break;
    }
  Resolve(m, loc, lower, upper, x, y);
}

void PtkPointLoc(const Vec4_t* point, PTrackLoc_t* loc) {
  ptrack_t& m = *PTrack_pHdr;
  if (!LocUsable(m, loc)) {
    PtkBrutePointLoc(point, loc);
    return;
  }
  const s32 found = WalkToSlice(m, loc, *point);
  if (found < 0) {
    PtkBrutePointLoc(point, loc);
    return;
  }
  const PtkSlice_t& S = m.slices[found];
  const u32 sNum = u32(found) + 1;
  const f32 x = point->vx, y = point->vy;
  const s32 prior = Scan(m, S, 2, x, y);
  if (prior >= 0) {
    loc->slice = sNum;
    loc->kind = PTK_POLY_GROUND2;
    loc->index = u16(prior);
    return;
  }
  const s32 prevKind = loc->kind;
  const u32 prevIndex = loc->index;
  Cand lower, upper;
  bool check = false;
  u32 idx = 0;
  if (prevKind == PTK_POLY_GROUND0 && S.numTris[0] &&
      _FindTriByGoodGuess(prevIndex, point, Tri(m, S, 0, 0), S.numTris[0], &idx)) {
    lower = {sNum, u16(idx), true};
    const PtkTri_t& t = *Tri(m, S, 0, idx);
    check = (t.flags & PTK_TRI_OVERLAPPED) != 0;
    if (check && !(t.flags & PTK_TRI_OVERLAPPED_HIGH)) {
      const f32 h = PlaneZ(t.plane, x, y);
      f32 zmin = 1e30f, zmax = -1e30f;
      for (u32 k = 0; k < 3; ++k) {
        const f32 z = PlaneZ(t.plane, TV(m, t, k).vx, TV(m, t, k).vy);
        zmin = z < zmin ? z : zmin;
        zmax = z > zmax ? z : zmax;
      }
      if (h - zmin > 2.5f || h - zmin > 0.2f * (zmax - zmin)) check = false;
    }
  } else if (prevKind == PTK_POLY_GROUND1 && S.numTris[1] &&
             _FindTriByGoodGuess(prevIndex, point, Tri(m, S, 1, 0), S.numTris[1], &idx)) {
    upper = {sNum, u16(idx), true};
    check = (Tri(m, S, 1, idx)->flags & PTK_TRI_OVERLAPPED) != 0;
  }
  if (prevKind == PTK_POLY_GROUND1) {
    if (!upper.found) {
      const s32 u = Scan(m, S, 1, x, y);
      if (u >= 0) {
        upper = {sNum, u16(u), true};
        check = (Tri(m, S, 1, u32(u))->flags & PTK_TRI_OVERLAPPED) != 0;
      }
    }
    if (!(upper.found && !check)) {
      const s32 l = Scan(m, S, 0, x, y);
      if (l >= 0) lower = {sNum, u16(l), true};
    }
  } else {
    if (!lower.found) {
      const s32 l = Scan(m, S, 0, x, y);
      if (l >= 0) {
        lower = {sNum, u16(l), true};
        check = (Tri(m, S, 0, u32(l))->flags & PTK_TRI_OVERLAPPED) != 0;
      }
    }
    if (!(lower.found && !check)) {
      const s32 u = Scan(m, S, 1, x, y);
      if (u >= 0) upper = {sNum, u16(u), true};
    }
  }
  // A slice's planes reach far beyond its own ground (a turn's slices fan out
  // across the straight after it), so after a long move the old slice may hold
  // the point while none of its triangles does: search from scratch rather
  // than report a point on the track as off it.
  if (!lower.found && !upper.found) {
    PtkBrutePointLoc(point, loc);
    return;
  }
  Resolve(m, loc, lower, upper, x, y);
}
