// Rigid body: the state shared by every simulated body of the race (cars and
// flying parts), the per-type constants, the world-space box and the
// integration step.
//
// Units: feet, slugs, ticks of 1/60 s. Body x right, y forward, z up; the
// world is z-up. Main thread only, inside the race tick.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct PhysObj_t {
  Vec4_t vMomentum;         // world
  Vec4_t vAngMomentum;      // world
  Vec4_t vCenterOfMass;     // world position
  Vec4_t vComOffset;        // body axes, from the model origin
  Mat_t mOrientation;       // rotation, translation in 3, 7, 11
  Vec4_t vXAxis;            // matrix columns, w = 0
  Vec4_t vYAxis;
  Vec4_t vZAxis;
  Vec4_t vPosition;         // matrix translation, w = 0
  Vec4_t vVelocity;         // momentum x inverse mass
  Vec4_t vForce;            // accumulator, world
  Vec4_t vTorque;           // accumulator, world, about the centre of mass
  Vec4_t vAngVelocity;      // world
  Orient3_t oAngles;        // 2^24 units per turn
  u8 uType;                 // PHYSOBJ_TYPE
  u8 uImpulseFactor;        // tenths
  u16 uContactFlags;        // bit 0: touching a wall
  u32 uRestRequest;         // bit 0 may rest, bit 1 may settle, bit 2 settle fast
};

// 0..20 flying parts, 21 cars, 22 the pace car; 23 unused.
using PHYSOBJ_TYPE = u8;
inline constexpr u8 PHYSOBJ_TYPE_CAR = 21;
inline constexpr u8 PHYSOBJ_TYPE_PACECAR = 22;
inline constexpr u32 PHYSOBJ_NUM_TYPES = 24;

// Box corners (x, y, z), w half-width, l half-length: 0 (+w,-l,top),
// 1 (+w,-l,bottom), 2 (-w,-l,top), 3 (-w,-l,bottom), 4..7 the same at +l.
struct PhysBB_t {
  Vec4_t aCorners[8];
};

struct PhysConstants_t {
  f32 afInvInertia[4];  // 1/Ixx, 1/Iyy, 1/Izz, 0
  Vec4_t aCorners[8];   // body axes
  f32 fInvMass;
  f32 fMass;
  f32 fLength;          // along y
  f32 fWidth;           // along x
  f32 fHeight;          // along z
};

// One record per body type, shared by every body of that type.
extern PhysConstants_t Physics_Constants[PHYSOBJ_NUM_TYPES];

// Gravity in feet per tick squared.
inline constexpr f32 PHYS_GRAVITY_PER_TICK2 = 32.17f / 3600.0f;

// Sets the type, an identity pose at the origin and zero velocity; momenta
// and accumulators are left as they are.
void NewPhysObj(PhysObj_t* obj, PHYSOBJ_TYPE type, void* owner);
// Writes mass and sizes into the type's record with its inverse inertia,
// and resets the body's impulse factor, contact flags, offset and rest request.
void InitPhysicsObject_Generic(PhysObj_t* obj, f32 mass, f32 length, f32 width, f32 height);
// Writes the type's eight box corners.
void InitBoundingBox_Generic(PhysObj_t* obj, f32 length, f32 width, f32 height);
void SetCenterOfMassOffset_Generic(PhysObj_t* obj, f32 x, f32 y, f32 z);
void PhysUpdateCenterOfMassFromModelPosition(PhysObj_t* obj);
void PhysAngularMomentumToAngularVelocity(PhysObj_t* obj);
void ComputeAuxVariables_Generic(PhysObj_t* obj);
// Force at a world point. Inline: a car takes some eight a tick, and the call
// passed the vectors through memory the callers had just written piecewise.
inline void ApplyForce_Generic(PhysObj_t* obj, const Vec4_t* point, const Vec4_t* force) {
  const f32 fx = force->vx, fy = force->vy, fz = force->vz;
  const f32 dx = point->vx - obj->vCenterOfMass.vx, dy = point->vy - obj->vCenterOfMass.vy,
            dz = point->vz - obj->vCenterOfMass.vz;
  const f32 tx = dy * fz - dz * fy, ty = dz * fx - dx * fz, tz = dx * fy - dy * fx;
  obj->vForce.vx += fx;
  obj->vForce.vy += fy;
  obj->vForce.vz += fz;
  obj->vTorque.vx += tx;
  obj->vTorque.vy += ty;
  obj->vTorque.vz += tz;
}
// Force at a body point, both taken without rotation.
void ApplyForceLocal_Generic(PhysObj_t* obj, const Vec4_t* point, Vec4_t* force);
// Velocity of a world point on the body: v + w x (point - centre of mass).
inline void GetPositionalVelocity_Generic(const PhysObj_t* obj, const Vec4_t* point, Vec4_t* out) {
  const f32 dx = point->vx - obj->vCenterOfMass.vx, dy = point->vy - obj->vCenterOfMass.vy,
            dz = point->vz - obj->vCenterOfMass.vz;
  const Vec4_t& w = obj->vAngVelocity;
  const f32 cx = w.vy * dz - w.vz * dy, cy = w.vz * dx - w.vx * dz, cz = w.vx * dy - w.vy * dx;
  *out = {obj->vVelocity.vx + cx, obj->vVelocity.vy + cy, obj->vVelocity.vz + cz, 0.0f};
}
// Adds an impulse, then limits |L| to 200 and the upward momentum to 20.
void ApplyImpulseForce_Generic(PhysObj_t* obj, const Vec4_t* point, Vec4_t* impulse, Vec4_t* angImpulse);
void ApplyGravity(PhysObj_t* obj, f32 scale);
// One integration step of dt ticks; the accumulators are not cleared.
void UpdatePhysicsModel_Generic(PhysObj_t* obj, f32 dt);
// The same step for n distinct bodies, each to the same bits as alone.
void UpdatePhysicsModelBatch(PhysObj_t* const* objs, s32 n, f32 dt);
void UpdateOrientPosFromVelocities(PhysObj_t* obj, f32 dt);
// 1 when the body is at rest this step.
u32 CheckForRestingState(PhysObj_t* obj);
void PhyMatOrthoNormalize(Mat_t* m);
void UpdateBoundingBox_Generic(PhysObj_t* obj, PhysBB_t* bb);
void TransposeMatrix_Generic(Mat_t* m);
void PhysSetPositionVector(PhysObj_t* obj, const Vec3_t* pos);
// Sets the rotation from the angles and keeps the model origin where it is;
// the centre of mass follows the new rotation.
void PhysSetOrientation(PhysObj_t* obj, const Orient3_t* angles);
void PhysSetPositionAndOrientation(PhysObj_t* obj, const Vec3_t* pos, const Orient3_t* angles);
void PhysSetOrientationAndPosFromVectors(PhysObj_t* obj, const Vec3_t* x, const Vec3_t* y, const Vec3_t* z,
                                         const Vec3_t* pos);
void _PhysUpdateAxesVectorsAndPositionCopy(PhysObj_t* obj);
