// Track queries on the generated sample tracks and on hand fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "game/world/line.h"
#include "game/world/ptrack_fixture.h"
#include "game/world/ptrack_query.h"
#include "trackgen/trackgen.h"

namespace {

// The sample tracks' entries, generated once per process.
const std::vector<u8>& SampleEntry(size_t i) {
  static const std::vector<std::vector<u8>> entries = [] {
    std::vector<std::vector<u8>> out;
    for (const trackgen::Params& p : trackgen::SampleTracks()) {
      trackgen::Track t;
      EXPECT_TRUE(trackgen::Generate(p, &t, nullptr)) << p.name;
      out.push_back(t.phys);
    }
    return out;
  }();
  return entries[i];
}

class SampleTrack : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    const std::vector<u8>& e = SampleEntry(GetParam());
    std::string why;
    ASSERT_EQ(PtkLoadFromMemory(e.data(), u32(e.size()), &why), 0u) << why;
  }
  void TearDown() override { PtkFreeModel(); }
  static Vec4_t At(const LineLocId_t& p) {
    Vec3_t v;
    LineGetPos(&p, &v);
    return {v.vx, v.vy, v.vz + 1.0f, 1.0f};
  }
  static LineLocId_t Loc(s32 type, u8 index, u8 seg = 0, f32 t = 0.0f) { return {{type, index}, seg, t}; }
  static bool Same(const PTrackLoc_t& a, const PTrackLoc_t& b) {
    return a.slice == b.slice && a.kind == b.kind && a.index == b.index;
  }
  // Plane height of a location at a point.
  static f32 Height(const PTrackLoc_t& l, const Vec4_t& p) { return PtkGetAlt(&l, &p); }
};

// ---- point location ------------------------------------------------------------
TEST_P(SampleTrack, IncrementalLocationMatchesBruteForceAlongEveryLine) {
  for (s32 type = 0; type < 19; ++type)
    for (u32 i = 0; i < PtkGetNumLines(type); ++i) {
      if ((type == 9 || type == 10) && i % 11) continue;  // a sample of the stall lines
      if (type == 13 || type == 15 || type == 16) continue;  // flight lines are in the air
      LineLocId_t at = Loc(type, u8(i));
      PTrackLoc_t inc{};
      inc.kind = PTK_POLY_NONE;
      const f32 len = PtkGetLength(type, i);
      for (f32 d = 0; d < len; d += 4.0f) {
        f32 moved = 0;
        if (d > 0) LineTravel(&at, 4.0f, &at, &moved);
        const Vec4_t p = At(at);
        PtkPointLoc(&p, &inc);
        ASSERT_NE(inc.kind, PTK_POLY_OFFTRACK) << "line " << type << "," << i << " at " << d;
        // The incremental answer stays on the line's own level.
        EXPECT_NEAR(Height(inc, p), p.vz - 1.0f, 0.5f) << type << "," << i << " at " << d;
        PTrackLoc_t brute{};
        PtkBrutePointLoc(&p, &brute);
        // Over the overpass a search from scratch takes the road first in the
        // ring; everywhere else both searches agree.
        if (std::fabs(Height(brute, p) - Height(inc, p)) < 5.0f) {
          EXPECT_TRUE(Same(inc, brute)) << type << "," << i << " at " << d;
        }
      }
    }
}

TEST_P(SampleTrack, RandomWalksWithJumpsAgreeWithBruteForceAndRecoverFromOffTrack) {
  const unsigned seed = 1915;
  std::mt19937 rng(seed);
  const f32 lap = PtkGetTrackLength();
  const f32 slice = lap / f32(PTrack_pHdr->numSlices);
  for (s32 line = 0; line < 3; ++line) {
    LineLocId_t at = Loc(1, u8(line));
    PTrackLoc_t inc{};
    inc.kind = PTK_POLY_NONE;
    for (int step = 0; step < 150; ++step) {
      const f32 jump = slice * f32(1 + rng() % 15) * ((rng() % 4 == 0) ? -1.0f : 1.0f);
      LineTravel(&at, jump, &at, nullptr);
      Vec4_t p = At(at);
      if (step % 25 == 24) {
        // Far off the track: kind 3, and the next search starts afresh.
        Vec4_t off = {p.vx + 5000.0f, p.vy + 5000.0f, p.vz, 1.0f};
        PtkPointLoc(&off, &inc);
        EXPECT_EQ(inc.kind, PTK_POLY_OFFTRACK) << "seed " << seed;
      }
      PtkPointLoc(&p, &inc);
      PTrackLoc_t brute{};
      PtkBrutePointLoc(&p, &brute);
      ASSERT_NE(inc.kind, PTK_POLY_OFFTRACK) << "seed " << seed << " step " << step;
      if (std::fabs(Height(brute, p) - Height(inc, p)) < 5.0f && !Same(inc, brute)) {
        // Only a point on an edge shared by two slices' triangles may go
        // either way: the first tested wins, and both hold it.
        EXPECT_NEAR(Height(inc, p), Height(brute, p), 0.01f) << "seed " << seed << " step " << step;
        EXPECT_NE(inc.slice, brute.slice) << "seed " << seed << " step " << step;
      }
    }
  }
}

