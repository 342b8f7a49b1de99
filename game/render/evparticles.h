// Car effects started and stopped by race events: tyre smoke and dust,
// collision puffs and debris, engine smoke and fire, fuel-tank fire and
// smoke, backfires and corner dust, placed at fixed points of the body.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/vector/vector.h"
#include "game/world/bodydamage.h"
#include "platform/types.h"

struct Car_t;
struct _VeltraEvent_t;

constexpr s32 EVP_NUM_EVENT_TYPES = 24;
constexpr s32 EVP_NUM_BODY_KINDS = 4;
constexpr s32 EVP_NUM_POINTS = 34;
// Effect points in the car's frame (feet, y forward, z up) by body kind.
extern const Vec3_t (&_EvParticles_Pos)[EVP_NUM_BODY_KINDS][EVP_NUM_POINTS];
// The race particle type an event type places (-1 for handlers that name
// their own).
extern const s32 _EvParticles_PrimaryType[EVP_NUM_EVENT_TYPES];

// The handler of race event 21 (declared with the queue); the payload
// straight, for callers that hold one.
void EvParticlesHandlePayload(const RaceEventCarParticles_T* p);
// The car a payload names: one of the 44 car records with a body, or null.
Car_t* EvParticlesCar(u32 slot);
// The body kind of the effect points (models outside the table use 0).
s32 EvParticlesBodyKind(const Car_t* car);
// Placement matrices along a direction d at p: columns x = d x z0, d,
// z = x x d (z0 up, or back when d points up), translation p.
void evpBuildOppDirMatrix(Mat_t* out, const Vec3_t* d, const Vec3_t* p);
void evpBuildDirMatrix(Mat_t* out, const Vec3_t* d, const Vec3_t* p);
