// Convex-hull collider: hulls attached to rigid bodies, hull against hull
// with a cache of separating faces, hull against wall quads and against a
// plane.
//
// [SECTION] Hull tables
// [SECTION] Hulls
// [SECTION] Separating-face cache
// [SECTION] Hull against hull
// [SECTION] Hull against walls and planes
#include <cstdint>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "game/world/collision_local.h"
#include "game/world/ptrack.h"

using namespace col;

// Finds where convex hulls touch one another, wall quads or a plane, and works out the contact
// point, velocities, entry faces and depth that a collision response needs. A hull borrows its
// vertex and edge tables but owns its face planes, which are kept in its body frame with normals
// pointing outward. The hull pair test first retries a remembered separating face, then searches
// the faces of both hulls, and gathers intersection points when neither search succeeds. The tests
// share two global vertex buffers through pWorkVerts, so a hull's transformed vertices last until
// the next test and two tests cannot run at the same time. ColInitConvexColliderSys has to run
// before the shared box hull and the face cache can be used.
Vec4_t _Col_TempVertsForHull1[COL_WORK_VERTS];
Vec4_t _Col_TempVertsForHull2[COL_WORK_VERTS];
// Chain heads of the cache. The nodes come from the fixed pool below and stay linked in some chain
// while the system runs, so there is no separate free list.
ColCachedPairInfo_t* _Col_CachedPairHashTable[COL_HASH_BUCKETS];
ColCachedPairInfo_t _Col_CachedPairPool[COL_HASH_NODES];
// Round-robin cursor: the bucket where HashAllocNode starts looking for a node to recycle.
s32 _Col_iNextHashSlotToFreeFrom;
u8 _Col_bInitialized;
// One box hull shared by all box tests and owned here. It is null before init, after shutdown, or
// if its allocation failed.
ColConvexHull_t* _Col_pBBoxHull;