// ---- surfaces -------------------------------------------------------------------
TEST_P(SampleTrack, SmoothedHeightIsContinuousAcrossTriangleAndSliceBorders) {
  for (s32 line : {0, 2}) {
    LineLocId_t at = Loc(line == 0 ? 0 : 1, u8(line == 0 ? 0 : 2));
    PTrackLoc_t loc{};
    loc.kind = PTK_POLY_NONE;
    f32 last = 0;
    bool have = false;
    int bigSteps = 0;
    for (int i = 0; i < 4000; ++i) {
      LineTravel(&at, 0.5f, &at, nullptr);
      const Vec4_t p = At(at);
      PtkSurfInfo_t info;
      PtkGetSurfaceInfo(&p, &loc, &info, 1);
      ASSERT_NE(loc.kind, PTK_POLY_OFFTRACK);
      if (have && std::fabs(info.altitude - last) >= 0.05f) ++bigSteps;
      last = info.altitude;
      have = true;
    }
    EXPECT_EQ(bigSteps, 0) << line;
  }
}

TEST_P(SampleTrack, NearWallQueryAgreesWithTheFullSearchBesideTheWalls) {
  const ptrack_t& m = *PTrack_pHdr;
  for (u32 s = 0; s < m.numSlices; ++s) {
    const PtkSlice_t* sl = PtkGetSlice(s);
    for (s32 kind : {5, 6}) {
      const PtkQuad_t* q = PtkSliceQuad(sl, kind, 0);
      ASSERT_NE(q, nullptr);
      // head(tail(q)) is q on the closed walls.
      EXPECT_EQ(PtkGetAdjHeadQuad(PtkGetAdjTailQuad(q)), q);
      const Vec3_t* a = PtkQuadVert(q, 2);
      const Vec3_t* b = PtkQuadVert(q, 3);
      // 1 ft in front of the middle of the base edge.
      Vec4_t p = {(a->vx + b->vx) / 2 + q->plane[0], (a->vy + b->vy) / 2 + q->plane[1], a->vz + 2.0f, 1.0f};
      // Found from the wall's own slice (a search from scratch may take the
      // other road where the road course crosses itself).
      PTrackLoc_t ground{s + 1, PTK_POLY_GROUND0, 0, 0, 0};
      PtkPointLoc(&p, &ground);
      ASSERT_NE(ground.kind, PTK_POLY_OFFTRACK) << s;
      PTrackLoc_t quick{}, full = ground;
      PtkGetWallQuick(&p, &quick, &ground);
      PtkGetWall(&p, &full);
      EXPECT_EQ(PtkGetWallQuadFromLoc(&quick), PtkGetWallQuadFromLoc(&full)) << s << " kind " << kind;
      EXPECT_NEAR(PtkNormalDist(&p, &full), 1.0f, 0.05f);
    }
  }
}

