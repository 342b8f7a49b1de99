// Sparks: ten kinds per car with their own placement, ground and upright
// rules and scrape sounds, kept moving with the car and started by a
// per-frame generator for roof scrapes and the rims of blown tyres.
#pragma once
#include "game/world/bodydamage.h"
#include "platform/types.h"

struct Car_t;
struct ParticleSysObjT;

constexpr s32 SPARKS_NUM_KINDS = 10;
constexpr s32 SPARKS_NUM_CARS = 44;
extern const f32 _Sparks_fVelCompCoeffs[SPARKS_NUM_KINDS];

// SparksInit, SparksShutdown and SparksGenerateRandomEffects are declared in
// effects.h. Starts the kind a payload names: 1 when a system was borrowed.
s32 SparksSystemActivate(const RaceEventCarParticles_T* p);
void SparksSystemShutdown(const RaceEventCarParticles_T* p);
// 1 while the kind of (event type, index) holds a system for the car.
u8 SparksSystemActive(s32 eventType, s32 carIndex, s32 index);
// The kind of an event type and index, -1 for none.
s32 SparksKindOf(s32 eventType, s32 index);
// Whether the kind may spark for the car now.
u8 _SparksAllowSparkEvent(s32 kind, const Car_t* car);
u8 _CarIsSlidingOnGroundUpsideDown(const Car_t* car);
// The bottom-out point (z 0) and whether it takes the world-fixed variant.
u8 _SparksChooseBottomOutLocation(f32* x, f32* y);
// The system a car's kind holds (null none).
ParticleSysObjT* SparksGetSystem(s32 carIndex, s32 kind);
