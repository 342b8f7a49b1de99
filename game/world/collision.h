// Collision: convex colliders and the sweep-and-prune broad phase.
#pragma once
#include "platform/types.h"

// Creates the box hull and clears the pair hash.
void ColInitConvexColliderSys();
// Frees the box hull and clears the pair hash.
void ColShutdownConvexColliderSys();
// Sets up the boxes and both sweep lists.
void ColInitColSweepAndPrune();
// Sets the number of output pairs to 0.
void ColShutdownColSweepAndPrune();

struct ColConvexHull_t;
// The collision hull of a car model, or null when none can be made.
ColConvexHull_t* ColCarNewCollider(s32 carModel);
// Releases a hull made by ColCarNewCollider.
void ColCarReleaseCollider(ColConvexHull_t* hull);
// The collision pass of one tick; posts collision events.
void UpdateCollisionDetection();

// ---- [SECTION] Collision types and events ------------------------------------
struct Car_t;
struct PhysObj_t;
struct PtkQuad_t;
struct FlyingPart_t;
struct Vec3_t;
struct Vec4_t;

// 0 wall, 1 ground, 2 car-to-car.
enum COLCollisionType : s32 { COL_WALL = 0, COL_GROUND = 1, COL_CAR = 2 };

struct colContact {
  f32 point[3];
  f32 point2[3];
  f32 normal[4];
  s32 value;
};
inline constexpr s32 COL_MAX_CONTACTS = 24;
struct colResult {
  s32 numContacts;
  colContact contacts[COL_MAX_CONTACTS];
  s32 type;  // COLCollisionType
};
// Appends a contact unless one with the same point (within 1e-7) is there
// or the result is full.
void COLAddContact(colResult* result, const Vec3_t* point, const Vec3_t* point2, const Vec4_t* normal, s32 value);
// Posts the collision event of a contact (none in a replay, none for a
// ground hit below 1200) and its particles and grime.
void COLSendEvent(Car_t* car, Car_t* other, s32 type, s32 value, const Vec4_t* normal, f32 magnitude,
                  const colContact* contact);
void ColGenerateCarCarEvents(Car_t* a, Car_t* b, const Vec4_t* contact, const Vec4_t* entryA, const Vec4_t* entryB,
                             const Vec4_t* normal, const Vec4_t* impulse);
void ColGenerateCarWallEvents(Car_t* car, const Vec4_t* contact, const Vec4_t* localContact, const Vec4_t* normal,
                              const Vec4_t* impulse);
void ReportCollision(Car_t* car, const Vec4_t* normal, const Vec4_t* contact, f32 k, s32 type);

// ---- [SECTION] Broad phase ---------------------------------------------------
// Objects 0..43 are cars, 44..55 the flying-part slots 0..11.
inline constexpr u32 CSP_NUM_OBJECTS = 56;
inline constexpr u32 CSP_FIRST_PART = 44;
inline constexpr u32 CSP_NUM_PART_SLOTS = 12;
inline constexpr s32 CSP_MAX_OUTPUT_PAIRS = 756;
struct CspOutputPair_t {
  u8 car;
  u8 other;  // car index, or part slot 0..11
  u8 kind;   // 1 car-to-car, 0 car-to-part
  u8 pad;
};
extern CspOutputPair_t CspOutputPairs[CSP_MAX_OUTPUT_PAIRS];
// Candidate pairs of the tick; may exceed the 756 stored.
extern s32 CspNumOutputPairs;
// Refreshes the extents, sorts both lists and writes the candidate pairs.
void ColSweepAndPrune();

// ---- [SECTION] Convex-hull collider -----------------------------------------------
struct ColEdge_t {
  s32 a, b;
};
struct ColFace_t {
  f32 a, b, c, d;  // unit outward normal; inside when a x + b y + c z + d <= 0
  s32 numVerts;
  const s32* pVerts;
};
struct ColConvexHull_t {
  s32 numVerts;
  s32 numEdges;
  s32 numFaces;
  const Vec4_t* pVerts;  // body frame of the owning body
  const ColEdge_t* pEdges;
  ColFace_t* pFaces;     // the hull's own face records
  Vec4_t* pWorkVerts;    // set by a query
};
// A hull over the given tables with face records of its own (planes
// computed from its vertices); null when memory ran out or a count is bad.
ColConvexHull_t* ColNewConvexHull(s32 numVerts, s32 numEdges, s32 numFaces, const Vec4_t* verts,
                                  const ColEdge_t* edges, const ColFace_t* faces);
void ColReleaseConvexHull(ColConvexHull_t* hull);
// The shared box hull reshaped to width x length x height, centred.
ColConvexHull_t* ColReuseTheTempBBoxHull(f32 width, f32 length, f32 height);
// 1 and a world contact point when the hulls intersect.
s32 ColDetectCollision(ColConvexHull_t* a, ColConvexHull_t* b, PhysObj_t* physA, PhysObj_t* physB, Vec4_t* contact);
// Relative velocity (b at the contact minus a), entry points (body frames)
// and entry faces (-1 none) of both hulls.
void ColCalcResponseInfo(ColConvexHull_t* a, ColConvexHull_t* b, PhysObj_t* physA, PhysObj_t* physB,
                         const Vec4_t* contact, Vec4_t* relVel, Vec4_t* entryA, s32* faceA, Vec4_t* entryB,
                         s32* faceB);
// 1 and a world contact point when the hull crosses the wall quads.
s32 ColDetectWallCollision(ColConvexHull_t* hull, PhysObj_t* phys, PtkQuad_t* const* quads, s32 count,
                           Vec4_t* contact);
void ColCalcWallCollisionResponseInfo(ColConvexHull_t* hull, PhysObj_t* phys, PtkQuad_t* const* quads, s32 count,
                                      const Vec4_t* contact, Vec4_t* normalVel, Vec4_t* normal, f32* depth);
// 1 when a vertex lies below the plane; the depth and contact point.
s32 ColDetectPlaneCollision(ColConvexHull_t* hull, PhysObj_t* phys, const Vec4_t* plane, f32* depth,
                            Vec4_t* contact);

// ---- [SECTION] Car contact, ground and walls ---------------------------------------
// 1 when the two cars touched (and were answered).
s32 ColCarNarrowPhaseCarToCar(s32 a, s32 b);
// 1 when the car touched the flying part.
s32 ColCarNarrowPhaseCarToFlyingPart(s32 car, FlyingPart_t* part, u8 damageAllowed);
void ColCarProcessGroundCollisions(Car_t* car);
// Replay playback: only pushes the car out of the ground.
void ColCarProcessGroundCollisionsForReplay(Car_t* car);
void ColCarWallCollide(Car_t* car);