// ---- lines ------------------------------------------------------------------------
TEST_P(SampleTrack, LapFractionRisesAlongTheReferenceLineAndWrapsOnce) {
  LineLocId_t at = Loc(0, 0, 0, 0.0f);
  EXPECT_EQ(PtkGetLapPos(0, 0.0f), 0.0f);
  const u32 N = PtkGetNumLineSegs(0, 0);
  EXPECT_EQ(PtkGetLapPos(s32(N - 1), 1.0f), 0.0f);  // the very end of the lap
  EXPECT_EQ(PtkGetLapPos(-1, 0.5f), 0.0f);
  f32 prev = PtkGetLapPos(at.segment, at.t);
  int wraps = 0;
  const f32 lap = PtkGetTrackLength();
  for (f32 d = 7.0f; d < 2.5f * lap; d += 7.0f) {
    LineTravel(&at, 7.0f, &at, nullptr);
    const f32 f = PtkGetLapPos(at.segment, at.t);
    if (f < prev) {
      ++wraps;
      EXPECT_GT(prev, 0.99f);
      EXPECT_LT(f, 0.01f);
    }
    prev = f;
  }
  EXPECT_EQ(wraps, 2);  // once per lap crossed
}

TEST_P(SampleTrack, AFullLapOfTravelReturnsToItsStartAndOpenLinesClamp) {
  for (u8 i = 0; i < PtkGetNumLines(1); ++i) {
    const LineLocId_t start = Loc(1, i, 7, 0.3f);
    LineLocId_t end;
    f32 moved = 0;
    LineTravel(&start, PtkGetLength(1, i), &end, &moved);
    const Vec4_t a = At(start), b = At(end);
    EXPECT_NEAR(std::hypot(a.vx - b.vx, a.vy - b.vy), 0.0f, 0.2f) << int(i);
    EXPECT_EQ(moved, PtkGetLength(1, i));
  }
  // Open bypass line: past the end and past the start.
  const u32 N = PtkGetNumLineSegs(11, 0);
  const LineLocId_t mid = Loc(11, 0, 3, 0.5f);
  LineLocId_t to;
  f32 moved = 0;
  LineTravel(&mid, 1e6f, &to, &moved);
  EXPECT_EQ(to.segment, N - 1);
  EXPECT_EQ(to.t, 1.0f);
  EXPECT_FLOAT_EQ(moved, PtkGetLengthToEnd(11, 0, 3, 0.5f));
  LineTravel(&mid, -1e6f, &to, &moved);
  EXPECT_EQ(to.segment, 0);
  EXPECT_EQ(to.t, 0.0f);
  EXPECT_FLOAT_EQ(moved, -PtkGetLengthFromStart(11, 0, 3, 0.5f));
  // Zero feet from t = 1: an open line stays at its end, a closed one moves on.
  const LineLocId_t endOpen = Loc(11, 0, u8(N - 1), 1.0f);
  LineTravel(&endOpen, 0.0f, &to, &moved);
  EXPECT_EQ(to.segment, N - 1);
  EXPECT_EQ(to.t, 1.0f);
  const LineLocId_t endClosed = Loc(0, 0, u8(PtkGetNumLineSegs(0, 0) - 1), 1.0f);
  LineTravel(&endClosed, 0.0f, &to, &moved);
  EXPECT_EQ(to.segment, 0);
  EXPECT_EQ(to.t, 0.0f);
  // One-foot steps never jump across a segment join.
  LineLocId_t at = Loc(1, 0);
  Vec4_t last = At(at);
  for (int k = 0; k < 600; ++k) {
    LineTravel(&at, 1.0f, &at, nullptr);
    const Vec4_t p = At(at);
    EXPECT_LT(std::hypot(p.vx - last.vx, p.vy - last.vy), 1.15f) << k;
    last = p;
  }
}

TEST_P(SampleTrack, CachedAndFullNearestPointSearchesAgree) {
  for (u8 line = 0; line < 3; ++line) {
    LineLocId_t at = Loc(1, line);
    s32 hint = -1;
    for (int k = 0; k < 300; ++k) {
      LineTravel(&at, 13.0f, &at, nullptr);
      Vec4_t p4 = At(at);
      const Vec3_t p = {p4.vx + 2.0f, p4.vy - 1.5f, p4.vz};
      u8 sFull = 0, sHint = 0;
      f32 tFull = 0, tHint = 0;
      ASSERT_EQ(LineNearestPoint(1, line, &p, &sFull, &tFull), 1u);
      ASSERT_EQ(LineNearestPoint(1, line, &p, &sHint, &tHint, hint), 1u);
      EXPECT_EQ(sFull, sHint) << k;
      EXPECT_NEAR(tFull, tHint, 1e-6f) << k;
      hint = sHint;
    }
  }
}

