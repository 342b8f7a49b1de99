// Convex-hull collider: hull pairs apart, touching and intersecting, the
// separating-face cache and its recycling, wall and plane queries, and hulls
// of different models keeping their own face planes.
#include <cmath>

#include "collision_fixture.h"

namespace {
class ColliderTest : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    for (PhysObj_t* b : {&a, &b}) {
      std::memset(b, 0, sizeof *b);
      NewPhysObj(b, PHYSOBJ_TYPE_CAR, nullptr);
      InitPhysicsObject_Generic(b, kMass, kLength, 6.25f, 4.38f);
    }
  }
  void TearDown() override {
    for (ColConvexHull_t* h : hulls) ColReleaseConvexHull(h);
    CollisionTest::TearDown();
  }
  ColConvexHull_t* Hull(s32 model) {
    hulls.push_back(ColCarNewCollider(model));
    return hulls.back();
  }
  static void Pose(PhysObj_t* body, f32 x, f32 y, f32 z, f32 headingDeg = 0.0f, f32 rollDeg = 0.0f) {
    const Orient3_t o{0, s32(rollDeg * 46603.38f), s32(headingDeg * 46603.38f)};
    const Vec3_t p{x, y, z};
    PhysSetPositionAndOrientation(body, &p, &o);
    ComputeAuxVariables_Generic(body);
  }
  PhysObj_t a{}, b{};
  std::vector<ColConvexHull_t*> hulls;
};

TEST_F(ColliderTest, ApartTouchingAndIntersectingPairs) {
  ColConvexHull_t* ha = Hull(0);
  ColConvexHull_t* hb = Hull(0);
  struct Case {
    const char* name;
    f32 x, y, heading;
    s32 hit;
  } cases[] = {
      {"side by side with a gap", 7.0f, 0.0f, 0.0f, 0},
      {"sides touching exactly", 6.25f, 0.0f, 0.0f, 0},
      {"sides overlapping", 6.0f, 0.0f, 0.0f, 1},
      {"nose to tail touching", 0.0f, 16.2f, 0.0f, 0},
      {"nose into tail", 0.0f, 15.5f, 0.0f, 1},
      {"crossways apart", 0.0f, 11.5f, 90.0f, 0},
      {"crossways into the nose", 0.0f, 10.5f, 90.0f, 1},
  };
  for (const Case& c : cases) {
    ColInitConvexColliderSys();  // a fresh cache for each case
    Pose(&a, 0.0f, 0.0f, 0.0f);
    Pose(&b, c.x, c.y, 0.0f, c.heading);
    Vec4_t contact{9, 9, 9, 9};
    EXPECT_EQ(ColDetectCollision(ha, hb, &a, &b, &contact), c.hit) << c.name;
    if (c.hit) {
      // The contact lies in the overlap.
      EXPECT_TRUE(_ColPointOnOrWithinHull(ha, col::ToBody(&a, contact))) << c.name;
      EXPECT_TRUE(_ColPointOnOrWithinHull(hb, col::ToBody(&b, contact))) << c.name;
    } else {
      EXPECT_EQ(contact.vx, 0.0f) << c.name;
    }
  }
}

TEST_F(ColliderTest, ASeparatedPairIsAnsweredFromItsCachedFace) {
  ColConvexHull_t* ha = Hull(0);
  ColConvexHull_t* hb = Hull(0);
  Pose(&a, 0.0f, 0.0f, 0.0f);
  Pose(&b, 7.0f, 0.0f, 0.0f);
  Vec4_t contact;
  EXPECT_EQ(ColDetectCollision(ha, hb, &a, &b, &contact), 0);
  const ColCachedPairInfo_t* node = _ColHashFindPair(ha, hb);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->pSeparating, ha);
  EXPECT_EQ(node->iFace, 0);  // a's right side
  // The full search writes the work vertices; the cached test does not.
  for (Vec4_t& v : _Col_TempVertsForHull2) v = {1234.0f, 0.0f, 0.0f, 0.0f};
  for (int tick = 0; tick < 5; ++tick) {
    Pose(&b, 7.0f + 0.1f * f32(tick), 0.5f, 0.0f);
    EXPECT_EQ(ColDetectCollision(ha, hb, &a, &b, &contact), 0);
    EXPECT_EQ(ColDetectCollision(hb, ha, &b, &a, &contact), 0);  // either order finds the node
  }
  EXPECT_EQ(_Col_TempVertsForHull2[0].vx, 1234.0f);
  // Once the face no longer separates, the full search runs and finds the hit.
  Pose(&b, 6.0f, 0.0f, 0.0f);
  EXPECT_EQ(ColDetectCollision(ha, hb, &a, &b, &contact), 1);
}

