// Track model preprocessing: adjacency records with near walls, overlap
// flags between the two ground layers and do-not-smooth marks. Runs once per
// load; a model over the byte and u16 limits of the records is refused.
//
// [SECTION] 2D operations
// [SECTION] Adjacency
// [SECTION] Near walls
// [SECTION] Overlaps
// [SECTION] Smoothing marks
// [SECTION] Driver
#include <cmath>
#include <cstring>

#include "game/world/ptrack_local.h"

using namespace ptk;

namespace {

// Prepares a loaded track model for the point and wall queries. PtkProcessModel checks the list
// sizes first, then follows the slice ring and, per slice, links neighbouring triangles, lists
// near walls, sets overlap flags and marks triangles that must not be smoothed. The steps share
// the adjacency records and the triangle flags: the wall step finds its record through the index
// the adjacency step stored, and the overlap step clears flags that the smoothing step then adds
// to, so their order is fixed. The geometry works in plan; heights come from the triangle planes.
constexpr f32 kCentroid = 0.3333f;
// Serves both as the distance limit and as the length by which the wall's base edge is shifted.
constexpr f32 kWallNear = 8.0f;

// ---- [SECTION] 2D operations --------------------------------------------------
struct P2 {
  f32 x, y;
};
P2 Of(const Vec2_t& v) { return {v.vx, v.vy}; }

// Compares squared distance, so vertices less than 0.1 apart count as one even when they are
// separate entries: offsets 0.06 and 0.07 give 0.0085, a match.
bool _VertexMatch(const Vec2_t& a, const Vec2_t& b) {
  const f32 dx = a.vx - b.vx, dy = a.vy - b.vy;
  return dx * dx + dy * dy < 0.01f;
}

f32 Side(P2 p, P2 a, P2 b) { return Cross2(b.x - a.x, b.y - a.y, p.x - a.x, p.y - a.y); }

// p and q on opposite sides of line ab; a first point exactly on the line
// counts when the second lies off it.
bool Opposite(P2 p, P2 q, P2 a, P2 b) {
  const f32 sp = Side(p, a, b), sq = Side(q, a, b);
  if (sp == 0.0f) return sq != 0.0f;
  // A second point exactly on the line fails both halves, so the order of p and q matters: an edge
  // starting on the line can count as crossing, one ending on it does not.
  return (sp < 0.0f && sq > 0.0f) || (sp > 0.0f && sq < 0.0f);
}

bool _DoEdgesCross2D(P2 a, P2 b, P2 c, P2 d) { return Opposite(a, b, c, d) && Opposite(c, d, a, b); }

f32 _CalcPointDistToEdgeSeg(P2 p, P2 a, P2 b) {
  const f32 ex = a.x - b.x, ey = a.y - b.y;
  const f32 len = std::sqrt(ex * ex + ey * ey + 1e-10f);
  const f32 ux = ex / len, uy = ey / len;
  const f32 ta = (p.x - a.x) * ux + (p.y - a.y) * uy;
  const f32 tb = (p.x - b.x) * ux + (p.y - b.y) * uy;
  // Equal signs mean p projects beyond one end, so the nearer endpoint decides. For a=(0,0),
  // b=(10,0), the point (13,4) gives -13 and -3, hence distance 5; (4,3) gives -4 and 6, hence the
  // perpendicular distance 3.
  if (ta * tb > 0.0f) {
    const f32 da = std::sqrt((p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y));
    const f32 db = std::sqrt((p.x - b.x) * (p.x - b.x) + (p.y - b.y) * (p.y - b.y));
    return da < db ? da : db;
  }
  return std::fabs(Cross2(p.x - a.x, p.y - a.y, ux, uy));
}

// Measures from endpoints only, which is enough for edges that do not cross; long edges crossing
// far from their ends can fail here, so callers test crossing separately.
bool _AreEdgesClose(P2 a, P2 b, P2 c, P2 d, f32 limit) {
  return _CalcPointDistToEdgeSeg(a, c, d) < limit || _CalcPointDistToEdgeSeg(b, c, d) < limit ||
         _CalcPointDistToEdgeSeg(c, a, b) < limit || _CalcPointDistToEdgeSeg(d, a, b) < limit;
}

// Same rule as TriHolds, on plain points: corners must run counter-clockwise, and a point on an
// edge is inside.
bool Holds(P2 t0, P2 t1, P2 t2, P2 p) {
  const P2 v[3] = {t0, t1, t2};
  for (u32 i = 0; i < 3; ++i) {
    const P2 a = v[i], b = v[(i + 1) % 3];
    if (Cross2(a.x - p.x, a.y - p.y, b.x - p.x, b.y - p.y) < 0.0f) return false;
  }
  return true;
}

bool _WallIsCloseToTriangle(const ptrack_t& m, const PtkTri_t& t, const PtkQuad_t& q) {
  const P2 A{QV(m, q, 2).vx, QV(m, q, 2).vy}, B{QV(m, q, 3).vx, QV(m, q, 3).vy};
  const P2 T0 = Of(TV(m, t, 0)), T1 = Of(TV(m, t, 1)), T2 = Of(TV(m, t, 2));
  if (Holds(T0, T1, T2, A) || Holds(T0, T1, T2, B)) return true;
  // Two sides are enough: a base edge passing right through with both ends outside crosses two of
  // the three sides, so at least one of these is hit.
  if (_DoEdgesCross2D(A, B, T0, T1) || _DoEdgesCross2D(A, B, T1, T2)) return true;
  if (_AreEdgesClose(T0, T1, A, B, kWallNear) || _AreEdgesClose(T0, T2, A, B, kWallNear) ||
      _AreEdgesClose(T1, T2, A, B, kWallNear))
    return true;
  // The base edge moved 8 ft toward the triangle.
  const f32 dx = B.x - A.x, dy = B.y - A.y;
  const f32 scale = kWallNear / std::sqrt(dx * dx + dy * dy + 1e-10f);
  f32 nx = dy * scale, ny = -dx * scale;
  const f32 cx = (T0.x + T1.x + T2.x) * 0.333f, cy = (T0.y + T1.y + T2.y) * 0.333f;
  // The perpendicular may point either way; the sign towards the centroid picks the triangle's
  // side. For A=(0,0), B=(10,0) and a centroid at (5,20), the offset (0,-8) gives -160 and is
  // flipped to (0,8).
  if ((cx - A.x) * nx + (cy - A.y) * ny < 0.0f) {
    nx = -nx;
    ny = -ny;
  }
  const P2 A2{A.x + nx, A.y + ny}, B2{B.x + nx, B.y + ny};
  return Holds(T0, T1, T2, A2) || Holds(T0, T1, T2, B2) || _DoEdgesCross2D(A2, B2, T0, T1) ||
         _DoEdgesCross2D(A2, B2, T1, T2);
}

// ---- [SECTION] Adjacency ---------------------------------------------------------
P2 Centroid(const ptrack_t& m, const PtkTri_t& t) {
  return {(TV(m, t, 0).vx + TV(m, t, 1).vx + TV(m, t, 2).vx) * kCentroid,
          (TV(m, t, 0).vy + TV(m, t, 1).vy + TV(m, t, 2).vy) * kCentroid};
}

// Corners are compared in list order. A copy starting from another corner is not a duplicate here,
// but it shares three vertices and so fails the shared-edge test.
bool Duplicate(const ptrack_t& m, const PtkTri_t& a, const PtkTri_t& b) {
  for (u32 k = 0; k < 3; ++k)
    if (!_VertexMatch(TV(m, a, k), TV(m, b, k))) return false;
  return true;
}

u32 SharedVertices(const ptrack_t& m, const PtkTri_t& a, const PtkTri_t& b) {
  u32 n = 0;
  for (u32 i = 0; i < 3; ++i)
    for (u32 j = 0; j < 3; ++j) n += _VertexMatch(TV(m, a, i), TV(m, b, j));
  return n;
}

// The zero projection of an empty slot matters: it lets a lone neighbour be sorted to ahead or
// behind by its own sign.
struct Slot {
  u8 index = PTK_NONE8;
  f32 proj = 0.0f;
};

// Gives each triangle of the list the next record number and picks up to two neighbours: first
// those sharing an edge, then, if a place is free, the one nearest along the guide. Indices are
// stored in a byte, which relies on the list limit checked by the driver.
void _BuildAdjacentInfoForList(ptrack_t& m, u32 count, PtkTri_t* tris, u16* counter) {
  for (u32 i = 0; i < count; ++i) {
    PtkTri_t& A = tris[i];
    const u16 r = (*counter)++;
    A.adj = r;
    PtkAdj_t& rec = m.adj[r];
    rec.ahead = rec.behind = PTK_NONE8;
    rec.numWalls = 0;
    for (u8& w : rec.walls) w = PTK_NONE8;
    const P2 ca = Centroid(m, A);
    const f32 gx = A.guide[0], gy = A.guide[1];
    auto proj = [&](const PtkTri_t& t) {
      const P2 c = Centroid(m, t);
      return (c.x - ca.x) * gx + (c.y - ca.y) * gy;
    };
    auto lateral = [&](u8 j) {
      const P2 c = Centroid(m, tris[j]);
      return std::fabs(Cross2(c.x - ca.x, c.y - ca.y, gx, gy));
    };
    Slot slot[3];
    u32 n = 0;
    for (u32 j = 0; j < count && n < 3; ++j) {
      if (j == i || Duplicate(m, A, tris[j])) continue;
      if (SharedVertices(m, A, tris[j]) == 2) slot[n++] = {u8(j), proj(tris[j])};
    }
    // With neighbours on all three sides, the one furthest sideways from the guide is dropped, as
    // the links should lead along it. Offsets 4, 1, 2 drop the first; a tie for the largest drops
    // the last.
    if (n == 3) {
      const f32 l0 = lateral(slot[0].index), l1 = lateral(slot[1].index), l2 = lateral(slot[2].index);
      u32 drop = 2;
      if (l0 > l1 && l0 > l2)
        drop = 0;
      else if (l1 > l0 && l1 > l2)
        drop = 1;
      for (u32 k = drop; k < 2; ++k) slot[k] = slot[k + 1];
      n = 2;
    }
    // The substitute need not touch the triangle. It keeps the neighbour walk in
    // _FindTriByGoodGuess going where the list has a gap.
    if (n < 2) {
      f32 best = 1e20f;
      Slot pick;
      for (u32 j = 0; j < count; ++j) {
        if (j == i || j == slot[0].index || Duplicate(m, A, tris[j])) continue;
        const f32 p = proj(tris[j]);
        if (std::fabs(p) < best) {
          best = std::fabs(p);
          pick = {u8(j), p};
        }
      }
      if (pick.index != PTK_NONE8) slot[n++] = pick;
    }
    // Sorting is relative: projections 3 and 7 still give one behind and one ahead. A lone
    // neighbour at 5 becomes ahead and leaves behind empty; at -5 it is the reverse.
    if (slot[0].proj <= slot[1].proj) {
      rec.ahead = slot[1].index;
      rec.behind = slot[0].index;
    } else {
      rec.ahead = slot[0].index;
      rec.behind = slot[1].index;
    }
  }
}

void _BuildAdjacentInfo(ptrack_t& m, PtkSlice_t& s, u16* counter) {
  for (s32 kind : {2, 0, 1}) _BuildAdjacentInfoForList(m, s.numTris[kind], Tri(m, s, kind, 0), counter);
}

// ---- [SECTION] Near walls ------------------------------------------------------
void _BuildAdjacentWallInfoForList(ptrack_t& m, PtkSlice_t& s, u32 count, PtkTri_t* tris) {
  // The order decides both the order of stored codes and which quad is the fallback below, namely
  // the last one tested.
  static constexpr s32 kOrder[3] = {4, 6, 5};
  for (u32 i = 0; i < count; ++i) {
    PtkTri_t& t = tris[i];
    struct Hit {
      s32 kind;
      u32 index;
    } hits[8];
    u32 n = 0;
    Hit last{-1, 0};
    for (s32 kind : kOrder)
      for (u32 q = 0; q < s.numQuads[kind - 4]; ++q) {
        last = {kind, q};
        if (_WallIsCloseToTriangle(m, t, *Quad(m, s, kind, q))) {
          // Counting goes on past the array's eight places while storing stops, so a crowded
          // triangle is recognised without writing out of bounds.
          if (n < 8) hits[n] = {kind, q};
          ++n;
        }
      }
    // With no wall close, the last quad tested stands in, so the list stays empty here only when
    // the slice has no quads.
    if (n == 0 && last.kind >= 0) {
      hits[0] = last;
      n = 1;
    }
    PtkAdj_t& rec = m.adj[t.adj];
    rec.numWalls = 0;
    for (u8& w : rec.walls) w = PTK_NONE8;
    // Eight or more hits leave the record empty, with numWalls 0, rather than a cut-off list that
    // could miss the nearest wall.
    if (n >= 1 && n <= 7) {
      for (u32 k = 0; k < n && k < 7; ++k) rec.walls[k] = EncodeNearWall(s, hits[k].kind, hits[k].index);
      rec.numWalls = u8(n);
    }
  }
}

void _BuildAdjacentWallInfo(ptrack_t& m, PtkSlice_t& s) {
  for (s32 kind : {2, 0, 1}) _BuildAdjacentWallInfoForList(m, s, s.numTris[kind], Tri(m, s, kind, 0));
}

// ---- [SECTION] Overlaps ----------------------------------------------------------
bool PlanOverlap(const ptrack_t& m, const PtkTri_t& a, const PtkTri_t& b) {
  const P2 A[3] = {Of(TV(m, a, 0)), Of(TV(m, a, 1)), Of(TV(m, a, 2))};
  const P2 B[3] = {Of(TV(m, b, 0)), Of(TV(m, b, 1)), Of(TV(m, b, 2))};
  for (u32 k = 0; k < 3; ++k)
    if (Holds(B[0], B[1], B[2], A[k]) || Holds(A[0], A[1], A[2], B[k])) return true;
  for (u32 i = 0; i < 3; ++i)
    for (u32 j = 0; j < 3; ++j)
      if (_DoEdgesCross2D(A[i], A[(i + 1) % 3], B[j], B[(j + 1) % 3])) return true;
  return false;
}

void _SetOverlapFlagsAgainstList(const ptrack_t& m, PtkTri_t& S, u32 count, const PtkTri_t* others, bool isUpperLayer) {
  // Clears all flags, including the no-smooth mark, so this must run before
  // _MarkDoNotSmoothTriangles.
  S.flags = 0;
  for (u32 j = 0; j < count; ++j) {
    const PtkTri_t& T = others[j];
    if (!PlanOverlap(m, S, T)) continue;
    // For the upper layer any plan overlap sets both flags, whatever the heights.
    if (isUpperLayer) {
      S.flags |= PTK_TRI_OVERLAPPED | PTK_TRI_OVERLAPPED_HIGH;
      continue;
    }
    f32 tmax = -1e30f, smin = 1e30f, smax = -1e30f;
    for (u32 k = 0; k < 3; ++k) {
      const f32 tz = PlaneZ(T.plane, TV(m, T, k).vx, TV(m, T, k).vy);
      const f32 sz = PlaneZ(S.plane, TV(m, S, k).vx, TV(m, S, k).vy);
      tmax = std::fmax(tmax, tz);
      smin = std::fmin(smin, sz);
      smax = std::fmax(smax, sz);
    }
    const f32 low = smin + 0.16f;
    // S lies wholly above T, give or take the margin, so T gives no reason to check the other
    // layer.
    if (low >= tmax) continue;
    S.flags |= PTK_TRI_OVERLAPPED;
    // The high flag tells whether T rises past the bottom band of S; without it PtkPointLoc skips
    // the upper layer for points well above S's lowest corner. With S from 10 to 20, low is 10.16
    // and band 1.968: a T top of 11 sets the first flag, 13 sets both. A flat S gets a negative
    // band, so both are set together.
    const f32 band = std::fmin(0.2f * (smax - low), 2.5f);
    if (low + band < tmax) S.flags |= PTK_TRI_OVERLAPPED_HIGH;
  }
}

// Compares layers within one slice. Kind 2 is left out because point location accepts it before
// looking at either layer.
void _DetectOverlappedTriangles(ptrack_t& m, PtkSlice_t& s) {
  const PtkTri_t* upper = s.numTris[1] ? Tri(m, s, 1, 0) : nullptr;
  const PtkTri_t* lower = s.numTris[0] ? Tri(m, s, 0, 0) : nullptr;
  for (u32 i = 0; i < s.numTris[0]; ++i) _SetOverlapFlagsAgainstList(m, *Tri(m, s, 0, i), s.numTris[1], upper, false);
  for (u32 i = 0; i < s.numTris[1]; ++i) _SetOverlapFlagsAgainstList(m, *Tri(m, s, 1, i), s.numTris[0], lower, true);
}

// ---- [SECTION] Smoothing marks ----------------------------------------------------
f32 _CompareAltMethods(const ptrack_t& m, P2 p, const PtkTri_t& t) {
  f32 smooth = 0.0f;
  Vec3_t n{};
  SmoothedLookup(m, t, p.x, p.y, &smooth, &n);
  return std::fabs(smooth - PlaneZ(t.plane, p.x, p.y));
}

void _MarkDoNotSmoothTriangles(ptrack_t& m, PtkSlice_t& s) {
  constexpr f32 kParallel = 0.999999f;
  for (u32 i = 0; i < s.numTris[0]; ++i) {
    PtkTri_t& t = *Tri(m, s, 0, i);
    const Vec4_t& n0 = m.vertPlanes[t.v[0]];
    const Vec4_t& n1 = m.vertPlanes[t.v[1]];
    const Vec4_t& n2 = m.vertPlanes[t.v[2]];
    const f32 d01 = n0.vx * n1.vx + n0.vy * n1.vy + n0.vz * n1.vz;
    const f32 d02 = n0.vx * n2.vx + n0.vy * n2.vy + n0.vz * n2.vz;
    // With unit normals this means an angle below about 0.08 degrees between the first vertex and
    // either other one.
    if (d01 > kParallel || d02 > kParallel) {
      t.flags |= PTK_TRI_NO_SMOOTH;
      continue;
    }
    const P2 P0 = Of(TV(m, t, 0)), P1 = Of(TV(m, t, 1)), P2v = Of(TV(m, t, 2));
    const P2 c{(P0.x + P1.x + P2v.x) * kCentroid, (P0.y + P1.y + P2v.y) * kCentroid};
    auto mid = [](P2 a, P2 b) { return P2{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; };
    const P2 m01 = mid(P0, P1), m12 = mid(P1, P2v), m02 = mid(P0, P2v);
    // Samples the centroid, the edge midpoints and the points halfway between them; a single
    // height difference above 0.08 is enough to mark the triangle.
    const P2 points[7] = {c, m01, mid(m01, c), m12, mid(m12, c), m02, mid(m02, c)};
    for (const P2& p : points)
      if (_CompareAltMethods(m, p, t) > 0.08f) {
        t.flags |= PTK_TRI_NO_SMOOTH;
        break;
      }
  }
}

}  // namespace

// ---- [SECTION] Driver --------------------------------------------------------------
u32 PtkProcessModel(ptrack_t* model, std::string* why) {
  ptrack_t& m = *model;
  u32 total = 0;
  // All limits are checked before anything is written, so a refused model keeps its data
  // unchanged.
  for (const PtkSlice_t& s : m.slices) {
    for (u16 n : s.numTris)
      if (n > PTK_MAX_LIST) {
        if (why) *why = "a slice holds more than 254 triangles of one kind";
        return PTK_ERR_BAD_BLOB;
      }
    // The limit is on the sum because a near-wall code is one byte covering all three wall kinds.
    if (u32(s.numQuads[0]) + s.numQuads[1] + s.numQuads[2] > PTK_MAX_LIST) {
      if (why) *why = "a slice holds more than 254 wall quads";
      return PTK_ERR_BAD_BLOB;
    }
    total += u32(s.numTris[0]) + s.numTris[1] + s.numTris[2];
  }
  if (total > PTK_MAX_TRIANGLES) {
    if (why) *why = "the model holds more than 65,534 triangles";
    return PTK_ERR_BAD_BLOB;
  }
  PtkAdj_t blank;
  std::memset(&blank, 0xFF, sizeof blank);
  m.adj.assign(total + 1, blank);
  u16 counter = 0;
  u32 at = 0;
  // Follows the next links from slice 0, so record numbers run in ring order. The ring must pass
  // through each slice once, as the record array is sized from one count per slice.
  for (u32 n = 0; n < m.numSlices; ++n, at = m.slices[at].next) {
    PtkSlice_t& s = m.slices[at];
    _BuildAdjacentInfo(m, s, &counter);
    _BuildAdjacentWallInfo(m, s);
    _DetectOverlappedTriangles(m, s);
    _MarkDoNotSmoothTriangles(m, s);
  }
  return 0;
}
