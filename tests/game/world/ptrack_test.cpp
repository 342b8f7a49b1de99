#include "game/world/ptrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/world/ptrack_fixture.h"
#include "game/world/track.h"
#include "platform/byteorder.h"

namespace {

const PtkAdj_t& AdjOf(const ptrack_t& m, s32 kind, u32 slice, u32 i) {
  return m.adj[m.tris[kind][m.slices[slice].firstTri[kind] + i].adj];
}
const PtkTri_t& TriOf(const ptrack_t& m, s32 kind, u32 slice, u32 i) {
  return m.tris[kind][m.slices[slice].firstTri[kind] + i];
}

// A strip of triangles along +x: squares of side 10 from x0, each split in two.
// Returns the first vertex; triangle 2k is the lower half of square k.
void Strip(TrackFixture& f, u32 slice, f32 x0, int squares) {
  std::vector<u16> lo, hi;
  for (int i = 0; i <= squares; ++i) {
    lo.push_back(f.Vert(x0 + 10.0f * f32(i), 0.0f));
    hi.push_back(f.Vert(x0 + 10.0f * f32(i), 10.0f));
  }
  for (int i = 0; i < squares; ++i) {
    f.Tri(slice, 0, lo[i], lo[i + 1], hi[i + 1]);
    f.Tri(slice, 0, lo[i], hi[i + 1], hi[i]);
  }
}

// ---- adjacency -------------------------------------------------------------
TEST(TrackProcess, NeighboursFollowTheGuideAndDuplicatesNeverPair) {
  TrackFixture f;
  Strip(f, 1, 0.0f, 3);  // triangles 0..5 along +x
  // A copy of triangle 2 with its own vertices at the same places.
  const u16 a = f.Vert(10, 0), b = f.Vert(20, 0), c = f.Vert(20, 10);
  f.Tri(1, 0, a, b, c);
  const ptrack_t m = f.Load();
  // The duplicate 6 of triangle 2 is never its neighbour, nor it 6's.
  for (u32 i : {2u, 6u}) {
    const PtkAdj_t& r = AdjOf(m, 0, 1, i);
    EXPECT_NE(r.ahead, i == 2 ? 6 : 2) << i;
    EXPECT_NE(r.behind, i == 2 ? 6 : 2) << i;
  }
  // Its edge neighbours are 3 (same square, centroid behind along +x) and 5
  // (next square's upper half, ahead).
  const PtkAdj_t& mid = AdjOf(m, 0, 1, 2);
  EXPECT_EQ(mid.ahead, 5);
  EXPECT_EQ(mid.behind, 3);
  // Records go out in ring order, slice 0 first, one per triangle plus a spare.
  EXPECT_EQ(m.adj.size(), 8u);
  EXPECT_EQ(TriOf(m, 0, 1, 0).adj, 0u);
  EXPECT_EQ(TriOf(m, 0, 1, 6).adj, 6u);
}

TEST(TrackProcess, ASingleEdgeNeighbourGetsASecondByTheSmallestProjection) {
  TrackFixture f;
  // Triangle 0 and 1 share an edge; 2 and 3 touch nothing, at 30 ft and 12 ft
  // behind along the guide.
  const u16 p0 = f.Vert(0, 0), p1 = f.Vert(10, 0), p2 = f.Vert(10, 10), p3 = f.Vert(0, 10);
  f.Tri(1, 0, p0, p1, p2);
  f.Tri(1, 0, p0, p2, p3);
  const u16 q0 = f.Vert(-40, 0), q1 = f.Vert(-30, 0), q2 = f.Vert(-30, 10);
  f.Tri(1, 0, q0, q1, q2);
  const u16 r0 = f.Vert(-19, 0), r1 = f.Vert(-9, 0), r2 = f.Vert(-9, 10);
  f.Tri(1, 0, r0, r1, r2);
  const ptrack_t m = f.Load();
  // Triangle 0: edge neighbour 1 (ahead... its centroid lies behind along +x),
  // plus the nearest projection among the others: triangle 3.
  const PtkAdj_t& t0 = AdjOf(m, 0, 1, 0);
  EXPECT_TRUE((t0.ahead == 1 && t0.behind == 3) || (t0.ahead == 3 && t0.behind == 1));
  EXPECT_EQ(t0.ahead, 1);  // triangle 1's centroid is at x 3.3, 0's at 6.7: behind; 3 is further behind
  // Triangle 2 has no edge neighbour: exactly one from the projection rule,
  // the smallest |projection| (triangle 3 at 21 ft ahead), set as ahead.
  const PtkAdj_t& t2 = AdjOf(m, 0, 1, 2);
  EXPECT_EQ(t2.ahead, 3);
  EXPECT_EQ(t2.behind, PTK_NONE8);
}

// ---- near walls -------------------------------------------------------------------
TEST(TrackProcess, NearWallListsKeepUpToSevenAndEightOrMoreGiveAnEmptyList) {
  for (int walls : {1, 7, 8, 9}) {
    TrackFixture f;
    const u16 a = f.Vert(0, 0), b = f.Vert(10, 0), c = f.Vert(10, 10);
    f.Tri(1, 0, a, b, c);
    // Walls one ft below the triangle, each 1 ft long, alternating kinds 5, 6, 4.
    const s32 kinds[3] = {5, 6, 4};
    for (int w = 0; w < walls; ++w) f.Quad(1, kinds[w % 3], f32(w), -1.0f, f32(w) + 1.0f, -1.0f);
    const ptrack_t m = f.Load();
    const PtkAdj_t& r = AdjOf(m, 0, 1, 0);
    if (walls <= 7) {
      EXPECT_EQ(r.numWalls, walls) << walls;
      // Codes in test order: kind 4 first, then 6, then 5.
      const PtkSlice_t& s = m.slices[1];
      s32 prevKind = 4;
      for (int k = 0; k < r.numWalls; ++k) {
        s32 kind;
        u32 index;
        _PtkDecodeNearWall(&s, r.walls[k], &kind, &index);
        const int order = kind == 4 ? 0 : (kind == 6 ? 1 : 2);
        const int prevOrder = prevKind == 4 ? 0 : (prevKind == 6 ? 1 : 2);
        EXPECT_GE(order, prevOrder) << walls;
        prevKind = kind;
      }
    } else {
      EXPECT_EQ(r.numWalls, 0) << walls;
      for (u8 code : r.walls) EXPECT_EQ(code, PTK_NONE8);
    }
  }
}

TEST(TrackProcess, NoCloseWallTakesTheLastQuadVisitedAndEdgeContactIsClose) {
  TrackFixture f;
  const u16 a = f.Vert(0, 0), b = f.Vert(10, 0), c = f.Vert(10, 10);
  f.Tri(1, 0, a, b, c);
  const u16 d = f.Vert(100, 0), e = f.Vert(110, 0), g = f.Vert(110, 10);
  f.Tri(1, 0, d, e, g);
  // Far from both: a kind-4 and two kind-6 quads; the last visited (order 4,
  // 6, 5) is kind-6 index 1.
  f.Quad(1, 4, 50, 60, 51, 60);
  f.Quad(1, 6, 50, 70, 51, 70);
  f.Quad(1, 6, 50, 80, 51, 80);
  // A kind-5 wall whose base starts on triangle 1's hypotenuse (105, 5) and
  // leads away from it beyond 8 ft... its start lies on the edge.
  f.Quad(1, 5, 105.0f, 5.0f, 95.0f, 30.0f);
  const ptrack_t m = f.Load();
  const PtkSlice_t& s = m.slices[1];
  const PtkAdj_t& first = AdjOf(m, 0, 1, 0);
  ASSERT_EQ(first.numWalls, 1);
  s32 kind;
  u32 index;
  _PtkDecodeNearWall(&s, first.walls[0], &kind, &index);
  // Triangle 0 is within 8 ft of nothing; the kind-5 quad is visited last.
  EXPECT_EQ(kind, 5);
  EXPECT_EQ(index, 0u);
  const PtkAdj_t& second = AdjOf(m, 0, 1, 1);
  ASSERT_EQ(second.numWalls, 1);
  _PtkDecodeNearWall(&s, second.walls[0], &kind, &index);
  EXPECT_EQ(kind, 5);
}

TEST(TrackProcess, NearWallCodesCountKindSixThenFiveThenFour) {
  PtkSlice_t s{};
  s.numQuads[0] = 2;  // kind 4
  s.numQuads[1] = 3;  // kind 5
  s.numQuads[2] = 4;  // kind 6
  struct Case {
    s32 kind;
    u32 index;
    u8 code;
  } cases[] = {{6, 0, 0}, {6, 3, 3}, {5, 0, 4}, {5, 2, 6}, {4, 0, 7}, {4, 1, 8}};
  for (const Case& c : cases) {
    EXPECT_EQ(_PtkEncodeNearWall(&s, c.kind, c.index), c.code);
    s32 kind;
    u32 index;
    _PtkDecodeNearWall(&s, c.code, &kind, &index);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(index, c.index);
  }
  EXPECT_EQ(_PtkEncodeNearWall(&s, 2, 0), PTK_NONE8);
}

// ---- overlaps and smoothing ------------------------------------------------------------
TEST(TrackProcess, OverlapFlagsFollowTheLowBandOfTheLowerTriangle) {
  struct Case {
    f32 upperZ;
    bool overlapInPlan;
    u8 lowerFlags;
  } cases[] = {
      {0.1f, true, 0x00},   // below the lowest point + 0.16
      {1.0f, true, 0x01},   // above it but within the band (1.968 ft)
      {3.0f, true, 0x03},   // above the band
      {3.0f, false, 0x00},  // apart in plan
  };
  for (const Case& c : cases) {
    TrackFixture f;
    // Lower triangle rising from 0 to 10 ft along y.
    const u16 a = f.Vert(0, 0, 0), b = f.Vert(20, 0, 0), d = f.Vert(0, 20, 10);
    f.Tri(1, 0, a, b, d);
    const f32 dx = c.overlapInPlan ? 0.0f : 100.0f;
    const u16 p = f.Vert(dx + 1, 1, c.upperZ), q = f.Vert(dx + 4, 1, c.upperZ), r = f.Vert(dx + 1, 4, c.upperZ);
    f.Tri(1, 1, p, q, r);
    const ptrack_t m = f.Load();
    EXPECT_EQ(TriOf(m, 0, 1, 0).flags & 0x03, c.lowerFlags) << c.upperZ << " " << c.overlapInPlan;
    EXPECT_EQ(TriOf(m, 1, 1, 0).flags, c.overlapInPlan ? 0x03 : 0x00) << c.upperZ;
  }
}

TEST(TrackProcess, FlagsOfTheTwoLayersAreRecomputedAndKindTwoKeepsItsOwn) {
  TrackFixture f;
  const u16 a = f.Vert(0, 0), b = f.Vert(10, 0), c = f.Vert(0, 10);
  f.SetVertPlane(b, {0.05f, 0.0f, 0.99875f, -0.5f});  // keeps kind 0 off the "parallel" test
  f.Tri(1, 0, a, b, c, {1, 0}, 0x03);
  const u16 d = f.Vert(50, 0), e = f.Vert(60, 0), g = f.Vert(50, 10);
  f.Tri(1, 2, d, e, g, {1, 0}, 0x05);
  const ptrack_t m = f.Load();
  // No kind-1 list: the overlap bits go; kind 2 keeps what the file says.
  EXPECT_EQ(TriOf(m, 0, 1, 0).flags & 0x03, 0);
  EXPECT_EQ(TriOf(m, 2, 1, 0).flags, 0x05);
}

TEST(TrackProcess, SmoothingMarkWhenVertexPlanesAgreeOrStrayFromThePlane) {
  struct Case {
    const char* what;
    f32 tilt;  // slope of the vertex planes at vertices 1 and 2
    bool marked;
  } cases[] = {
      {"parallel vertex planes", 0.0f, true},
      {"slight tilt stays within 0.08 ft", 0.003f, false},
      {"strong tilt strays", 0.05f, true},
  };
  for (const Case& c : cases) {
    TrackFixture f;
    const u16 a = f.Vert(0, 0), b = f.Vert(30, 0), d = f.Vert(0, 30);
    const f32 nz = std::sqrt(1.0f - c.tilt * c.tilt);
    // Tilted about each vertex, so each plane passes through its own vertex.
    f.SetVertPlane(b, {c.tilt, 0.0f, nz, -c.tilt * 30.0f});
    f.SetVertPlane(d, {c.tilt, 0.0f, nz, 0.0f});
    f.Tri(1, 0, a, b, d);
    const ptrack_t m = f.Load();
    EXPECT_EQ((TriOf(m, 0, 1, 0).flags & PTK_TRI_NO_SMOOTH) != 0, c.marked) << c.what;
  }
}

// ---- limits ------------------------------------------------------------------------------
TEST(TrackProcess, ListAndModelLimitsAreLoadErrors) {
  {
    TrackFixture f;
    const u16 a = f.Vert(0, 0), b = f.Vert(10, 0), c = f.Vert(0, 10);
    for (int i = 0; i < 254; ++i) f.Tri(1, 0, a, b, c);
    ptrack_t m = f.Build();
    EXPECT_EQ(PtkProcessModel(&m), 0u);
    f.Tri(1, 0, a, b, c);
    m = f.Build();
    std::string why;
    EXPECT_EQ(PtkProcessModel(&m, &why), PTK_ERR_BAD_BLOB);
    EXPECT_NE(why.find("254 triangles"), std::string::npos) << why;
  }
  {
    TrackFixture f;
    for (int i = 0; i < 255; ++i) f.Quad(0, 4 + i % 3, 0, f32(i), 1, f32(i));
    ptrack_t m = f.Build();
    std::string why;
    EXPECT_EQ(PtkProcessModel(&m, &why), PTK_ERR_BAD_BLOB);
    EXPECT_NE(why.find("wall quads"), std::string::npos) << why;
  }
  {
    // 65,535 triangles over many slices: over the u16 record index.
    ptrack_t m;
    m.numSlices = 259;
    m.slices.assign(259, PtkSlice_t{});
    for (u32 s = 0; s < 259; ++s) {
      m.slices[s].numTris[s % 3] = 254;
      m.slices[s].next = u16((s + 1) % 259);
    }
    std::string why;
    EXPECT_EQ(PtkProcessModel(&m, &why), PTK_ERR_BAD_BLOB);
    EXPECT_NE(why.find("65,534"), std::string::npos) << why;
  }
}

// ---- blob checks ------------------------------------------------------------------------
std::vector<u8> FixtureBlob() {
  TrackFixture f;
  Strip(f, 0, -30.0f, 1);
  Strip(f, 1, 0.0f, 1);
  f.Quad(0, 5, -30, 20, 0, 20);
  f.Quad(1, 5, 0, 20, 30, 20);
  f.AddLineAndStart();
  return f.Blob();
}

TEST(TrackBlob, FixtureWritesBackAndPadsUnalignedInOuts) {
  const std::vector<u8> blob = FixtureBlob();
  ptrack_t m;
  ASSERT_EQ(PtkParseBlob(blob.data(), u32(blob.size()), &m), 0u);
  EXPECT_EQ(PtkSerialiseBlob(m), blob);
  // 2 segments, 1 line: seven tables of 15 samples end 2 bytes short of a
  // word, so the range records start after a pad.
  const u32 beforePad = 392 + 60 + 200 + 4 * 40 + 144 + 2 * 4 * 2 + 2 * 12 + 3 * 4 + 7 * 30;
  EXPECT_EQ(beforePad % 4, 2u);
  EXPECT_EQ(plat::bef32(&blob[beforePad + 2 + 12]), 0.5f);  // first range's end
  // Ranges form a ring per list; the start position names slice 0.
  EXPECT_EQ(m.ranges[0].next, 1u);
  EXPECT_EQ(m.ranges[1].next, 0u);
  EXPECT_EQ(m.ranges[0].prev, 1u);
  EXPECT_EQ(PtkLocSlice(&m.startPos[0][0].loc), nullptr);  // not the loaded model
  EXPECT_EQ(m.startPos[0][0].loc.slice, 1u);
}

TEST(TrackBlob, EveryTruncationIsRefusedWithoutReadingPastTheEnd) {
  const std::vector<u8> blob = FixtureBlob();
  for (size_t n = 0; n < blob.size(); ++n) {
    std::vector<u8> cut(blob.begin(), blob.begin() + long(n));  // exact-size buffer: ASan sees any overread
    ptrack_t m;
    EXPECT_EQ(PtkParseBlob(cut.data(), u32(cut.size()), &m), PTK_ERR_BAD_BLOB) << n;
  }
}

TEST(TrackBlob, OverCountsAndOutOfRangeIndicesAreRefused) {
  const std::vector<u8> blob = FixtureBlob();
  const u32 slices = 392 + 60, tris = slices + 200, line = tris + 160;
  const u32 quads = line + 144 + 16 + 24 + 12 + 210 + 2 + 56;
  const u32 wallAdj = quads + 32;
  struct Case {
    const char* what;
    u32 offset;
    u32 width;  // 1, 2 or 4
    u32 value;
    const char* says;
    u32 offset2 = 0, value2 = 0;  // a second 16-bit word to write, when not 0
  } cases[] = {
      {"start table count", 0, 4, 0xFFFFFFFFu, "start positions"},
      {"slice count", 52, 4, 0x7FFFFFFFu, "slices"},
      {"one slice", 52, 4, 1, "two slices"},
      {"line count", 68, 4, 0x10000000u, "line records"},
      {"lights", 56, 4, 5, "lights"},
      {"shadow offset past the end", 388, 4, 0x7FFFFFF0u, "shadow"},
      {"shadow offset unaligned", 388, 4, 394, "shadow"},
      {"slice triangle count", slices + 56, 2, 300, ""},
      {"triangle vertex", tris, 2, 0x7FFF, "vertex"},
      {"line control points", line + 2, 2, 4, "2N + 1"},
      {"line without segments", line, 2, 0, "without segments"},
      {"range count", line + 4 + 4 * 6, 4, 0x40000000u, "range"},
      {"wall vertex", quads + 2, 2, 999, "wall vertex"},
      {"wall head slice", wallAdj + 2, 2, 7, "adjacency", wallAdj, 0},
      {"wall head quad", wallAdj, 2, 3, "adjacency", wallAdj + 2, 1},
      {"wall tail quad", wallAdj + 4, 2, 1, "adjacency", wallAdj + 6, 0},
      {"start slice", 392 + 48, 4, 2, "slice number"},
      {"start triangle", 392 + 56, 2, 2, "triangle index"},
      {"start kind", 392 + 52, 4, 7, "kind"},
  };
  for (const Case& c : cases) {
    std::vector<u8> b = blob;
    if (c.width == 4) plat::put_be32(&b[c.offset], c.value);
    if (c.width == 2) plat::put_be16(&b[c.offset], u16(c.value));
    if (c.offset2) plat::put_be16(&b[c.offset2], u16(c.value2));
    ptrack_t m;
    std::string why;
    EXPECT_EQ(PtkParseBlob(b.data(), u32(b.size()), &m, &why), PTK_ERR_BAD_BLOB) << c.what;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
    EXPECT_TRUE(m.slices.empty()) << c.what;
  }
}

TEST(TrackBlob, ShadowChunkWordsAreKeptAndChecked) {
  std::vector<u8> blob = FixtureBlob();
  const u32 at = u32(blob.size());
  blob.resize(at + 32, 0);
  blob[at] = 1;
  blob[at + 2] = 2;
  plat::put_be32(&blob[at + 12], at);
  plat::put_be32(&blob[388], at);
  ptrack_t m;
  ASSERT_EQ(PtkParseBlob(blob.data(), u32(blob.size()), &m), 0u);
  EXPECT_EQ(m.shadow.numCurves, 1);
  EXPECT_EQ(m.shadow.numQuads, 2);
  EXPECT_EQ(m.shadow.offset[2], at);
  EXPECT_EQ(PtkSerialiseBlob(m), blob);
  plat::put_be32(&blob[at + 16], u32(blob.size()));
  EXPECT_EQ(PtkParseBlob(blob.data(), u32(blob.size()), &m), PTK_ERR_BAD_BLOB);
}

// A shadow chunk behind the arrays: two curves (two segments, then one) with
// their coefficient blocks, cumulative lengths and arc-length polynomials.
std::vector<u8> ShadowBlob() {
  std::vector<u8> blob = FixtureBlob();
  const u32 at = u32(blob.size()), curves = at + 32, coeff = curves + 32, cum = coeff + 12 * 16, poly = cum + 3 * 4;
  blob.resize(poly + 9 * 4, 0);
  blob[at] = 2;
  plat::put_be32(&blob[at + 4], curves);
  plat::put_be32(&blob[at + 12], coeff);
  plat::put_be32(&blob[at + 16], cum);
  plat::put_be32(&blob[at + 20], poly);
  plat::put_be32(&blob[388], at);
  const u16 starts[2][3] = {{0, 0, 0}, {8, 6, 2}};  // coefficient, polynomial, cumulative
  const u8 segs[2] = {2, 1};
  for (u32 c = 0; c < 2; ++c) {
    for (u32 k = 0; k < 3; ++k) plat::put_be16(&blob[curves + 16 * c + 2 + 2 * k], starts[c][k]);
    blob[curves + 16 * c + 9] = segs[c];
  }
  for (u32 i = 0; i < 48; ++i) plat::put_bef32(&blob[coeff + 4 * i], f32(100 + i));
  const f32 lengths[3] = {10, 25, 7};
  for (u32 i = 0; i < 3; ++i) plat::put_bef32(&blob[cum + 4 * i], lengths[i]);
  const f32 polys[9] = {0, 0, 10, 1, 2, 12, 0, 0, 7};
  for (u32 i = 0; i < 9; ++i) plat::put_bef32(&blob[poly + 4 * i], polys[i]);
  return blob;
}

TEST(TrackBlob, ShadowCurvesAnswerLengthsAndCoefficientBlocks) {
  const std::vector<u8> blob = ShadowBlob();
  ASSERT_EQ(PtkLoadFromMemory(blob.data(), u32(blob.size())), 0u);
  const PtkShadowChunk_t* c = PtkGetShadowChunk();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->curves.size(), 2u);
  struct Length {
    u32 curve;
    f32 position, expect;
  };
  const Length lengths[] = {
      {0, 0.5f, 5.0f},      // within the first segment
      {0, 1.5f, 16.625f},   // 10 + 1/8 + 2/4 + 12/2
      {0, 2.0f, 25.0f},     // the end: the last cumulative length
      {0, 3.7f, 25.0f},     // past the end reads the end
      {0, -1.0f, 0.0f},     // before the start reads the start
      {1, 0.5f, 3.5f},      // the second curve's own tables
      {1, 1.0f, 7.0f},
      {2, 0.5f, 0.0f},      // no such curve
  };
  for (const Length& l : lengths)
    EXPECT_FLOAT_EQ(PtkShadowGetLengthFromStart(c, l.curve, l.position), l.expect) << l.curve << " " << l.position;
  // The polynomial is not clamped; a segment past the curve answers 0.
  EXPECT_FLOAT_EQ(PtkShadowGetPartialSegLength(c, 0, 1, 2.0f), 40.0f);
  EXPECT_EQ(PtkShadowGetPartialSegLength(c, 1, 1, 0.5f), 0.0f);
  // Coefficient blocks: four Vec4 per segment from the curve's start.
  ASSERT_NE(PtkGetShadowSegCoeffs(c, 0, 1), nullptr);
  EXPECT_EQ(PtkGetShadowSegCoeffs(c, 0, 1)->vx, 100.0f + 16);
  EXPECT_EQ(PtkGetShadowSegCoeffs(c, 1, 0)->vx, 100.0f + 32);
  EXPECT_EQ(PtkGetShadowSegCoeffs(c, 0, 2), nullptr);
  EXPECT_EQ(PtkGetShadowSegCoeffs(c, 3, 0), nullptr);
  EXPECT_EQ(PtkShadowGetLengthFromStart(nullptr, 0, 0.5f), 0.0f);
  PtkFreeModel();
  EXPECT_EQ(PtkGetShadowChunk(), nullptr);

