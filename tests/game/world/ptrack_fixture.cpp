/*
 * Collects vertices, ground triangles and wall quads in call order and turns them into a complete
 * track model of two slices joined in a ring. Vertices must exist before the triangles that use
 * them, because planes are computed as soon as a triangle is added. Build groups the pieces by
 * kind and slice without changing the fixture, so a test can add more and build again. Load sends
 * that model through its blob form and then processes it.
 */
#include "game/world/ptrack_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

TrackFixture::TrackFixture() = default;

// Pushes the vertex and its plane together, since both lists share one index. For z = 3 the plane
// is (0, 0, 1, -3), which is zero at height 3.
u16 TrackFixture::Vert(f32 x, f32 y, f32 z) {
  verts_.push_back({x, y, z});
  vertPlanes_.push_back({0.0f, 0.0f, 1.0f, -z});
  return u16(verts_.size() - 1);
}

u32 TrackFixture::Tri(u32 slice, s32 kind, u16 a, u16 b, u16 c, Vec2_t guide, u8 flags) {
  PtkTri_t t{};
  t.v[0] = a;
  t.v[1] = b;
  t.v[2] = c;
  t.guide[0] = guide.vx;
  t.guide[1] = guide.vy;
  const Vec3_t& A = verts_[a];
  const Vec3_t& B = verts_[b];
  const Vec3_t& C = verts_[c];
  const f32 ux = B.vx - A.vx, uy = B.vy - A.vy, uz = B.vz - A.vz;
  const f32 vx = C.vx - A.vx, vy = C.vy - A.vy, vz = C.vz - A.vz;
  f32 nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const f32 len = std::sqrt(nx * nx + ny * ny + nz * nz);
  // A triangle without area keeps a zero normal instead of dividing by zero.
  if (len > 0) {
    nx /= len;
    ny /= len;
    nz /= len;
  }
  // Makes the normal point up whatever the winding. This has to precede plane[3], which is built
  // from the final normal.
  if (nz < 0) {
    nx = -nx;
    ny = -ny;
    nz = -nz;
  }
  t.plane[0] = nx;
  t.plane[1] = ny;
  t.plane[2] = nz;
  t.plane[3] = -(nx * A.vx + ny * A.vy + nz * A.vz);
  t.flags = flags;
  // Counts earlier entries of the same slice and kind. Build keeps insertion order, so this is
  // also the offset from firstTri.
  u32 index = 0;
  for (const T& x : tris_) index += x.slice == slice && x.kind == kind;
  tris_.push_back({slice, kind, t});
  return index;
}

u32 TrackFixture::Quad(u32 slice, s32 kind, f32 x0, f32 y0, f32 x1, f32 y1) {
  const u16 base = u16(wallVerts_.size());
  wallVerts_.push_back({x0, y0, 10.0f});
  wallVerts_.push_back({x1, y1, 10.0f});
  wallVerts_.push_back({x0, y0, -1.0f});
  wallVerts_.push_back({x1, y1, -1.0f});
  PtkQuad_t q{};
  q.v[0] = base;
  q.v[1] = u16(base + 1);
  q.v[2] = u16(base + 2);
  q.v[3] = u16(base + 3);
  // The base direction turned a quarter clockwise: a wall from (0, 0) to (10, 0) faces (0, -1).
  // The two base points must differ, as the length divides below.
  f32 nx = y1 - y0, ny = -(x1 - x0);
  const f32 len = std::sqrt(nx * nx + ny * ny);
  nx /= len;
  ny /= len;
  q.plane[0] = nx;
  q.plane[1] = ny;
  q.plane[3] = -(nx * x0 + ny * y0);
  q.surface = u16(kind == 4 ? 10 : (kind == 5 ? 8 : 9));
  q.headQuad = q.headSlice = q.tailQuad = q.tailSlice = -1;
  u32 index = 0;
  for (const Q& x : quads_) index += x.slice == slice && x.kind == kind;
  quads_.push_back({slice, kind, q});
  return index;
}

void TrackFixture::AddLineAndStart() { line_ = true; }