TEST_P(SampleTrack, InOutsAtTheSegmentEndMeetTheNextSegmentsFirstSample) {
  for (u8 line = 0; line < PtkGetNumLines(1); ++line)
    for (u32 s = 0; s + 1 < PtkGetNumLineSegs(1, line); s += 9) {
      EXPECT_NEAR(PtkGetLineInOut(1, line, s, 1.0f), PtkGetLineInOut(1, line, s + 1, 0.0f), 1e-4f);
      EXPECT_NEAR(PtkGetInsideAICurbInOutRelativeToLine(1, line, s, 1.0f),
                  PtkGetInsideAICurbInOutRelativeToLine(1, line, s + 1, 0.0f), 1e-4f);
    }
  EXPECT_EQ(PtkGetLineInOut(0, 0, 3, 0.5f), 0.0f);  // the reference line against itself
}

TEST_P(SampleTrack, SectionDistanceWrapsOverTheStartOfTheLap) {
  const u32 N = PtkGetNumLineSegs(0, 0);
  // A few feet before the line: the short oval's last turn's exit section
  // reaches to 14 ft before it.
  const LineLocId_t nearEnd = Loc(0, 0, u8(N - 1), 0.9f);
  PtkTrackSectionInfo_t info{-9, -9, -1.0f};
  PtkGetTrackSectionInfo(&nearEnd, &info);
  // The last stretch of the lap is the straight that runs on past the line.
  EXPECT_EQ(info.section, 0);
  EXPECT_GT(info.distance, PtkGetLengthToEnd(0, 0, N - 1, 0.9f));
  EXPECT_LT(info.distance, PtkGetTrackLength());
  // Sound sections change after the start line; a line without them answers -1.
  EXPECT_NE(PtkGetSoundSection(0, 0, 0, 0.0f), PtkGetSoundSection(0, 0, N / 2, 0.0f));
  EXPECT_EQ(PtkGetSoundSection(2, 0, 0, 0.0f), -1);
  const s32 node = PtkGetIBLNode(0, 0.0f);
  EXPECT_TRUE(node == 1 || node == 2);
}

TEST_P(SampleTrack, PitEdgeWalkStopsOnPitRoadOrFailsOnALineThatNeverGetsThere) {
  // An entry line walks forward from its start onto the pit road.
  LineLocId_t to;
  const LineLocId_t entry = Loc(3, 0);
  ASSERT_EQ(LineTravelToPitRoadEdge(&entry, &to), 1u);
  Vec4_t p = At(to);
  PTrackLoc_t loc{};
  PtkBrutePointLoc(&p, &loc);
  EXPECT_EQ(PtkGetSurfType(&loc), 3u);
  // A stall line starts on pit road already: unchanged.
  const LineLocId_t stall = Loc(9, 5, 0, 0.0f);
  ASSERT_EQ(LineTravelToPitRoadEdge(&stall, &to), 1u);
  EXPECT_EQ(to.segment, stall.segment);
  EXPECT_EQ(to.t, stall.t);
  // The outside fast lane never reaches pit road: failure, to = from.
  const u8 outside = u8(PtkGetNumLines(1) - 1);
  const LineLocId_t closed = Loc(1, outside, 0, 0.25f);
  EXPECT_EQ(LineTravelToPitRoadEdge(&closed, &to), 0u);
  EXPECT_EQ(to.segment, 0);
  EXPECT_EQ(to.t, 0.25f);
}

TEST_P(SampleTrack, SliceBoxesCoverTheirGroundAndAllSlicesStartVisible) {
  const ptrack_t& m = *PTrack_pHdr;
  for (u32 s = 0; s < m.numSlices; ++s) {
    EXPECT_EQ(PtkIsSliceVisible(PtkGetSlice(s)), 0u);
    const Vec4_t* box = PtkGetSliceBox(s);
    ASSERT_NE(box, nullptr);
    EXPECT_LE(box[0].vz, -1.0f + 1e-6f);
    EXPECT_GE(box[1].vz, 1.0f - 1e-6f);
  }
}

INSTANTIATE_TEST_SUITE_P(Tracks, SampleTrack, ::testing::Values(0u, 1u, 2u));

// ---- hand fixtures ------------------------------------------------------------------
struct Loaded {
  ptrack_t m;
  explicit Loaded(const TrackFixture& f) : m(f.Load()) { PtkSetModel(&m); }
  ~Loaded() { PtkSetModel(nullptr); }
};

