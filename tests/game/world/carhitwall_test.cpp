// Wall collision on the sample track: scripted cars driven into each wall
// kind at shallow and steep angles and race speeds, a long scrape along the
// outer wall, and the gathering and splitting of wall quads.
#include <cmath>

#include "collision_fixture.h"
#include "ptrack_fixture.h"

namespace {
class WallTest : public CollisionTest {
 protected:
  // A wall quad of the kind, on the slice's list, with its base midpoint,
  // its direction along the base and its normal (track side).
  struct Wall {
    const PtkQuad_t* quad;
    Vec4_t mid, along, normal;
  };
  // The wall of the kind at a fraction of the way through the slices that
  // carry one (a half is the middle of a pit wall).
  static Wall FindWall(s32 kind, f32 fraction) {
    Wall w{};
    const ptrack_t& m = *PTrack_pHdr;
    std::vector<u32> slices;
    for (u32 k = 0; k < m.numSlices; ++k)
      if (PtkGetSlice(k)->numQuads[kind - 4]) slices.push_back(k);
    if (slices.empty()) return w;
    w.quad = PtkSliceQuad(PtkGetSlice(slices[size_t(f32(slices.size()) * fraction)]), kind, 0);
    if (!w.quad) return w;
    Vec4_t b0, b1;
    _ColQuadBase(w.quad, &b0, &b1);
    w.mid = col::Scale(col::Add(b0, b1), 0.5f);
    w.along = col::Normalise(col::V(b1.vx - b0.vx, b1.vy - b0.vy, 0.0f));
    w.normal = col::V(w.quad->plane[0], w.quad->plane[1], 0.0f);
    return w;
  }
  static f32 HeadingOf(const Vec4_t& d) { return std::atan2(-d.vx, d.vy) * 57.29578f; }
  // The point's distance in front of the quad of the wall run (from the
  // given quad along its head and tail links) whose base span holds it;
  // false past the ends of the run.
  static bool Side(const PtkQuad_t* start, const Vec4_t& p, f32* side) {
    bool found = false;
    for (int dir = 0; dir < 2; ++dir) {
      const PtkQuad_t* q = start;
      for (int k = 0; q && k < 400; ++k) {
        Vec4_t b0, b1;
        _ColQuadBase(q, &b0, &b1);
        const f32 ex = b1.vx - b0.vx, ey = b1.vy - b0.vy;
        if ((p.vx - b0.vx) * ex + (p.vy - b0.vy) * ey >= 0.0f && (p.vx - b1.vx) * ex + (p.vy - b1.vy) * ey <= 0.0f) {
          const f32 d = q->plane[0] * p.vx + q->plane[1] * p.vy + q->plane[3];
          if (!found || std::fabs(d) < std::fabs(*side)) *side = d;
          found = true;
        }
        q = dir == 0 ? PtkGetAdjHeadQuad(q) : PtkGetAdjTailQuad(q);
      }
    }
    return found;
  }
  // Deepest hull vertex behind the wall run (0 when clear).
  static f32 RunDepth(const PtkQuad_t* start) {
    const ColConvexHull_t* h = cars[0].pCollider;
    f32 depth = 0.0f;
    for (s32 i = 0; i < h->numVerts; ++i) {
      f32 side;
      if (Side(start, col::ToWorld(cars[0].pPhysObj, h->pVerts[i]), &side) && -side > depth) depth = -side;
    }
    return depth;
  }
};

TEST_F(WallTest, ScriptedCarsHitEveryWallKindAndNeverTunnel) {
  LoadTrack(1);  // the speedway has pit walls
  struct Case {
    s32 kind;
    f32 angleDeg, speed;
  };
  std::vector<Case> cases;
  for (s32 kind : {4, 5, 6})
    for (f32 angle : {15.0f, 45.0f})
      for (f32 speed : {100.0f, 150.0f, 200.0f}) cases.push_back({kind, angle, speed});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " at " << c.angleDeg << " deg, " << c.speed << " ft/s");
    MakeCars(1);
    const Wall w = FindWall(c.kind, 0.5f);
    ASSERT_NE(w.quad, nullptr);
    const f32 a = c.angleDeg / 57.29578f;
    const Vec4_t dir = col::Sub(col::Scale(w.along, std::cos(a)), col::Scale(w.normal, std::sin(a)));
    // Start 20 ft out, half a second before reaching the wall.
    const f32 back = 20.0f / std::sin(a);
    const Vec4_t start = col::Sub(w.mid, col::Scale(dir, back));
    Place(0, start.vx, start.vy, w.mid.vz + 1.0f, HeadingOf(dir), dir.vx * c.speed, dir.vy * c.speed);
    FollowTrack(0);
    capture.Clear();
    int contactTicks = 0, firstContact = -1;
    f32 worst = 0.0f, sideLater = 1e9f;
    for (int t = 0; t < 150; ++t) {
      Tick();
      const u16 touching = cars[0].pPhysObj->uContactFlags & 1;
      f32 now = 0.0f;
      const bool held = Side(w.quad, cars[0].pPhysObj->vPosition, &now);
      if (touching && firstContact < 0 && held) firstContact = t;
      if (firstContact >= 0 && held) sideLater = std::min(sideLater, now);
      contactTicks += touching;
      // The centre never gets behind the wall it was driven at.
      f32 side;
      if (Side(w.quad, cars[0].pPhysObj->vPosition, &side)) {
        ASSERT_GT(side, 0.0f) << "tick " << t;
      }
      worst = std::max(worst, RunDepth(w.quad));
    }
    // A few ticks of contact, then the car leaves the wall.
    EXPECT_GT(contactTicks, 0);
    EXPECT_LT(contactTicks, 20);
    EXPECT_GT(capture.Count(COL_WALL), 0);
    // Rebounded or sliding: the centre stays most of a half-width off the wall.
    EXPECT_GE(sideLater, 2.5f);
    EXPECT_LT(worst, 1.0f);
    EXPECT_LT(RunDepth(w.quad), 0.05f);
    for (const Vec4_t* v = &cars[0].pPhysObj->vMomentum; v; v = nullptr)
      EXPECT_TRUE(std::isfinite(v->vx) && std::isfinite(v->vy) && std::isfinite(v->vz));
    CarFree(CAR_MAX);
  }
}