TEST_F(ColliderTest, ARecycledCacheNodeMeansAFullSearchThatStoresTheFaceAgain) {
  ColConvexHull_t* ha = Hull(0);
  ColConvexHull_t* hb = Hull(0);
  Pose(&a, 0.0f, 0.0f, 0.0f);
  Pose(&b, 7.0f, 0.0f, 0.0f);
  Vec4_t contact;
  ColDetectCollision(ha, hb, &a, &b, &contact);
  ASSERT_NE(_ColHashFindPair(ha, hb), nullptr);
  // Newer separated pairs take nodes until ours is recycled: that happens
  // only when the cursor takes the head of our pair's bucket. How many pairs
  // come first depends on where the hulls were allocated.
  const s32 ours = _ColHashBucket(ha, hb);
  std::vector<ColConvexHull_t*> others;
  int newer = 0;
  s32 lastTaken = -1;
  while (_ColHashFindPair(ha, hb) && newer < 200) {
    others.push_back(Hull(1));
    const s32 cursor = _Col_iNextHashSlotToFreeFrom;
    ColDetectCollision(ha, others.back(), &a, &b, &contact);
    lastTaken = (_Col_iNextHashSlotToFreeFrom + COL_HASH_BUCKETS - 1) % COL_HASH_BUCKETS;
    EXPECT_NE(_Col_iNextHashSlotToFreeFrom, cursor);  // every new pair takes a node
    ++newer;
    // Every node always sits in exactly one bucket.
    int nodes = 0;
    for (ColCachedPairInfo_t* head : _Col_CachedPairHashTable)
      for (ColCachedPairInfo_t* n = head; n; n = n->pNext) ++nodes;
    ASSERT_EQ(nodes, COL_HASH_NODES);
  }
  ASSERT_LT(newer, 200);
  EXPECT_EQ(lastTaken, ours);
  ASSERT_EQ(_ColHashFindPair(ha, hb), nullptr);
  for (Vec4_t& v : _Col_TempVertsForHull2) v = {1234.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(ColDetectCollision(ha, hb, &a, &b, &contact), 0);
  EXPECT_NE(_Col_TempVertsForHull2[0].vx, 1234.0f);
  ASSERT_NE(_ColHashFindPair(ha, hb), nullptr);
  EXPECT_EQ(_ColHashFindPair(ha, hb)->iFace, 0);
}

TEST_F(ColliderTest, TwoModelsSideBySideEachUseTheirOwnPlanes) {
  ColConvexHull_t* stock = Hull(0);     // half-width 3.125
  ColConvexHull_t* modified = Hull(8);  // half-width 4.1
  EXPECT_FLOAT_EQ(stock->pFaces[0].d, -3.125f);
  EXPECT_FLOAT_EQ(modified->pFaces[0].d, -4.1f);
  EXPECT_FLOAT_EQ(stock->pFaces[0].a, 1.0f);
  Pose(&a, 0.0f, 0.0f, 0.0f);
  Pose(&b, 7.5f, 0.0f, 0.0f);  // a 0.275 ft gap
  Vec4_t contact;
  EXPECT_EQ(ColDetectCollision(stock, modified, &a, &b, &contact), 0);
  Pose(&b, 7.0f, 0.0f, 0.0f);
  EXPECT_EQ(ColDetectCollision(stock, modified, &a, &b, &contact), 1);
  EXPECT_NEAR(contact.vx, 3.0f, 0.2f);
  // Every model's faces point outward: the origin side of each plane is inside.
  for (s32 model = 0; model < 17; ++model) {
    ColConvexHull_t* h = Hull(model);
    const Vec4_t mid{0.0f, 0.0f, 2.0f, 0.0f};
    EXPECT_TRUE(_ColPointOnOrWithinHull(h, mid)) << model;
    for (s32 i = 0; i < h->numVerts; ++i) EXPECT_TRUE(_ColPointOnOrWithinHull(h, h->pVerts[i])) << model << " " << i;
  }
}

TEST_F(ColliderTest, BoxHullReshapesWithItsFaceOffsets) {
  ColConvexHull_t* box = ColReuseTheTempBBoxHull(2.0f, 4.0f, 1.0f);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->numVerts, 8);
  EXPECT_EQ(box->pVerts[5].vx, 1.0f);
  EXPECT_EQ(box->pVerts[5].vy, 2.0f);
  EXPECT_EQ(box->pVerts[5].vz, 0.5f);
  const f32 d[6] = {-1.0f, -1.0f, -2.0f, -2.0f, -0.5f, -0.5f};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(box->pFaces[f].d, d[f]) << f;
  EXPECT_TRUE(_ColPointOnOrWithinHull(box, {0.9f, 1.9f, 0.4f, 0.0f}));
  EXPECT_FALSE(_ColPointOnOrWithinHull(box, {0.0f, 2.1f, 0.0f, 0.0f}));
}