TEST(TrackQuery, PriorityGroundWinsAndEqualHeightsGoToTheUpperLayer) {
  TrackFixture f;
  const u16 a = f.Vert(0, 0), b = f.Vert(10, 0), c = f.Vert(0, 10);
  f.Tri(1, 0, a, b, c);
  const u16 d = f.Vert(0, 0, 0), e = f.Vert(10, 0, 0), g = f.Vert(0, 10, 0);
  f.Tri(1, 1, d, e, g);  // same plane: a tie
  const u16 h = f.Vert(20, 0), i = f.Vert(30, 0), j = f.Vert(20, 10);
  f.Tri(1, 0, h, i, j);
  f.Tri(1, 2, h, i, j);  // priority patch over the second kind-0 triangle
  Loaded l(f);
  PTrackLoc_t loc{};
  loc.kind = PTK_POLY_NONE;
  Vec4_t p = {2, 2, 0, 1};
  PtkPointLoc(&p, &loc);
  EXPECT_EQ(loc.kind, PTK_POLY_GROUND1);
  p = {22, 2, 0, 1};
  PtkPointLoc(&p, &loc);
  EXPECT_EQ(loc.kind, PTK_POLY_GROUND2);
  // Previous kind 2 gives no guess; off the ground the kind is 3 and the
  // slice stays.
  const u32 slice = loc.slice;
  p = {500, 500, 0, 1};
  PtkPointLoc(&p, &loc);
  EXPECT_EQ(loc.kind, PTK_POLY_OFFTRACK);
  EXPECT_EQ(loc.slice, slice);
  PtkSurfInfo_t info;
  PtkGetSurfaceInfo(&p, &loc, &info, 0);
  EXPECT_EQ(info.surface, 2u);
  EXPECT_EQ(info.altitude, 0.0f);
  EXPECT_EQ(info.normal.vz, 1.0f);
  EXPECT_EQ(PtkGetSurfType(&loc), 0u);
  EXPECT_EQ(PtkNormalDist(&p, &loc), 0.0f);
}

TEST(TrackQuery, QueriesOnALocationOfAnotherKindReadNothingOutsideTheLists) {
  TrackFixture f;
  const u16 a = f.Vert(0, 0), b = f.Vert(10, 0), c = f.Vert(0, 10);
  f.Tri(1, 0, a, b, c);
  f.Quad(1, 5, 0, -2, 10, -2);
  Loaded l(f);
  // A wall location (kind 5, index 0) handed to the height query: the kind-2
  // list it would read is empty.
  PTrackLoc_t wall{2, 5, 0, 0, 0};
  const Vec4_t p = {2, 2, 0, 1};
  EXPECT_EQ(PtkGetAlt(&wall, &p), 0.0f);
  EXPECT_NE(PtkGetWallQuadFromLoc(&wall), nullptr);
  PTrackLoc_t bad{2, 0, 7, 0, 0};  // index past the list
  EXPECT_EQ(PtkGetAlt(&bad, &p), 0.0f);
  EXPECT_EQ(PtkGetSurfType(&bad), 0u);
  Vec3_t n;
  PtkGetNormal(&bad, &n);
  EXPECT_EQ(n.vz, 1.0f);
  PtkSurfInfo_t info;
  PtkGetSurfaceInfo(&p, &bad, &info, 0);
  EXPECT_EQ(info.surface, 2u);
  // Nearest wall: kind 5 found within sqrt(20) ft.
  PTrackLoc_t w{};
  w.kind = PTK_POLY_NONE;
  PtkGetWall(&p, &w);
  EXPECT_EQ(w.kind, 5);
  EXPECT_EQ(w.index, 0);
  EXPECT_EQ(PtkGetAdjHeadQuad(PtkGetWallQuadFromLoc(&w)), nullptr);  // open ends
}