ptrack_t TrackFixture::Build() const {
  ptrack_t m{};
  m.numSlices = 2;
  m.slices.resize(2);
  for (u32 s = 0; s < 2; ++s) {
    PtkSlice_t& sl = m.slices[s];
    sl = PtkSlice_t{};
    sl.shadowCurve = sl.shadowQuad = -1;
    sl.number = u16(s);
    // Slice 0 holds x < 0, slice 1 x >= 0 (and each the far side of the ring).
    const f32 dir = s == 0 ? -1.0f : 1.0f;
    sl.startPlane[0] = dir;
    // A zero normal with distance 1 evaluates to 1 everywhere, so only the start plane separates
    // the slices.
    sl.endPlane[0] = 0.0f;
    sl.endPlane[3] = 1.0f;
    sl.minX = sl.minY = -1000.0f;
    sl.maxX = sl.maxY = 1000.0f;
    for (s32 kind = 0; kind < 3; ++kind) {
      // Taken before this slice's triangles are appended, so each slice owns one contiguous run
      // and the count is the growth since then.
      sl.firstTri[kind] = u32(m.tris[kind].size());
      for (const T& t : tris_)
        if (t.slice == s && t.kind == kind) m.tris[kind].push_back(t.tri);
      sl.numTris[kind] = u16(m.tris[kind].size() - sl.firstTri[kind]);
    }
    for (s32 kind = 4; kind <= 6; ++kind) {
      sl.firstQuad[kind - 4] = u32(m.quads[kind - 4].size());
      for (const Q& q : quads_)
        if (q.slice == s && q.kind == kind) m.quads[kind - 4].push_back(q.quad);
      sl.numQuads[kind - 4] = u16(m.quads[kind - 4].size() - sl.firstQuad[kind - 4]);
    }
    // With two slices the other one is both neighbours, which closes the ring.
    sl.prev = sl.next = u16(1 - s);
  }
  m.numGroundVerts = u16(verts_.size());
  for (const Vec3_t& v : verts_) m.groundVerts.push_back({v.vx, v.vy});
  m.vertPlanes = vertPlanes_;
  m.numWallVerts = u16(wallVerts_.size());
  m.wallVerts = wallVerts_;
  if (line_) {
    PtkLine_t l{};
    l.numSegs = 2;
    l.numCVs = 5;
    l.numRanges[6] = 2;
    m.lines.push_back(l);
    m.numLines[0] = 1;
    // Later line types start past the single line, so their lists are empty.
    for (u32 t = 1; t < PTK_NUM_LINE_TYPES; ++t) m.firstLine[t] = 1;
    m.segLen = {10.0f, 10.0f};
    m.cumLen = {10.0f, 20.0f};
    m.poly = {0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 10.0f};
    // The second segment starts 10 ft into a 20 ft lap, hence 0.5; the last entry wraps to 0.
    m.lapFrac = {0.0f, 0.5f, 0.0f};
    for (auto& table : m.inOut) table.assign(7 * 2 + 1, s16(-120));
    PtkRange_t r{};
    r.end = 0.5f;
    r.value = 0;
    m.ranges.push_back(r);
    r.end = 1.5f;
    r.value = 1;
    m.ranges.push_back(r);
    for (int i = 0; i < 5; ++i) m.cvs.push_back({f32(i) * 5.0f, 0.0f, 0.0f});
    m.coeff.assign(8, Vec4_t{0, 0, 0, 0});
    PtkStartPos_t p{};
    p.axisX = {1, 0, 0};
    p.axisY = {0, 1, 0};
    p.axisZ = {0, 0, 1};
    // Slice numbers in a location count from 1, so this names slice 0. The triangle index stays 0,
    // so slice 0 needs a kind-0 triangle.
    p.loc.slice = 1;
    p.loc.kind = 0;
    m.startPos[0].push_back(p);
    m.numStartPos[0] = 1;
  }
  return m;
}

ptrack_t TrackFixture::Load() const {
  const std::vector<u8> blob = Blob();
  ptrack_t m;
  std::string why;
  EXPECT_EQ(PtkParseBlob(blob.data(), u32(blob.size()), &m, &why), 0u) << why;
  // Flags of the native model carry over, so a test can see them cleared.
  const ptrack_t built = Build();
  // Bounded by both sizes because a failed EXPECT does not stop the function. The flags must be in
  // place before processing, which recomputes some of them.
  for (s32 kind = 0; kind < 3; ++kind)
    for (size_t i = 0; i < m.tris[kind].size() && i < built.tris[kind].size(); ++i) m.tris[kind][i].flags = built.tris[kind][i].flags;
  EXPECT_EQ(PtkProcessModel(&m, &why), 0u) << why;
  return m;
}