TEST_F(ColliderTest, PlaneQueries) {
  ColConvexHull_t* h = Hull(0);
  Pose(&a, 0.0f, 0.0f, 0.0f);
  struct Case {
    const char* name;
    Vec4_t plane;
    s32 hit;
    f32 depth;
  } cases[] = {
      {"plane below every vertex", {0.0f, 0.0f, 1.0f, 5.0f}, 0, 0.0f},
      {"plane through the bottom", {0.0f, 0.0f, 1.0f, -0.6f}, 0, 0.0f},
      {"bottom 0.4 ft under", {0.0f, 0.0f, 1.0f, -1.0f}, 1, 0.4f},
  };
  for (const Case& c : cases) {
    f32 depth = -1.0f;
    Vec4_t contact{};
    EXPECT_EQ(ColDetectPlaneCollision(h, &a, &c.plane, &depth, &contact), c.hit) << c.name;
    EXPECT_NEAR(depth, c.depth, 1e-5f) << c.name;
    if (c.hit) {
      EXPECT_NEAR(contact.vz, 0.6f + 0.4f * 0.5f, 0.25f) << c.name;
      EXPECT_NEAR(contact.vx, 0.0f, 1e-4f) << c.name;
    }
  }
}

TEST_F(ColliderTest, AWallCrossedByOneHullEdgeOnlyGivesThatCrossing) {
  // A wall quad facing -x at x = 0.9, its base span y in (1, 2), standing
  // from z = 1 to 10: clear of the hull but for one edge of the box.
  static ptrack_t model;
  model = ptrack_t{};
  model.wallVerts = {{0.9f, 1.0f, 10.0f}, {0.9f, 2.0f, 10.0f}, {0.9f, 1.0f, 1.0f}, {0.9f, 2.0f, 1.0f}};
  model.numWallVerts = 4;
  PtkQuad_t q{};
  q.v[0] = 0;
  q.v[1] = 1;
  q.v[2] = 2;
  q.v[3] = 3;
  q.plane[0] = -1.0f;
  q.plane[3] = 0.9f;
  q.surface = 8;
  q.headQuad = q.headSlice = q.tailQuad = q.tailSlice = -1;
  model.quads[1].push_back(q);
  PtkSetModel(&model);
  PtkQuad_t* quad = &model.quads[1][0];
  // The unit box turned 45 degrees about x: its x edges run through
  // (y, z) = (0, +-1.414) and (+-1.414, 0); only one lies in the span.
  ColConvexHull_t* box = ColReuseTheTempBBoxHull(2.0f, 2.0f, 2.0f);
  Mat_t& m = a.mOrientation;
  const f32 c = std::sqrt(0.5f);
  const Vec3_t x{1, 0, 0}, y{0, c, c}, z{0, -c, c}, o{0, 0, 0};
  PhysSetOrientationAndPosFromVectors(&a, &x, &y, &z, &o);
  (void)m;
  Vec4_t contact{};
  ASSERT_EQ(ColDetectWallCollision(box, &a, &quad, 1, &contact), 1);
  EXPECT_NEAR(contact.vx, 0.9f, 1e-5f);
  EXPECT_NEAR(contact.vy, std::sqrt(2.0f), 1e-4f);
  EXPECT_NEAR(contact.vz, 0.0f, 1e-4f);
  // The response: the wall normal, the approach and the depth behind it.
  a.vMomentum = {kMass * 0.5f, 0.0f, 0.0f, 0.0f};
  ComputeAuxVariables_Generic(&a);
  Vec4_t nv, n;
  f32 depth;
  ColCalcWallCollisionResponseInfo(box, &a, &quad, 1, &contact, &nv, &n, &depth);
  EXPECT_EQ(n.vx, -1.0f);
  EXPECT_FLOAT_EQ(nv.vx, -0.5f);
  EXPECT_NEAR(depth, 0.1f, 1e-5f);
  // A hull wholly in front of the wall does not touch it.
  const Vec3_t away{-2.0f, 0.0f, 0.0f};
  PhysSetPositionVector(&a, &away);
  EXPECT_EQ(ColDetectWallCollision(box, &a, &quad, 1, &contact), 0);
  PtkSetModel(nullptr);
}

TEST_F(ColliderTest, EntryFacesFollowTheRelativeVelocity) {
  ColConvexHull_t* ha = Hull(0);
  ColConvexHull_t* hb = Hull(0);
  Pose(&a, 0.0f, 0.0f, 0.0f);
  Pose(&b, 0.0f, -15.8f, 0.0f);  // b's nose into a's tail
  b.vMomentum = {0.0f, kMass * 0.5f, 0.0f, 0.0f};
  ComputeAuxVariables_Generic(&b);
  Vec4_t contact;
  ASSERT_EQ(ColDetectCollision(ha, hb, &a, &b, &contact), 1);
  Vec4_t u, ea, eb;
  s32 fa, fb;
  ColCalcResponseInfo(ha, hb, &a, &b, &contact, &u, &ea, &fa, &eb, &fb);
  EXPECT_FLOAT_EQ(u.vy, 0.5f);
  EXPECT_EQ(fa, 3);  // a's rear
  EXPECT_EQ(fb, 2);  // b's front
  EXPECT_NEAR(ea.vy, -8.1f, 1e-4f);
  EXPECT_NEAR(eb.vy, 8.1f, 1e-4f);
}
}  // namespace