TEST(TrackQuery, SmoothedLookupGivesCentreValuesNearTheCentroidAndEdgeValuesOnAnEdge) {
  TrackFixture f;
  const u16 a = f.Vert(0, 0, 0), b = f.Vert(30, 0, 0), c = f.Vert(0, 30, 0);
  f.SetVertPlane(b, {0.05f, 0.0f, 0.99875f, -1.5f});
  f.SetVertPlane(c, {0.05f, 0.0f, 0.99875f, 0.0f});
  f.Tri(1, 0, a, b, c);
  Loaded l(f);
  const PtkTri_t* t = PtkSliceTri(PtkGetSlice(1), 0, 0);
  f32 alt;
  Vec3_t n;
  const Vec3_t centre = {10.0f, 10.0f, 0};
  _PtkSmoothedSurfaceLookup(&centre, t, &alt, &n);
  f32 zsum = 0;
  for (u16 v : {a, b, c}) {
    const Vec4_t& pl = PTrack_pHdr->vertPlanes[v];
    zsum += -(pl.vx * 10.0f + pl.vy * 10.0f + pl.vw) / pl.vz;
  }
  EXPECT_NEAR(alt, zsum * 0.33333f, 1e-4f);
  // On edge 0-1 the result is the edge interpolation alone.
  const Vec3_t edge = {15.0f, 0.0f, 0};
  _PtkSmoothedSurfaceLookup(&edge, t, &alt, &n);
  const Vec4_t& pb = PTrack_pHdr->vertPlanes[b];
  const f32 za = 0.0f, zb = -(pb.vx * 15.0f + pb.vw) / pb.vz;
  EXPECT_NEAR(alt, za + (zb - za) * 0.5f, 1e-4f);
}

TEST(TrackQuery, BezierGuardsAndNearestPoint) {
  // Zero derivative: the heading of P2 - P1, or 0 when that is zero too.
  const Vec3_t flat[3] = {{0, 0, 0}, {0, 0, 0}, {0, 10, 0}};
  EXPECT_NEAR(BezGetYaw(flat, 0.0f), 0, 16);  // (0, 10): straight ahead along +y
  const Vec3_t east[3] = {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}};
  EXPECT_NEAR(BezGetYaw(east, 0.0f), -MATH_ANGLE_QUARTERTURN, 16);
  const Vec3_t point[3] = {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}};
  EXPECT_EQ(BezGetYaw(point, 0.5f), 0);
  s32 yaw = 1;
  Vec2_t fwd, side;
  BezGetYawAndVectors(point, 0.5f, &yaw, &fwd, &side);
  EXPECT_TRUE(std::isfinite(fwd.vx) && std::isfinite(fwd.vy));
  EXPECT_NEAR(yaw, 0, 16);
  // Nearest point: on the chord near the middle, and beyond the end.
  const Vec3_t seg[3] = {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}};
  Vec4_t p;
  f32 t = -1;
  const Vec3_t mid = {50.0f, 0.01f, 0};
  EXPECT_NEAR(LLBezierNearestPoint(&mid, seg, nullptr, &p, &t), 0.0f, 0.02f);
  EXPECT_NEAR(t, 0.5f, 0.01f);
  const Vec3_t beyond = {150.0f, 0.0f, 0};
  EXPECT_EQ(LLBezierFindNearestPoint(&beyond, seg, nullptr, &p), 1.0f);
  EXPECT_EQ(p.vx, 100.0f);
  EXPECT_EQ(p.vw, 0.0f);
  const Vec3_t left = {30.0f, 5.0f, 0};
  EXPECT_NEAR(LLBezierNearestPoint(&left, seg, nullptr, &p, &t), -5.0f, 0.1f);  // left of travel is negative
}