TEST_F(WallTest, ScrapingTheOuterWallFor600TicksKeepsContact) {
  LoadTrack(1);  // the long oval's outer wall
  MakeCars(1);
  const Wall w = FindWall(5, 0.1f);  // the outer wall
  ASSERT_NE(w.quad, nullptr);
  const Vec4_t start = col::Add(w.mid, col::Scale(w.normal, 3.3f));
  Place(0, start.vx, start.vy, w.mid.vz + 1.0f, HeadingOf(w.along));
  FollowTrack(0);
  cars[0].ai.fTargetSpeed = 150.0f;
  RMOSetCarTrackSpeed(0, 150.0f);
  int contactTicks = 0, gapTicks = 0, longestGap = 0;
  Vec4_t heading = w.along;
  for (int t = 0; t < 600; ++t) {
    // The scripted driver: along the wall at 150 ft/s, pressing into it.
    const PtkQuad_t* q = PtkGetWallQuadFromLoc(&cars[0].pTrackLoc->wall);
    ASSERT_NE(q, nullptr) << "tick " << t;
    Vec4_t b0, b1;
    _ColQuadBase(q, &b0, &b1);
    Vec4_t along = col::Normalise(col::V(b1.vx - b0.vx, b1.vy - b0.vy, 0.0f));
    if (col::Dot(along, heading) < 0.0f) along = col::Scale(along, -1.0f);
    heading = along;
    const Vec4_t n = col::V(q->plane[0], q->plane[1], 0.0f);
    // Leaning 5 ft/s into the wall, more when a bend has left a gap.
    const f32 gap = PtkNormalDist(&cars[0].pPhysObj->vPosition, &cars[0].pTrackLoc->wall) - 3.125f;
    const f32 lean = 5.0f + (gap > 0.0f ? gap * 30.0f : 0.0f);
    const Vec4_t v = col::Add(col::Scale(along, 150.0f), col::Scale(n, -lean));
    const Vec4_t p = cars[0].pPhysObj->vPosition;
    Place(0, p.vx, p.vy, p.vz, HeadingOf(along), v.vx, v.vy);
    Tick();
    contactTicks += cars[0].pPhysObj->uContactFlags & 1;
    gapTicks = (cars[0].pPhysObj->uContactFlags & 1) ? 0 : gapTicks + 1;
    if (t > 10) longestGap = std::max(longestGap, gapTicks);
    // The car never gets behind the wall.
    const PtkQuad_t* now = PtkGetWallQuadFromLoc(&cars[0].pTrackLoc->wall);
    ASSERT_NE(now, nullptr);
    ASSERT_GT(PtkNormalDist(&cars[0].pPhysObj->vPosition, &cars[0].pTrackLoc->wall), 2.0f) << "tick " << t;
  }
  // Contact holds all the way round; a bend can cost a tick or two.
  EXPECT_GE(contactTicks, 560);
  EXPECT_LE(longestGap, 3);
  EXPECT_EQ(capture.Count(COL_WALL), contactTicks);
}