// ---- [SECTION] Hull tables -----------------------------------------------------------------
namespace {
// Every car hull has the same shape: half-width W, half-length L, rear-deck
// height R, hood height H, roof height T, roof rear and front A and F.
struct CarHullShape_t {
  f32 W, L, R, H, T, A, F;
};
// x runs to the right, y forward and z up. Vertices 0 to 3 are the underside at 0.6, going right
// rear, right front, left front, left rear; 4 to 7 are the same corners at deck or hood height; 8
// to 11 are the roof. The edge and face tables index this order, so it cannot change alone.
#define COL_CAR_HULL(W, L, R, H, T, A, F)                                                                   \
  {                                                                                                      \
    {W, -L, 0.6f, 0.0f}, {W, L, 0.6f, 0.0f}, {-W, L, 0.6f, 0.0f}, {-W, -L, 0.6f, 0.0f}, {W, -L, R, 0.0f}, \
        {W, L, H, 0.0f}, {-W, L, H, 0.0f}, {-W, -L, R, 0.0f}, {W, A, T, 0.0f}, {W, F, T, 0.0f},           \
        {-W, F, T, 0.0f}, { -W, A, T, 0.0f }                                                             \
  }
// Worked through: 6.25 wide, 16.2 long, underside at 0.6, rear deck at 3.0, hood at 2.2, and a
// roof at 4.38 running from y = -3.4 to y = 0.1.
const Vec4_t _ColVehicle_aHullVerts_StockCar[12] = COL_CAR_HULL(3.125f, 8.1f, 3.0f, 2.2f, 4.38f, -3.4f, 0.1f);
const Vec4_t _ColVehicle_aHullVerts_StockTruck[12] =
    COL_CAR_HULL(3.185f, 8.75f, 3.045f, 2.565f, 4.93f, -0.5f, 1.8f);
const Vec4_t _ColVehicle_aHullVerts_Modified[12] = COL_CAR_HULL(4.1f, 8.0f, 3.095f, 1.495f, 3.99f, -5.0f, -1.0f);
const Vec4_t _ColVehicle_aHullVerts_ProdTorvikGT[12] =
    COL_CAR_HULL(3.25f, 7.75f, 2.725f, 1.825f, 3.65f, -0.5f, 1.0f);
const Vec4_t _ColVehicle_aHullVerts_ProdBrannockAdder[12] =
    COL_CAR_HULL(3.2f, 6.25f, 3.025f, 1.825f, 4.05f, -3.0f, -1.0f);
const Vec4_t _ColVehicle_aHullVerts_ProdBrannockSpark[12] =
    COL_CAR_HULL(2.85f, 7.4f, 3.35f, 2.35f, 4.7f, -2.5f, 0.2f);
const Vec4_t _ColVehicle_aHullVerts_ProdKestrelSabreS6[12] =
    COL_CAR_HULL(2.975f, 7.0f, 3.2f, 2.0f, 4.0f, -2.9f, -0.6f);
const Vec4_t _ColVehicle_aHullVerts_ProdBrannockHauler[12] =
    COL_CAR_HULL(3.05f, 8.0f, 3.025f, 3.025f, 5.05f, -6.5f, 1.0f);
const Vec4_t _ColVehicle_aHullVerts_ProdTorvikRapierGT[12] =
    COL_CAR_HULL(3.0f, 7.5f, 3.265f, 2.565f, 4.53f, -2.5f, 0.0f);
const Vec4_t _ColVehicle_aHullVerts_ProdSolmaraPrototype[12] =
    COL_CAR_HULL(3.25f, 7.5f, 2.9f, 1.7f, 3.8f, 0.0f, 1.0f);
const Vec4_t _ColVehicle_aHullVerts_ProdTorvikRidgeback[12] =
    COL_CAR_HULL(3.2f, 8.65f, 4.25f, 3.55f, 5.9f, -1.0f, 1.8f);
#undef COL_CAR_HULL

// The vertex table of each car model 0..18; null for models without one.
const Vec4_t* const kCarHullByModel[19] = {
    _ColVehicle_aHullVerts_StockCar,           _ColVehicle_aHullVerts_StockCar,
    _ColVehicle_aHullVerts_StockCar,           _ColVehicle_aHullVerts_StockCar,
    _ColVehicle_aHullVerts_StockTruck,         _ColVehicle_aHullVerts_StockTruck,
    _ColVehicle_aHullVerts_StockTruck,         _ColVehicle_aHullVerts_StockTruck,
    _ColVehicle_aHullVerts_Modified,           _ColVehicle_aHullVerts_ProdTorvikGT,
    _ColVehicle_aHullVerts_ProdBrannockAdder,  _ColVehicle_aHullVerts_ProdBrannockSpark,
    _ColVehicle_aHullVerts_ProdKestrelSabreS6, _ColVehicle_aHullVerts_ProdBrannockHauler,
    _ColVehicle_aHullVerts_ProdTorvikRapierGT, _ColVehicle_aHullVerts_ProdSolmaraPrototype,
    _ColVehicle_aHullVerts_ProdTorvikRidgeback, nullptr,
    _ColVehicle_aHullVerts_StockCar,
};

// The three counts describe one closed solid, 12 - 18 + 8 = 2, and must match the tables below.
constexpr s32 _ColVehicle_uHullNumVerts = 12;
constexpr s32 _ColVehicle_uHullNumEdges = 18;
constexpr s32 _ColVehicle_uHullNumFaces = 8;
// An edge shared by two faces is listed once. Contact points come from edges crossing faces, so a
// missing edge would lose its crossings.
const ColEdge_t _ColVehicle_aHullEdges[18] = {{0, 1},  {1, 2}, {2, 3},  {3, 0},  {1, 5},  {2, 6},
                                              {3, 7},  {0, 4}, {5, 9},  {6, 10}, {4, 8},  {7, 11},
                                              {5, 6},  {9, 10}, {8, 11}, {4, 7},  {8, 9},  {10, 11}};
// Corners run clockwise as seen from outside. ColNewConvexHull takes the normal from the first
// three, so a reversed list would turn the plane inward and break the inside and separation tests.
const s32 _ColVehicle_aiFace1[] = {0, 4, 8, 9, 5, 1};    // right side
const s32 _ColVehicle_aiFace2[] = {2, 6, 10, 11, 7, 3};  // left side
const s32 _ColVehicle_aiFace3[] = {1, 5, 6, 2};          // front
const s32 _ColVehicle_aiFace4[] = {3, 7, 4, 0};          // rear
const s32 _ColVehicle_aiFace5[] = {5, 9, 10, 6};         // hood and windscreen
const s32 _ColVehicle_aiFace6[] = {7, 11, 8, 4};         // rear window and deck
const s32 _ColVehicle_aiFace7[] = {11, 10, 9, 8};        // roof
const s32 _ColVehicle_aiFace8[] = {0, 1, 2, 3};          // bottom
// Templates: each hull copies them and computes its own planes.
const ColFace_t _ColVehicle_aFaceInfo[8] = {
    {0, 0, 0, 0, 6, _ColVehicle_aiFace1}, {0, 0, 0, 0, 6, _ColVehicle_aiFace2}, {0, 0, 0, 0, 4, _ColVehicle_aiFace3},
    {0, 0, 0, 0, 4, _ColVehicle_aiFace4}, {0, 0, 0, 0, 4, _ColVehicle_aiFace5}, {0, 0, 0, 0, 4, _ColVehicle_aiFace6},
    {0, 0, 0, 0, 4, _ColVehicle_aiFace7}, {0, 0, 0, 0, 4, _ColVehicle_aiFace8},
};

// A cube from -1 to 1, so multiplying by half the wanted size gives the corners of a box centred
// on the origin.
const Vec4_t _Col_BoxHullVerts[8] = {{1, -1, -1, 0}, {1, 1, -1, 0},  {-1, 1, -1, 0}, {-1, -1, -1, 0},
                                     {1, -1, 1, 0},  {1, 1, 1, 0},   {-1, 1, 1, 0},  {-1, -1, 1, 0}};
// The shared box's vertices, reshaped before each part test.
Vec4_t _Col_BoxHullVertsWork[8];
const ColEdge_t _Col_BoxHullEdges[12] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                         {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
const s32 _Col_BoxFacePX[] = {1, 0, 4, 5};
const s32 _Col_BoxFaceNX[] = {2, 6, 7, 3};
const s32 _Col_BoxFaceNY[] = {3, 7, 4, 0};
const s32 _Col_BoxFacePY[] = {1, 5, 6, 2};
const s32 _Col_BoxFacePZ[] = {7, 6, 5, 4};
const s32 _Col_BoxFaceNZ[] = {0, 1, 2, 3};
// The order +x, -x, -y, +y, +z, -z matters: ColReuseTheTempBBoxHull sets the plane offsets by
// index, in pairs of width, length and height.
const ColFace_t _Col_BoxFaceInfo[6] = {{0, 0, 0, 0, 4, _Col_BoxFacePX}, {0, 0, 0, 0, 4, _Col_BoxFaceNX},
                                       {0, 0, 0, 0, 4, _Col_BoxFaceNY}, {0, 0, 0, 0, 4, _Col_BoxFacePY},
                                       {0, 0, 0, 0, 4, _Col_BoxFacePZ}, {0, 0, 0, 0, 4, _Col_BoxFaceNZ}};

// Positive outside the face, negative behind it. It is a true distance because the normals are
// made unit length, and p must be in the hull's own frame.
f32 FaceDist(const ColFace_t& f, const Vec4_t& p) { return f.a * p.vx + f.b * p.vy + f.c * p.vz + f.d; }
Vec4_t FaceNormal(const ColFace_t& f) { return {f.a, f.b, f.c, 0.0f}; }

// A fixed-size point list: points past its room are dropped (a query can
// find more hits than it keeps; the mean of the kept ones is the answer).
struct PointList {
  Vec4_t sum{0.0f, 0.0f, 0.0f, 0.0f};
  s32 count = 0;
  void Add(const Vec4_t& p) {
    if (count >= COL_MAX_POINTS) return;
    // Qualified because the member Add would otherwise hide the vector function of the same name.
    sum = col::Add(sum, p);
    ++count;
  }
  // Divides by the count, so callers check for an empty list first.
  Vec4_t Mean() const { return Scale(sum, 1.0f / f32(count)); }
};
}  // namespace

// ---- [SECTION] Hulls --------------------------------------------------------------------------
ColConvexHull_t* ColNewConvexHull(s32 numVerts, s32 numEdges, s32 numFaces, const Vec4_t* verts,
                                  const ColEdge_t* edges, const ColFace_t* faces) {
  // The vertex limit is the size of the work buffers that the tests copy transformed vertices
  // into; a larger hull would write past them.
  if (numVerts < 0 || numVerts > COL_WORK_VERTS || numEdges < 0 || numFaces < 0 || numFaces > 64 ||
      (numVerts && !verts) || (numEdges && !edges) || (numFaces && !faces))
    return nullptr;
  // Indices are checked once here, so the collision loops can use them without checking again.
  for (s32 e = 0; e < numEdges; ++e)
    if (edges[e].a < 0 || edges[e].a >= numVerts || edges[e].b < 0 || edges[e].b >= numVerts) return nullptr;
  for (s32 f = 0; f < numFaces; ++f) {
    // Three corners are the fewest that define a plane.
    if (faces[f].numVerts < 3 || !faces[f].pVerts) return nullptr;
    for (s32 k = 0; k < faces[f].numVerts; ++k)
      if (faces[f].pVerts[k] < 0 || faces[f].pVerts[k] >= numVerts) return nullptr;
  }
  // The record and its own face records in one block, so hulls of different
  // models never share planes.
  const u32 bytes = u32(sizeof(ColConvexHull_t) + sizeof(ColFace_t) * u32(numFaces));
  void* block = MemAllocMem(bytes, 0, 0);
  if (!block) return nullptr;
  std::memset(block, 0, bytes);
  ColConvexHull_t* hull = static_cast<ColConvexHull_t*>(block);
  // The faces start right behind the record, so freeing the hull frees them too.
  ColFace_t* own = reinterpret_cast<ColFace_t*>(hull + 1);
  hull->numVerts = numVerts;
  hull->numEdges = numEdges;
  hull->numFaces = numFaces;
  // Vertices, edges and the faces' index lists are borrowed, not copied, and have to outlive the
  // hull.
  hull->pVerts = verts;
  hull->pEdges = edges;
  hull->pFaces = own;
  hull->pWorkVerts = nullptr;
  for (s32 f = 0; f < numFaces; ++f) {
    own[f] = faces[f];
    const Vec4_t& v0 = verts[own[f].pVerts[0]];
    const Vec4_t& v1 = verts[own[f].pVerts[1]];
    const Vec4_t& v2 = verts[own[f].pVerts[2]];
    // With corners clockwise from outside, this cross product points outward. For the box's +x
    // face, corners (1,1,-1), (1,-1,-1), (1,-1,1) give (0,2,0) x (0,0,2) = (4,0,0), normalised to
    // (1,0,0), and d becomes -1.
    const Vec4_t n = Normalise(Cross(Sub(v0, v1), Sub(v2, v1)));
    own[f].a = n.vx;
    own[f].b = n.vy;
    own[f].c = n.vz;
    own[f].d = -Dot(n, v0);
  }
  return hull;
}

void ColReleaseConvexHull(ColConvexHull_t* hull) {
  if (!hull) return;
  // A later hull at the same address must not find this one's cached face.
  for (ColCachedPairInfo_t& node : _Col_CachedPairPool)
    if (node.pSeparating == hull || node.pOther == hull) {
      // The node stays linked in its chain, emptied, until HashAllocNode recycles it. Face -1
      // makes QuickCheckCachedPlane refuse it.
      node.pSeparating = nullptr;
      node.pOther = nullptr;
      node.iFace = -1;
    }
  hull->pVerts = nullptr;
  hull->pEdges = nullptr;
  hull->pFaces = nullptr;
  hull->pWorkVerts = nullptr;
  MemFree(hull);
}

// Model 17 has a null entry and takes the fallback, as do numbers below 0 or above 18. The caller
// owns the result and gives it back through ColCarReleaseCollider; null means the allocation
// failed.
ColConvexHull_t* ColCarNewCollider(s32 carModel) {
  // A model without a table gets the stock car's hull, so every car collides.
  const Vec4_t* table = (carModel >= 0 && carModel < 19) ? kCarHullByModel[carModel] : nullptr;
  if (!table) table = _ColVehicle_aHullVerts_StockCar;
  return ColNewConvexHull(_ColVehicle_uHullNumVerts, _ColVehicle_uHullNumEdges, _ColVehicle_uHullNumFaces, table,
                          _ColVehicle_aHullEdges, _ColVehicle_aFaceInfo);
}

void ColCarReleaseCollider(ColConvexHull_t* hull) { ColReleaseConvexHull(hull); }

// Reshapes the one shared box and returns it, so the result holds until the next call and must not
// be released by the caller. Two such boxes cannot be tested against each other.
ColConvexHull_t* ColReuseTheTempBBoxHull(f32 width, f32 length, f32 height) {
  if (!_Col_pBBoxHull) return nullptr;
  const f32 w = width * 0.5f, l = length * 0.5f, h = height * 0.5f;
  for (int i = 0; i < 8; ++i)
    _Col_BoxHullVertsWork[i] = {_Col_BoxHullVerts[i].vx * w, _Col_BoxHullVerts[i].vy * l,
                                _Col_BoxHullVerts[i].vz * h, 0.0f};
  // Scaling along the axes leaves the normals alone, so just the offsets change. A width of 6
  // gives w = 3, and the +x face becomes x - 3 = 0.
  ColFace_t* f = _Col_pBBoxHull->pFaces;
  f[0].d = -w;
  f[1].d = -w;
  f[2].d = -l;
  f[3].d = -l;
  f[4].d = -h;
  f[5].d = -h;
  return _Col_pBBoxHull;
}

void ColInitConvexColliderSys() {
  _Col_bInitialized = 1;
  std::memset(_Col_CachedPairHashTable, 0, sizeof _Col_CachedPairHashTable);
  std::memset(_Col_CachedPairPool, 0, sizeof _Col_CachedPairPool);
  // Gives each node a bucket of its own to start in, which puts the whole pool within reach of
  // HashAllocNode. This needs at least as many buckets as nodes.
  for (s32 k = 0; k < COL_HASH_NODES; ++k) {
    _Col_CachedPairPool[k].iFace = -1;
    _Col_CachedPairHashTable[k] = &_Col_CachedPairPool[k];
  }
  _Col_iNextHashSlotToFreeFrom = 0;
  if (_Col_pBBoxHull) ColReleaseConvexHull(_Col_pBBoxHull);
  // The unit cube has to be back before the hull is built, because the box normals are computed
  // once, from these vertices. A leftover box with zero height would give its sides no usable
  // normal.
  std::memcpy(_Col_BoxHullVertsWork, _Col_BoxHullVerts, sizeof _Col_BoxHullVertsWork);
  _Col_pBBoxHull = ColNewConvexHull(8, 12, 6, _Col_BoxHullVertsWork, _Col_BoxHullEdges, _Col_BoxFaceInfo);
}

void ColShutdownConvexColliderSys() {
  // Has to come before the wipe of the pointer, which is the sole owner of the box.
  if (_Col_pBBoxHull) ColReleaseConvexHull(_Col_pBBoxHull);
  _Col_pBBoxHull = nullptr;
  std::memset(_Col_CachedPairHashTable, 0, sizeof _Col_CachedPairHashTable);
  std::memset(_Col_CachedPairPool, 0, sizeof _Col_CachedPairPool);
  _Col_bInitialized = 0;
  _Col_iNextHashSlotToFreeFrom = 0;
}

// ---- [SECTION] Separating-face cache -----------------------------------------------------
s32 _ColHashBucket(const ColConvexHull_t* a, const ColConvexHull_t* b) {
  // A sum is the same in either order, so (a, b) and (b, a) land in one bucket. Dividing by 128
  // drops the low address bits: addresses 0x1000 and 0x2000 add to 12288, giving 96 before the
  // modulo.
  const std::uintptr_t sum = reinterpret_cast<std::uintptr_t>(a) + reinterpret_cast<std::uintptr_t>(b);
  return s32((sum / 128u) % u32(COL_HASH_BUCKETS));
}

ColCachedPairInfo_t* _ColHashFindPair(const ColConvexHull_t* a, const ColConvexHull_t* b) {
  // Matches both orders, because the stored order records whose face separates, not how the caller
  // passed the hulls.
  for (ColCachedPairInfo_t* n = _Col_CachedPairHashTable[_ColHashBucket(a, b)]; n; n = n->pNext)
    if ((n->pSeparating == a && n->pOther == b) || (n->pSeparating == b && n->pOther == a)) return n;
  return nullptr;
}

namespace {
// Takes the head of the first non-empty chain at or after the cursor and moves it to the bucket of
// this pair. The node may still hold another pair, which then merely needs a full search next
// time. The caller must fill in the pair and face.
ColCachedPairInfo_t* HashAllocNode(const ColConvexHull_t* a, const ColConvexHull_t* b) {
  ColCachedPairInfo_t* node = nullptr;
  for (s32 looked = 0; looked < COL_HASH_BUCKETS && !node; ++looked) {
    const s32 k = _Col_iNextHashSlotToFreeFrom;
    // Moves on even past empty buckets, so recycling spreads over the table instead of emptying
    // one chain.
    _Col_iNextHashSlotToFreeFrom = (k + 1) % COL_HASH_BUCKETS;
    if (_Col_CachedPairHashTable[k]) {
      node = _Col_CachedPairHashTable[k];
      _Col_CachedPairHashTable[k] = node->pNext;
    }
  }
  if (!node) return nullptr;  // only when the system is not running
  node->pNext = nullptr;
  const s32 bucket = _ColHashBucket(a, b);
  node->pNext = _Col_CachedPairHashTable[bucket];
  _Col_CachedPairHashTable[bucket] = node;
  return node;
}

// Still apart: the cached face of the node's first hull, carried into the
// second hull's frame, has every vertex of the second hull on or outside it.
bool QuickCheckCachedPlane(const ColCachedPairInfo_t* node, const PhysObj_t* first, const PhysObj_t* second) {
  const ColConvexHull_t* f = node->pSeparating;
  const ColConvexHull_t* s = node->pOther;
  // Rejects nodes that were cleared or never filled, whose face is -1.
  if (node->iFace < 0 || node->iFace >= f->numFaces) return false;
  const ColFace_t& face = f->pFaces[node->iFace];
  // The normal is only rotated, while the point on the face is also moved by the body's position.
  // Both then go into the second hull's frame, so its vertices can be used untransformed.
  const Vec4_t nw = Rot(first, FaceNormal(face));
  const Vec4_t pw = ToWorld(first, f->pVerts[face.pVerts[0]]);
  const Vec4_t n = RotT(second, nw);
  const Vec4_t p = ToBody(second, pw);
  // The plane is rebuilt from the current positions and vertices, so an outdated face can fail the
  // test but cannot report a false separation. This also covers the shared box changing size
  // between tests.
  const f32 d = -Dot(n, p);
  for (s32 i = 0; i < s->numVerts; ++i)
    if (Dot(n, s->pVerts[i]) + d < 0.0f) return false;
  return true;
}
}  // namespace

// ---- [SECTION] Hull against hull ----------------------------------------------------------------
u8 _ColPointOnOrWithinHull(const ColConvexHull_t* hull, const Vec4_t& p) {
  // p must be in the hull's frame. The 0.0005 slack keeps points computed to lie on a face from
  // being lost to rounding: with a side at x = 3.125, x = 3.1254 still counts as inside and 3.126
  // does not.
  for (s32 f = 0; f < hull->numFaces; ++f)
    if (FaceDist(hull->pFaces[f], p) > 0.0005f) return 0;
  return 1;
}

s32 _ColSolveEdgePlaneIntersection(const Vec4_t& p0, const Vec4_t& p1, const ColFace_t& plane, Vec4_t* out) {
  const Vec4_t e = Sub(p1, p0);
  const f32 s = Dot(FaceNormal(plane), e);
  // An edge parallel to the plane gives no hit, even when it lies in the plane; this also avoids
  // dividing by almost zero.
  if (fabsf(s) <= 1e-10f) return 0;
  // The fraction of the way from p0 to p1. With p0 at distance 2 and p1 at -1, s is -3 and t is
  // 2/3. Ends exactly on the plane count as hits.
  const f32 t = -FaceDist(plane, p0) / s;
  if (t < 0.0f || t > 1.0f) return 0;
  *out = Add(p0, Scale(e, t));
  return 1;
}

namespace {
// A hit on the infinite plane lies on the face when it is also within all the other faces. out may
// be written even when the result is 0.
s32 EdgeFaceIntersection(const Vec4_t& p0, const Vec4_t& p1, const ColConvexHull_t* hull, s32 face, Vec4_t* out) {
  return _ColSolveEdgePlaneIntersection(p0, p1, hull->pFaces[face], out) && _ColPointOnOrWithinHull(hull, *out);
}

// The hits of one hull's edges (its work vertices, in the other's frame)
// on the other's faces, then its vertices inside the other.
void CollectInside(const ColConvexHull_t* edgesOf, const ColConvexHull_t* facesOf, PointList* list) {
  // These must already be in the frame of facesOf, as _ColSearchForSeparatingPlane leaves them.
  const Vec4_t* w = edgesOf->pWorkVerts;
  for (s32 e = 0; e < edgesOf->numEdges; ++e)
    for (s32 f = 0; f < facesOf->numFaces; ++f) {
      Vec4_t p;
      if (EdgeFaceIntersection(w[edgesOf->pEdges[e].a], w[edgesOf->pEdges[e].b], facesOf, f, &p)) list->Add(p);
    }
  for (s32 i = 0; i < edgesOf->numVerts; ++i)
    if (_ColPointOnOrWithinHull(facesOf, w[i])) list->Add(w[i]);
}

// Relies on both separating-plane searches having run: the first left B's vertices in A's frame,
// the second left A's in B's frame.
s32 FindCenterOfIntersection(ColConvexHull_t* a, ColConvexHull_t* b, PhysObj_t* physA, PhysObj_t* physB,
                             Vec4_t* contact) {
  PointList inA, inB;
  CollectInside(b, a, &inA);  // A's frame
  CollectInside(a, b, &inB);  // B's frame
  // Can happen although no separating face was found: hulls that pass edge to edge may be apart
  // with no face to show it. They are reported as not touching.
  if (inA.count == 0 && inB.count == 0) return 0;
  if (inB.count == 0) {
    *contact = ToWorld(physA, inA.Mean());
  } else if (inA.count == 0) {
    *contact = ToWorld(physB, inB.Mean());
  } else {
    // Weights each mean by its number of points. With 6 points in A's frame and 2 in B's, the
    // contact is 0.75 of the first plus 0.25 of the second, blended in world space because the two
    // frames differ.
    const f32 total = f32(inA.count + inB.count);
    *contact = Add(Scale(ToWorld(physA, inA.Mean()), f32(inA.count) / total),
                   Scale(ToWorld(physB, inB.Mean()), f32(inB.count) / total));
  }
  contact->vw = 0.0f;
  return 1;
}
}  // namespace

// Returns the first face of a that has all of b on or outside it, or -1. Touching counts as apart.
// For two stock cars side by side with the same heading and 7 apart, b starts at x = 3.875, beyond
// the side at 3.125, so face 0 is returned; at 6 apart b starts at 2.875 and that face fails.
s32 _ColSearchForSeparatingPlane(ColConvexHull_t* a, ColConvexHull_t* b, PhysObj_t* physA, PhysObj_t* physB) {
  Vec4_t* w = b->pWorkVerts;
  // Goes from b's body to the world and into a's frame. All vertices are written before any face
  // is tried, because FindCenterOfIntersection reads the full set after a failed search.
  for (s32 i = 0; i < b->numVerts; ++i) w[i] = RotT(physA, Sub(Add(Rot(physB, b->pVerts[i]), physB->vPosition), physA->vPosition));
  for (s32 f = 0; f < a->numFaces; ++f) {
    bool apart = true;
    for (s32 i = 0; i < b->numVerts && apart; ++i) apart = FaceDist(a->pFaces[f], w[i]) >= 0.0f;
    if (apart) return f;
  }
  return -1;
}

// Returns 1 with a world-space contact when the hulls intersect, otherwise 0 with a zero contact.
// The hulls must be two different objects, as each needs its own work buffer.
s32 ColDetectCollision(ColConvexHull_t* a, ColConvexHull_t* b, PhysObj_t* physA, PhysObj_t* physB, Vec4_t* contact) {
  *contact = {0.0f, 0.0f, 0.0f, 0.0f};
  if (!a || !b || !physA || !physB) return 0;
  a->pWorkVerts = _Col_TempVertsForHull1;
  b->pWorkVerts = _Col_TempVertsForHull2;
  ColCachedPairInfo_t* node = _ColHashFindPair(a, b);
  // The frames follow the stored order, which may be the reverse of the order passed in.
  if (node && QuickCheckCachedPlane(node, node->pSeparating == a ? physA : physB,
                                    node->pSeparating == a ? physB : physA))
    return 0;
  ColConvexHull_t* sep = a;
  ColConvexHull_t* other = b;
  s32 f = _ColSearchForSeparatingPlane(a, b, physA, physB);
  if (f < 0) {
    // A face of b can separate the hulls when none of a's does, so both directions have to fail
    // before they count as intersecting.
    f = _ColSearchForSeparatingPlane(b, a, physB, physA);
    sep = b;
    other = a;
  }
  if (f < 0) return FindCenterOfIntersection(a, b, physA, physB, contact);
  // A node whose old face no longer separates is updated in place, so a pair does not take a
  // second node. If none can be had, the result stands and is simply not remembered.
  if (!node) node = HashAllocNode(a, b);
  if (node) {
    node->pSeparating = sep;
    node->pOther = other;
    node->iFace = f;
  }
  return 0;
}

// Traces from the contact back against the motion to find the face the other body came in through.
// direction and the resulting point are in the hull's frame, contact is in the world. With no
// motion or no hit, the point is the contact itself and the face is -1.
s32 _ColFindVelocityHullIntersection(const ColConvexHull_t* hull, const PhysObj_t* phys, const Vec4_t& contact,
                                     const Vec4_t& direction, Vec4_t* point, s32* face) {
  const Vec4_t c = ToBody(phys, contact);
  const f32 len = Len(direction);
  if (len > 1e-16f) {
    // Fixes the trace length at 12 whatever the speed: a direction of (0, 30, 0) gives an end 12
    // units behind c along y.
    const Vec4_t back = Sub(c, Scale(direction, 12.0f / len));
    for (s32 f = 0; f < hull->numFaces; ++f) {
      Vec4_t p;
      if (EdgeFaceIntersection(c, back, hull, f, &p)) {
        *point = {p.vx, p.vy, p.vz, 0.0f};
        *face = f;
        return 1;
      }
    }
  }
  *point = c;
  *face = -1;
  return 0;
}

void ColCalcResponseInfo(ColConvexHull_t* a, ColConvexHull_t* b, PhysObj_t* physA, PhysObj_t* physB,
                         const Vec4_t* contact, Vec4_t* relVel, Vec4_t* entryA, s32* faceA, Vec4_t* entryB,
                         s32* faceB) {
  Vec4_t va, vb;
  GetPositionalVelocity_Generic(physA, contact, &va);
  GetPositionalVelocity_Generic(physB, contact, &vb);
  const Vec4_t u = Sub(vb, va);
  *relVel = u;
  // u is the motion of b relative to a, so as seen from a the other body arrives along u, and as
  // seen from b along -u. Hence the sign change in the next call.
  _ColFindVelocityHullIntersection(a, physA, *contact, RotT(physA, u), entryA, faceA);
  _ColFindVelocityHullIntersection(b, physB, *contact, Scale(RotT(physB, u), -1.0f), entryB, faceB);
}

// ---- [SECTION] Hull against walls and planes ----------------------------------------------------
namespace {
// Overwrites the first work buffer, so world vertices replace whatever the last test left there.
void HullToWorld(ColConvexHull_t* hull, const PhysObj_t* phys) {
  hull->pWorkVerts = _Col_TempVertsForHull1;
  for (s32 i = 0; i < hull->numVerts; ++i) hull->pWorkVerts[i] = ToWorld(phys, hull->pVerts[i]);
}
f32 QuadDist(const PtkQuad_t* q, const Vec4_t& p) {
  return q->plane[0] * p.vx + q->plane[1] * p.vy + q->plane[2] * p.vz + q->plane[3];
}
Vec4_t QuadCorner(const PtkQuad_t* q, u32 i) { return FromVec3(*PtkQuadVert(q, i)); }
}  // namespace

void _ColQuadBase(const PtkQuad_t* quad, Vec4_t* b0, Vec4_t* b1) {
  // The track file's base edge is wall vertices 3 and 2.
  *b0 = QuadCorner(quad, 3);
  *b1 = QuadCorner(quad, 2);
}

s32 ColDetectWallCollision(ColConvexHull_t* hull, PhysObj_t* phys, PtkQuad_t* const* quads, s32 count,
                           Vec4_t* contact) {
  if (!hull || !phys || !quads || count <= 0) return 0;
  HullToWorld(hull, phys);
  const Vec4_t* w = hull->pWorkVerts;
  constexpr s32 kMaxQuads = 16;
  const PtkQuad_t* taken[kMaxQuads];
  s32 numTaken = 0;
  for (s32 q = 0; q < count && numTaken < kMaxQuads; ++q) {
    if (!quads[q]) continue;
    bool front = false, back = false;
    // Keeps quads whose plane has hull vertices on both sides. A hull wholly in front of a plane,
    // or wholly behind it, yields no contact with that quad.
    for (s32 i = 0; i < hull->numVerts; ++i) (QuadDist(quads[q], w[i]) > 0.0005f ? front : back) = true;
    if (front && back) taken[numTaken++] = quads[q];
  }
  if (numTaken == 0) return 0;
  PointList points;
  // The corners are stored in zigzag order, so walking round the quad goes 0, 1, 3, 2.
  static const u32 kOutline[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
  for (s32 q = 0; q < numTaken; ++q) {
    const PtkQuad_t* quad = taken[q];
    Vec4_t local[4];
    // Brought into the hull's frame, where its planes are. The points kept are world points, so
    // they can be averaged with the edge crossings below.
    for (u32 i = 0; i < 4; ++i) local[i] = ToBody(phys, QuadCorner(quad, i));
    for (const auto& e : kOutline)
      for (s32 f = 0; f < hull->numFaces; ++f) {
        Vec4_t p;
        if (EdgeFaceIntersection(local[e[0]], local[e[1]], hull, f, &p)) points.Add(ToWorld(phys, p));
      }
    for (u32 i = 0; i < 4; ++i)
      if (_ColPointOnOrWithinHull(hull, local[i])) points.Add(QuadCorner(quad, i));
    Vec4_t b0, b1;
    _ColQuadBase(quad, &b0, &b1);
    const f32 ex = b1.vx - b0.vx, ey = b1.vy - b0.vy;
    for (s32 e = 0; e < hull->numEdges; ++e) {
      const Vec4_t& p0 = w[hull->pEdges[e].a];
      const Vec4_t& p1 = w[hull->pEdges[e].b];
      const f32 d0 = QuadDist(quad, p0), d1 = QuadDist(quad, p1);
      if ((d0 <= 0.0005f) == (d1 <= 0.0005f) || d0 == d1) continue;
      // The distances change evenly along the edge: d0 = 0.5 and d1 = -1.5 put the crossing a
      // quarter of the way from p0.
      const Vec4_t p = Add(p0, Scale(Sub(p1, p0), d0 / (d0 - d1)));
      // Keeps crossings strictly between the ends of the base edge, seen from above; height is not
      // tested. For a base from (0,0) to (10,0), x = 4 gives 40 and -60 and is kept, while x = 12
      // gives 120 and 20 and is dropped.
      const f32 s0 = (p.vx - b0.vx) * ex + (p.vy - b0.vy) * ey;
      const f32 s1 = (p.vx - b1.vx) * ex + (p.vy - b1.vy) * ey;
      if (s0 > 0.0f && s1 < 0.0f) points.Add(p);
    }
  }
  if (points.count == 0) return 0;
  *contact = points.Mean();
  contact->vw = 0.0f;
  return 1;
}

// Distance of the deepest vertex behind the quad, or 0 if none is. The work vertices must be in
// world space, so HullToWorld comes first.
f32 _ColDepthOfHullBehindWallQuad(const ColConvexHull_t* hull, const PtkQuad_t* quad) {
  f32 depth = 0.0f;
  for (s32 i = 0; i < hull->numVerts; ++i) {
    const f32 d = -QuadDist(quad, hull->pWorkVerts[i]);
    if (d > depth) depth = d;
  }
  return depth;
}

void ColCalcWallCollisionResponseInfo(ColConvexHull_t* hull, PhysObj_t* phys, PtkQuad_t* const* quads, s32 count,
                                      const Vec4_t* contact, Vec4_t* normalVel, Vec4_t* normal, f32* depth) {
  Vec4_t v;
  GetPositionalVelocity_Generic(phys, contact, &v);
  auto normalOf = [](const PtkQuad_t* q) { return V(q->plane[0], q->plane[1], q->plane[2]); };
  // Read before count is looked at, so there must be at least one quad, and unlike in
  // ColDetectWallCollision no entry may be null.
  Vec4_t n = normalOf(quads[0]);
  f32 a;
  if (count == 1) {
    a = -Dot(n, v);
  } else {
    Vec4_t mean{0.0f, 0.0f, 0.0f, 0.0f};
    for (s32 q = 0; q < count; ++q) mean = Add(mean, normalOf(quads[q]));
    mean = Scale(mean, 1.0f / f32(count));
    // Normals that cancel out leave no direction, so the first quad's normal is kept.
    if (Len(mean) > 1e-6f) n = Normalise(mean);
    a = -Dot(n, v);
    for (s32 q = 0; q < count; ++q) {
      const Vec4_t ni = normalOf(quads[q]);
      const f32 ai = -Dot(ni, v);
      // The mean normal gives way to a single wall that is hit faster. With normals (1,0,0) and
      // (0,1,0) and velocity (-10,0,0), the mean gives 7.07 but the first wall 10, so that wall
      // wins; at (-10,-10,0) the mean's 14.14 stays.
      if (ai > a) {
        n = ni;
        a = ai;
      }
    }
  }
  // A body already moving away from the wall gets no normal velocity.
  if (a < 0.0f) a = 0.0f;
  *normal = n;
  *normalVel = Scale(n, a);
  if (count == 1) {
    HullToWorld(hull, phys);
    *depth = _ColDepthOfHullBehindWallQuad(hull, quads[0]);
  } else {
    *depth = 0.25f * a;
  }
  // A minimum depth, so even a bare touch reports some penetration. For several quads the depth is
  // a quarter of the approach speed, so a speed of 10 gives 2.5.
  if (*depth < 0.03f) *depth = 0.03f;
}

// plane is in world space with its solid side negative. The contact is left untouched when no
// vertex is below the plane.
s32 ColDetectPlaneCollision(ColConvexHull_t* hull, PhysObj_t* phys, const Vec4_t* plane, f32* depth,
                            Vec4_t* contact) {
  *depth = 0.0f;
  if (!hull || !phys) return 0;
  HullToWorld(hull, phys);
  const Vec4_t* w = hull->pWorkVerts;
  auto dist = [plane](const Vec4_t& p) { return plane->vx * p.vx + plane->vy * p.vy + plane->vz * p.vz + plane->vw; };
  // Sums, not a list: every vertex and crossing of any hull is counted.
  Vec4_t sum{0.0f, 0.0f, 0.0f, 0.0f};
  s32 count = 0;
  f32 m = 0.0f;
  for (s32 i = 0; i < hull->numVerts; ++i) {
    const f32 d = dist(w[i]);
    if (d < 0.0f) {
      sum = Add(sum, w[i]);
      ++count;
      if (d < m) m = d;
    }
  }
  // Crossings matter once some vertex is below. A level box with its bottom 0.2 under the plane
  // and its top 1.8 above sums 4 corners and 4 crossings, so the contact lies 0.1 below the plane
  // and the depth is 0.2.
  if (m < 0.0f)
    for (s32 e = 0; e < hull->numEdges; ++e) {
      const Vec4_t& p0 = w[hull->pEdges[e].a];
      const Vec4_t& p1 = w[hull->pEdges[e].b];
      const f32 d0 = dist(p0), d1 = dist(p1);
      if ((d0 <= 0.0005f) == (d1 <= 0.0005f) || d0 == d1) continue;
      sum = Add(sum, Add(p0, Scale(Sub(p1, p0), d0 / (d0 - d1))));
      ++count;
    }
  *depth = -m;
  if (count > 0) {
    *contact = Scale(sum, 1.0f / f32(count));
    contact->vw = 0.0f;
  }
  return m < 0.0f ? 1 : 0;
}