// Where the derivative vanishes every direction query agrees: the heading of
// P2 - P1, or straight ahead (yaw 0, level) when that vanishes too.
TEST(TrackQuery, ZeroDerivativeGivesEveryDirectionQueryTheSameHeading) {
  struct Case {
    const char* what;
    Vec3_t cv[3];
    f32 t;
    Vec2_t dir;  // unit plan direction expected
    s32 pitch;
  };
  const Case cases[] = {
      {"first two points coincide", {{0, 0, 0}, {0, 0, 0}, {0, 10, 0}}, 0.0f, {0, 1}, 0},
      {"first two coincide, heading east", {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}}, 0.0f, {1, 0}, 0},
      {"climbing", {{0, 0, 0}, {0, 0, 0}, {0, 10, 10}}, 0.0f, {0, 1}, MATH_ANGLE_QUARTERTURN / 2},
      {"last two coincide, at the end", {{0, 0, 0}, {5, 5, 0}, {5, 5, 0}}, 1.0f, {0, 1}, 0},
      {"a point", {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, 0.5f, {0, 1}, 0},
  };
  for (const Case& c : cases) {
    const s32 yaw = MathArcTan2(c.dir.vy, c.dir.vx) - MATH_ANGLE_QUARTERTURN;
    EXPECT_NEAR(BezGetYaw(c.cv, c.t), yaw, 16) << c.what;
    Orient3_t o{1, 1, 1};
    BezGetOrient(c.cv, c.t, &o);
    EXPECT_NEAR(o.vx, c.pitch, 16) << c.what;
    EXPECT_EQ(o.vy, 0) << c.what;
    EXPECT_NEAR(o.vz, yaw, 16) << c.what;
    Vec2_t v{-9, -9};
    BezTangentNormVec2(c.cv, c.t, &v);
    EXPECT_NEAR(v.vx, c.dir.vx, 1e-5f) << c.what;
    EXPECT_NEAR(v.vy, c.dir.vy, 1e-5f) << c.what;
    s32 y2 = 1;
    Vec2_t fwd{}, side{};
    BezGetYawAndVectors(c.cv, c.t, &y2, &fwd, &side);
    EXPECT_NEAR(y2, yaw, 16) << c.what;
    EXPECT_NEAR(fwd.vx, c.dir.vx, 1e-5f) << c.what;
    EXPECT_NEAR(side.vx, c.dir.vy, 1e-5f) << c.what;
  }
}

TEST(TrackQuery, BezTravelOnAZeroLengthSegmentStaysAtItsStart) {
  TrackFixture f;
  const u16 a = f.Vert(-10, 0), b = f.Vert(0, 0), c = f.Vert(-10, 10);
  f.Tri(0, 0, a, b, c);
  f.AddLineAndStart();
  ptrack_t m = f.Load();
  m.segLen[0] = 0.0f;
  m.poly[0] = m.poly[1] = m.poly[2] = 0.0f;
  PtkSetModel(&m);
  const LineLocId_t seg = {{0, 0}, 0, 0.0f};
  EXPECT_EQ(BezTravel(&seg, 5.0f), 0.0f);
  const LineLocId_t other = {{0, 0}, 1, 0.0f};
  EXPECT_NEAR(BezTravel(&other, 5.0f), 0.5f, 0.02f);
  PtkSetModel(nullptr);
}

// ---- slice visibility -------------------------------------------------------------------
namespace vis {
f32 g_depth[3];
bool g_clip[3];
u32 Views() { return 1; }
bool Clip(u32, const Vec4_t box[2], f32* depth) {
  const u32 s = box == PtkGetSliceBox(0) ? 0 : 1;
  *depth = g_depth[s];
  return g_clip[s];
}
}  // namespace vis

TEST(TrackQuery, SliceVisibilityClassesFollowTheDepthBounds) {
  TrackFixture f;
  const u16 a = f.Vert(-10, 0), b = f.Vert(-5, 0, 3.0f), c = f.Vert(-10, 5);
  f.Tri(0, 0, a, b, c);
  const std::vector<u8> blob = f.Blob();
  ASSERT_EQ(PtkLoadFromMemory(blob.data(), u32(blob.size())), 0u);
  // Slice 0's box rose to the plane heights of its triangle; slice 1 keeps -1..1.
  EXPECT_GE(PtkGetSliceBox(0)[1].vz, 3.0f - 1e-4f);
  EXPECT_EQ(PtkGetSliceBox(1)[1].vz, 1.0f);
  // Without a database the three depths stay 0: every surviving box is "far".
  static const PtkVisClipper_t clipper = {vis::Views, vis::Clip};
  PtkSetVisClipper(&clipper);
  vis::g_clip[0] = false;
  vis::g_clip[1] = true;
  vis::g_depth[1] = 0.0f;
  PtkUpdateSliceVisInfo();
  EXPECT_EQ(PtkIsSliceVisible(PtkGetSlice(0)), 2u);  // rejected by a clip plane
  EXPECT_EQ(PtkIsSliceVisible(PtkGetSlice(1)), 0u);  // depth 0 is within 0 .. 0
  vis::g_depth[1] = -0.5f;
  PtkUpdateSliceVisInfo();
  EXPECT_EQ(PtkIsSliceVisible(PtkGetSlice(1)), 2u);  // beyond the far bound
  PtkSetVisClipper(nullptr);
  PtkFreeModel();
}

}  // namespace