TEST_F(WallTest, FarFromTheWallNothingIsGathered) {
  LoadTrack();
  MakeCars(1);
  const Wall w = FindWall(5, 0.2f);
  // 10 ft from the wall plane against a 9.72 ft reach.
  const Vec4_t at = col::Add(w.mid, col::Scale(w.normal, 10.0f));
  Place(0, at.vx, at.vy, w.mid.vz + 1.0f, HeadingOf(w.along));
  FollowTrack(0);
  cars[0].pPhysObj->uContactFlags = 1;
  AbsentClearJournal();
  ColCarWallCollide(&cars[0]);
  EXPECT_EQ(cars[0].pPhysObj->uContactFlags & 1, 0);
  PtkQuad_t* list[COL_WALL_LIST];
  s32 first, last;
  const Vec4_t near = col::Add(w.mid, col::Scale(w.normal, 3.0f));
  Place(0, near.vx, near.vy, w.mid.vz + 1.0f, HeadingOf(w.along));
  FollowTrack(0);
  _ColCarSearchForWalls(&cars[0], &cars[0].pTrackLoc->wall, list, &first, &last);
  ASSERT_GE(last, first);
  EXPECT_LE(first, 20);
  EXPECT_GE(last, 20);
  // Every quad gathered lies within the reach and they run head to tail.
  for (s32 i = first; i <= last; ++i) EXPECT_LT(_ColCarGetWallDistSqr(cars[0].pPhysObj->vPosition, list[i]), 9.72f * 9.72f);
  for (s32 i = first; i < last; ++i) EXPECT_EQ(PtkGetAdjHeadQuad(list[i]), list[i + 1]);
}

// Hand-made walls: a straight run, a bend away from the track and a bend
// towards it.
class WallListTest : public CollisionTest {};

TEST_F(WallListTest, AggregatesBreakOnlyWhereTheWallTurnsTowardsTheCar) {
  TrackFixture f;
  // Walls facing -y (the track lies at y < 0), bases left to right.
  f.Quad(0, 5, -20.0f, 0.0f, -10.0f, 0.0f);  // 0 straight
  f.Quad(0, 5, -10.0f, 0.0f, 0.0f, 0.0f);    // 1 straight
  f.Quad(0, 5, 0.0f, 0.0f, 10.0f, 2.0f);     // 2 bends away (convex)
  f.Quad(0, 5, 10.0f, 2.0f, 20.0f, 0.0f);    // 3 bends back towards the track
  f.Quad(0, 5, 20.0f, 0.0f, 30.0f, -0.08f);  // 4 towards it by less than an inch
  f.Quad(0, 5, 30.0f, 0.0f, 40.0f, -0.087f); // 5 towards it by more than an inch
  static ptrack_t m;
  m = f.Load();
  PtkSetModel(&m);
  PtkQuad_t* q[6];
  for (u32 i = 0; i < 6; ++i) q[i] = PtkSliceQuad(PtkGetSlice(0), 5, i);
  struct Case {
    const char* name;
    u32 candidate;
    std::vector<u32> aggregate;
    u8 joins;
  } cases[] = {
      {"straight on", 1, {0}, 1},
      {"bending away", 2, {0, 1}, 1},
      {"bending back towards the car", 3, {0, 1, 2}, 0},
      {"towards, against the last only", 3, {2}, 0},
      {"towards by 0.08 ft: within the inch", 4, {0, 1}, 1},
      {"towards by 0.087 ft: past the inch", 5, {0, 1}, 0},
  };
  for (const Case& c : cases) {
    std::vector<PtkQuad_t*> agg;
    for (u32 i : c.aggregate) agg.push_back(q[i]);
    EXPECT_EQ(_ColCarCanExtendAggregate(q[c.candidate], agg.data(), s32(agg.size())), c.joins) << c.name;
  }
  // A car astride the concave corner touches both stretches: two impulses,
  // two wall events (the AI, which is told of each, is built now).
  MakeCars(1);
  Place(0, 10.0f, -1.0f, 0.5f, -90.0f, 0.0f, 30.0f);
  AbsentClearJournal();
  _ColCarCheckWallList(&cars[0], 4, q);
  EXPECT_EQ(capture.Count(COL_WALL), 2);
  EXPECT_EQ(cars[0].pPhysObj->uContactFlags & 1, 1);
  PtkSetModel(nullptr);
}
}  // namespace
