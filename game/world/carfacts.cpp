// The facts race control reads of a car, taken from the car record and the
// sub-records it points at: the body, tires, damage, physics summary, the
// AI's line records and the renderer's in-view word. Each answers 0 (or a
// neutral value) for a car whose records are missing.
#include <cmath>

#include "game/ai/ai.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"

namespace {
constexpr s8 kReverseGear = 5;
constexpr u8 kNoDraftLeader = 255;
constexpr s32 kNoLine = 20;
constexpr s32 kFastLine = 1;

f32 Dot2(const f32* a, const f32* b) { return a[0] * b[0] + a[1] * b[1]; }
}  // namespace

Car_t* CarGetLeader() { return CarLeader; }

s32 CarGetPlayerIndex(const Car_t* car) { return car ? car->cPlayerIndex : CAR_PLAYER_NONE; }

s32 CarGetType(const Car_t* car) { return car && car->pInfo ? car->pInfo->iCarType : 0; }

u8 CarGetMotion(const Car_t* car, f32 velocity[3], f32 forward[3], u8* reverse) {
  if (!car || !car->pPhysObj) return 0;
  const PhysObj_t* body = car->pPhysObj;
  velocity[0] = body->vVelocity.vx;
  velocity[1] = body->vVelocity.vy;
  velocity[2] = body->vVelocity.vz;
  // The body's y axis points along the car.
  forward[0] = body->vYAxis.vx;
  forward[1] = body->vYAxis.vy;
  forward[2] = body->vYAxis.vz;
  *reverse = car->pPhysics && car->pPhysics->cGear == kReverseGear ? 1 : 0;
  return 1;
}

u8 CarIsRemote(const Car_t* car) { return car && car->iRemote != 0 ? 1 : 0; }


u8 CarGetDraftLock(const Car_t* car, s32* leader) {
  if (!car || !car->pPhysics) return 0;
  const CarPhysics_t* phys = car->pPhysics;
  if (phys->uDraftCloseTicks == 0 || phys->uDraftLeader == kNoDraftLeader) return 0;
  if (leader) *leader = phys->uDraftLeader;
  return 1;
}

u8 CarGetYellowFacts(const Car_t* car, CarYellowFacts_t* facts) {
  if (!car || !facts || !car->pPhysObj || !car->pTires || !car->pDamage || !car->pPhysics || !car->ai.pRefLine ||
      !car->ai.pCurLine)
    return 0;
  const PhysObj_t* body = car->pPhysObj;
  const AILine_t* ref = car->ai.pRefLine;
  *facts = {};
  facts->engineHealth = car->pDamage->fEngine;
  // The engine runs while it turns.
  facts->engineRunning = car->pPhysics->fRpm > 0.0f ? 1 : 0;
  facts->flatTireBits = car->pDamage->uTireFlags;
  for (s32 t = 0; t < 4; ++t)
    if (car->pTires[t].fLoad != 0.0f) facts->anyTireLoaded = 1;
  facts->parked = car->ai.iMotionModel == 1 ? 1 : 0;
  const f32 forward[2] = {body->vYAxis.vx, body->vYAxis.vy};
  facts->forwardDotTangent = Dot2(forward, ref->afTangent);
  // A car standing still moves in no direction.
  f32 u[2] = {body->vVelocity.vx, body->vVelocity.vy};
  const f32 len = std::sqrt(Dot2(u, u));
  if (len > 0.0f) {
    u[0] /= len;
    u[1] /= len;
    facts->motionDotTangent = Dot2(u, ref->afTangent);
  }
  facts->onPitEntryLine = AILineIsPitEntryLineType(car->ai.pCurLine->loc.line.type) ? 1 : 0;
  facts->crawlLineCheck =
      (car->ai.iLineType == kFastLine || car->ai.iLineType == kNoLine) && car->ai.pCurLine->loc.line.type == kFastLine
          ? 1
          : 0;
  facts->aiTargetSpeed = car->ai.fTargetSpeed;
  return 1;
}

u8 CarGetLineFacts(const Car_t* car, CarLineFacts_t* facts) {
  if (!car || !facts || !car->pPhysObj || !car->pTires || !car->ai.pCurLine) return 0;
  const AILine_t* line = car->ai.pCurLine;
  *facts = {};
  facts->surface = s32(car->pTires[0].uSurface);
  facts->heading = car->pPhysObj->oAngles.vz;
  facts->lineHeading = line->iHeading;
  facts->tangent[0] = line->afTangent[0];
  facts->tangent[1] = line->afTangent[1];
  facts->lateral[0] = line->afLateral[0];
  facts->lateral[1] = line->afLateral[1];
  // Drawn, and in a slice some view can see.
  if (car->render.uInView && car->pTrackLoc && PTrack_pHdr)
    facts->visible = PtkIsSliceVisible(PtkLocSlice(&car->pTrackLoc->ground)) != 2 ? 1 : 0;
  return 1;
}
