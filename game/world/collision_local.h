// Collision internals shared by the broad phase, the collider, the car
// contact, ground and wall steps and the collision pass, and reached by tests.
#pragma once
#include <cmath>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/vector/vector.h"
#include "game/world/collision.h"
#include "game/world/physobj.h"
#include "platform/types.h"

#include "game/world/ptrack.h"

namespace col {
// ---- small vector helpers (w is carried as 0) ----------------------------------
inline Vec4_t V(f32 x, f32 y, f32 z) { return {x, y, z, 0.0f}; }
inline Vec4_t Add(const Vec4_t& a, const Vec4_t& b) { return {a.vx + b.vx, a.vy + b.vy, a.vz + b.vz, 0.0f}; }
inline Vec4_t Sub(const Vec4_t& a, const Vec4_t& b) { return {a.vx - b.vx, a.vy - b.vy, a.vz - b.vz, 0.0f}; }
inline Vec4_t Scale(const Vec4_t& a, f32 s) { return {a.vx * s, a.vy * s, a.vz * s, 0.0f}; }
inline f32 Dot(const Vec4_t& a, const Vec4_t& b) { return a.vx * b.vx + a.vy * b.vy + a.vz * b.vz; }
inline Vec4_t Cross(const Vec4_t& a, const Vec4_t& b) {
  return {a.vy * b.vz - a.vz * b.vy, a.vz * b.vx - a.vx * b.vz, a.vx * b.vy - a.vy * b.vx, 0.0f};
}
inline f32 LenSq(const Vec4_t& a) { return Dot(a, a); }
inline f32 Len(const Vec4_t& a) { return sqrtf(LenSq(a)); }
// The unit vector, or zero when the vector has no length.
inline Vec4_t Normalise(const Vec4_t& a) {
  const f32 l = Len(a);
  return l > 0.0f ? Scale(a, 1.0f / l) : Vec4_t{0.0f, 0.0f, 0.0f, 0.0f};
}
inline Vec4_t FromVec3(const Vec3_t& v) { return {v.vx, v.vy, v.vz, 0.0f}; }
inline Vec3_t ToVec3(const Vec4_t& v) { return {v.vx, v.vy, v.vz}; }
// Rotation of a body (row-major) and its transpose.
inline Vec4_t Rot(const PhysObj_t* b, const Vec4_t& v) {
  const f32* r = b->mOrientation.m;
  return {r[0] * v.vx + r[1] * v.vy + r[2] * v.vz, r[4] * v.vx + r[5] * v.vy + r[6] * v.vz,
          r[8] * v.vx + r[9] * v.vy + r[10] * v.vz, 0.0f};
}
inline Vec4_t RotT(const PhysObj_t* b, const Vec4_t& v) {
  const f32* r = b->mOrientation.m;
  return {r[0] * v.vx + r[4] * v.vy + r[8] * v.vz, r[1] * v.vx + r[5] * v.vy + r[9] * v.vz,
          r[2] * v.vx + r[6] * v.vy + r[10] * v.vz, 0.0f};
}
// Body point to world and back.
inline Vec4_t ToWorld(const PhysObj_t* b, const Vec4_t& p) { return Add(Rot(b, p), b->vPosition); }
inline Vec4_t ToBody(const PhysObj_t* b, const Vec4_t& q) { return RotT(b, Sub(q, b->vPosition)); }
// Limits the z component of an impulse to [-5, 25].
inline void ClampZ(Vec4_t* v) {
  if (v->vz < -5.0f) v->vz = -5.0f;
  if (v->vz > 25.0f) v->vz = 25.0f;
}
}  // namespace col

// ---- [SECTION] Broad phase ----------------------------------------------------------
struct CspSweepItem_t {
  u8 object;  // car index, or 44 + part slot
  u8 isCar;
  u8 isMin;
  u8 valid;
};
inline constexpr u32 CSP_NUM_ITEMS = 2 * CSP_NUM_OBJECTS;
extern CspSweepItem_t _asSweepListX[CSP_NUM_ITEMS];
extern CspSweepItem_t _asSweepListY[CSP_NUM_ITEMS];
extern u8 _auiPairTable[CSP_NUM_OBJECTS * CSP_NUM_OBJECTS];
// Per axis: part maxima, car maxima, part minima, car minima (44 each).
struct CspAxisExtents_t {
  f32 partMax[44];
  f32 carMax[44];
  f32 partMin[44];
  f32 carMin[44];
};
extern CspAxisExtents_t _FakeScratchpad[2];
void _BlankFlyingPartOOBBs();
void _SetupAABBs();
void _InitSweepLists();
void _InitPairTables();
void _UpdateSweepListsAndPairTables();
void _GenerateOutputPairs();
// An endpoint's value on an axis (0 x, 1 y).
f32 _CspItemValue(u32 axis, const CspSweepItem_t& item);