  ptrack_t m;
  ASSERT_EQ(PtkParseBlob(blob.data(), u32(blob.size()), &m), 0u);
  EXPECT_EQ(PtkSerialiseBlob(m), blob);
  // A table word of 0 is no table: its queries answer 0, the others still work.
  std::vector<u8> b = blob;
  const u32 at = plat::be32(&b[388]);
  plat::put_be32(&b[at + 12], 0);
  ASSERT_EQ(PtkParseBlob(b.data(), u32(b.size()), &m), 0u);
  EXPECT_EQ(PtkGetShadowSegCoeffs(&m.shadow, 0, 0), nullptr);
  EXPECT_FLOAT_EQ(PtkShadowGetLengthFromStart(&m.shadow, 0, 1.5f), 16.625f);
  // Curves or tables that run past the entry are refused.
  struct Bad {
    const char* what;
    u32 offset;
    u8 value;
  };
  const u32 curves = plat::be32(&blob[at + 4]);
  const Bad bad[] = {{"255 curves", at, 255}, {"200 segments", curves + 9, 200}, {"late polynomials", curves + 4, 250}};
  for (const Bad& x : bad) {
    b = blob;
    b[x.offset] = x.value;
    std::string why;
    EXPECT_EQ(PtkParseBlob(b.data(), u32(b.size()), &m, &why), PTK_ERR_BAD_BLOB) << x.what;
    EXPECT_NE(why.find("shadow"), std::string::npos) << x.what << ": " << why;
  }
}

