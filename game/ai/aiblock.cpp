// The AI block's facts that race logic, the quick cautions, the pit manager
// and the race monitor read and write: pit requests and stops, the stall,
// the out-of-game flag, and where a car is on its reference line.
#include <cmath>

#include "game/ai/aicore.h"
#include "game/ai/ai.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "game/world/ptrack_query.h"

namespace {
AICarData_t* Data(const Car_t* car) { return car ? AICarGetData(car) : nullptr; }
const AILine_t* Ref(s32 i) {
  const Car_t* car = CarGetByIndex(i);
  return car ? car->ai.pRefLine : nullptr;
}
}  // namespace

// ---- race logic and the quick cautions --------------------------------------------------------
u8 AICarIsOutOfGame(const Car_t* car) {
  const AICarData_t* d = Data(car);
  return d ? d->bOutOfRace : 0;
}
void AICarSetOutOfGame(Car_t* car, u8 on) {
  if (AICarData_t* d = Data(car)) d->bOutOfRace = on;
}
// Slowing into the pits: a stop asked for and the car on a pit entry line.
u8 AICarGetPitEntry(const Car_t* car) {
  const AICarData_t* d = Data(car);
  return d && d->bPitting && car->ai.pCurLine && AILineIsPitEntryLineType(car->ai.pCurLine->loc.line.type) ? 1 : 0;
}
s32 AICarGetInStall(const Car_t* car) {
  const AICarData_t* d = Data(car);
  return d ? d->iInStall : 0;
}
void AICarSetInStall(Car_t* car, s32 on) {
  if (AICarData_t* d = Data(car)) d->iInStall = on;
}
void AICarRequestPit(Car_t* car, u32 serviceMask) {
  if (AICarData_t* d = Data(car)) {
    d->bPitting = 1;
    d->uPitServiceFlags = serviceMask;
  }
}
void AICarClearPitRequest(Car_t* car) {
  if (AICarData_t* d = Data(car)) d->bPitting = 0;
}
void AICarClearLeftSections(Car_t* car) {
  if (AICarData_t* d = Data(car)) d->bLeftSections = 0;
}
void AICarSetLeaveStall(Car_t* car, u8 on) {
  if (AICarData_t* d = Data(car)) d->bLeaveStall = on;
}
s16 AICarGetLastPitLap(const Car_t* car) {
  const AICarData_t* d = Data(car);
  return d ? d->iPitStopLap : 0;
}
s32 AICarGetLapsSincePit(const Car_t* car) {
  const AICarData_t* d = Data(car);
  return d ? s32(d->uPitValue0) : 0;
}
void AICarSetLapsSincePit(Car_t* car, s32 laps) {
  if (AICarData_t* d = Data(car)) d->uPitValue0 = u32(laps < 0 ? 0 : laps);
}
// The car's line is chosen afresh when it is next put on one.
void AICarResetLineSearch(Car_t* car) {
  if (!car) return;
  car->ai.iLineType = AI_LINE_NONE;
  car->ai.uLineSubIndex = 0;
}

// ---- the pit manager and the pit events --------------------------------------------------------
u32 AICarGetPitRequestFlags(const Car_t* car) {
  const AICarData_t* d = Data(car);
  return d ? d->uPitServiceFlags : 0;
}
f32 AICarGetPitCrewRating(const Car_t* car) {
  const AICarData_t* d = Data(car);
  if (!d) return 0.0f;
  const f32 r = d->fDrvPitQuality;
  return r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
}
void AICarAddPitStop(Car_t* car) {
  if (AICarData_t* d = Data(car)) ++d->uNumPitStops;
}
// The end of a stop: the pit-wait state lets the car leave its stall.
void AICarSetPitted(Car_t* car, u8 on) {
  if (AICarData_t* d = Data(car)) d->bLeaveStall = on;
}
void AICarSetPitNowAnswer(Car_t* car, u8 answer) {
  if (AICarData_t* d = Data(car)) d->uPitNowAnswer = answer;
}
void AICarSetPitEntryLap(Car_t* car, u16 lap) {
  if (AICarData_t* d = Data(car)) {
    d->uPrevPitStopLap = u16(d->iPitStopLap);
    d->iPitStopLap = s16(lap);
    d->uPitValue0 = 0;
  }
}

// ---- the race monitor -------------------------------------------------------------------------
f32 AICarGetReferenceLapPos(s32 car) {
  const AILine_t* ref = Ref(car);
  return ref ? PtkGetLapPos(ref->loc.segment, ref->loc.t) : 0.0f;
}
// A car without a reference record is not ruled out by distance.
f32 AICarReferenceDistSq(s32 a, s32 b) {
  const AILine_t* p = Ref(a);
  const AILine_t* q = Ref(b);
  if (!p || !q) return 0.0f;
  const f32 dx = q->afPoint[0] - p->afPoint[0], dy = q->afPoint[1] - p->afPoint[1], dz = q->afPoint[2] - p->afPoint[2];
  return dx * dx + dy * dy + dz * dz;
}
// The body's forward axis (its y axis) along the reference line's direction.
f32 AICarHeadingDotTrack(s32 car) {
  const Car_t* c = CarGetByIndex(car);
  const AILine_t* ref = Ref(car);
  if (!c || !ref || !c->pPhysObj) return 1.0f;
  // A record whose nearest point was never found has no direction yet.
  if (ref->afTangent[0] == 0.0f && ref->afTangent[1] == 0.0f) return 1.0f;
  const Vec4_t& y = c->pPhysObj->vYAxis;
  return y.vx * ref->afTangent[0] + y.vy * ref->afTangent[1];
}