// ---- [SECTION] Collider -------------------------------------------------------------
inline constexpr s32 COL_WORK_VERTS = 24;
extern Vec4_t _Col_TempVertsForHull1[COL_WORK_VERTS];
extern Vec4_t _Col_TempVertsForHull2[COL_WORK_VERTS];
struct ColCachedPairInfo_t {
  ColConvexHull_t* pSeparating;
  ColConvexHull_t* pOther;
  s32 iFace;
  ColCachedPairInfo_t* pNext;
};
inline constexpr s32 COL_HASH_BUCKETS = 64;
inline constexpr s32 COL_HASH_NODES = 32;
extern ColCachedPairInfo_t* _Col_CachedPairHashTable[COL_HASH_BUCKETS];
extern ColCachedPairInfo_t _Col_CachedPairPool[COL_HASH_NODES];
extern s32 _Col_iNextHashSlotToFreeFrom;
extern u8 _Col_bInitialized;
extern ColConvexHull_t* _Col_pBBoxHull;
// Point lists of one query never hold more than this many points.
inline constexpr s32 COL_MAX_POINTS = 24;

s32 _ColHashBucket(const ColConvexHull_t* a, const ColConvexHull_t* b);
ColCachedPairInfo_t* _ColHashFindPair(const ColConvexHull_t* a, const ColConvexHull_t* b);
u8 _ColPointOnOrWithinHull(const ColConvexHull_t* hull, const Vec4_t& p);
s32 _ColSolveEdgePlaneIntersection(const Vec4_t& p0, const Vec4_t& p1, const ColFace_t& plane, Vec4_t* out);
s32 _ColSearchForSeparatingPlane(ColConvexHull_t* a, ColConvexHull_t* b, PhysObj_t* physA, PhysObj_t* physB);
s32 _ColFindVelocityHullIntersection(const ColConvexHull_t* hull, const PhysObj_t* phys, const Vec4_t& contact,
                                     const Vec4_t& direction, Vec4_t* point, s32* face);
f32 _ColDepthOfHullBehindWallQuad(const ColConvexHull_t* hull, const PtkQuad_t* quad);
// The wall quad's base edge corners, in the order the track file gives them.
void _ColQuadBase(const PtkQuad_t* quad, Vec4_t* b0, Vec4_t* b1);

// ---- [SECTION] Car contact, ground and walls -------------------------------------------
f32 _ColCarFormImpactNormal(const ColConvexHull_t* hull, const PhysObj_t* body, const Vec4_t& contact,
                            Vec4_t* entry, s32 face, const Vec4_t& direction, Vec4_t* normal);
f32 _ColCarApplyResponse(PhysObj_t* a, PhysObj_t* b, const Vec4_t& normal, const Vec4_t& entryA,
                         const Vec4_t& entryB, f32 approach, f32 factorA, f32 factorB);
void _ColCarSeparateHulls(PhysObj_t* a, PhysObj_t* b, u8 moveA, u8 moveB, const Vec4_t& direction, f32 distance);
f32 _ColCarCheckFrontBackInterPen(const PhysObj_t* a, const PhysObj_t* b, f32 distance);
void _ColCarBumpDraftRumble(Car_t* car);
inline constexpr s32 COL_WALL_LIST = 40;
f32 _ColCarGetWallDistSqr(const Vec4_t& point, const PtkQuad_t* quad);
void _ColCarSearchForWalls(Car_t* car, const PTrackLoc_t* wall, PtkQuad_t** list, s32* first, s32* last);
u8 _ColCarCanExtendAggregate(const PtkQuad_t* quad, PtkQuad_t* const* aggregate, s32 count);
void _ColCarCheckWallList(Car_t* car, s32 count, PtkQuad_t* const* list);
void _ColCarProcessAggregate(Car_t* car, PtkQuad_t* const* quads, s32 count);
void _ColCarApplyWallHitResponse(Car_t* car, const Vec4_t& normal, const Vec4_t& contact, f32 speed);
void _ColCarSeparateHull(PhysObj_t* body, const Vec4_t& direction, f32 distance);