// ---- loaded model --------------------------------------------------------------------------
TEST(TrackLoad, ABadBlobLeavesNothingLoadedAndAGoodOneIsCurrentUntilFreed) {
  std::vector<u8> blob = FixtureBlob();
  std::string why;
  EXPECT_EQ(PtkLoadFromMemory(blob.data(), 100, &why), PTK_ERR_BAD_BLOB);
  EXPECT_EQ(PTrack_pHdr, nullptr);
  ASSERT_EQ(PtkLoadFromMemory(blob.data(), u32(blob.size()), &why), 0u) << why;
  ASSERT_NE(PTrack_pHdr, nullptr);
  const PtkStartPos_t& sp = PTrack_pHdr->startPos[0][0];
  EXPECT_EQ(PtkLocSlice(&sp.loc), PtkGetSlice(0));
  EXPECT_NE(PtkSliceTri(PtkGetSlice(0), 0, 1), nullptr);
  EXPECT_EQ(PtkSliceTri(PtkGetSlice(0), 0, 2), nullptr);
  EXPECT_EQ(PtkGetShadowChunk(), nullptr);
  EXPECT_EQ(PtkGetSlice(0)->next, 1);
  EXPECT_EQ(PtkGetSlice(1)->next, 0);
  PTrackUnload();
  EXPECT_EQ(PTrack_pHdr, nullptr);
}

TEST(TrackLoad, WithoutTheCurrentTrackInTheDatabaseTheLoadFails) {
  EXPECT_EQ(PTrackLoad(), 0u);
  EXPECT_EQ(PTrack_pHdr, nullptr);
  PTrackUnload();  // harmless with nothing loaded
}

}  // namespace
