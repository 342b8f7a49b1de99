// Flame trails: a car whose fuel tank burns leaves short-lived burning
// patches on the track, one a foot, at most eight at once.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct Car_t;
struct ParticleSysObjT;

constexpr s32 FLAMETRAIL_NUM_EMITTERS = 8;
constexpr Vec3_t DROP_POINT_OFFSET = {0.0f, -5.5f, 0.0f};

struct FlameTrailCar_t {
  Car_t* pCar;
  Vec3_t vLocalDrop;
  Vec3_t vLastDrop;
};
struct FlameTrailEmitter_t {
  Mat_t mPlacement;
  f32 fLife;
  ParticleSysObjT* pSys;
};
extern FlameTrailCar_t _FlameTrail_aCars[1];
extern FlameTrailEmitter_t _FlameTrail_aEmitters[FLAMETRAIL_NUM_EMITTERS];
extern s32 _FlameTrail_iNumEmitters;

// FlameTrailInit, FlameTrailShutdown, FlameTrailReset and FlameTrailUpdate
// are declared in effects.h.
void FlameTrailStart(Car_t* car);
void FlameTrailStop(Car_t* car);
