// Putting cars somewhere directly: on a line point, at a start position, in
// the pit stall, or out of the race; the pit-service repairs; a retired
// computer car's return; and the abort of a human player's stop.
#include <cstring>

#include "game/ai/aicore.h"
#include "game/ai/aievents.h"
#include "game/ai/aim_local.h"
#include "game/ai/aiservices.h"
#include "game/flow/gamemanager.h"
#include "game/world/bodydamage.h"
#include "game/race/gauges.h"
#include "game/race/pitmanager.h"
#include "game/render/anim.h"
#include "game/render/carobj.h"
#include "game/render/pitcrew.h"
#include "game/time/gamerand.h"
#include "game/world/cardamage.h"
#include "game/world/careffects.h"
#include "game/world/line.h"
#include "game/world/ptrack.h"

namespace {
// The line index within this type is the car's iPitStall, so each stall has its own line.
constexpr s32 kLineStallToPit = 10;
constexpr f32 kTireContact = 0.24574308f;
constexpr u32 kRenderGhost = 0x10;
// A car with this iControllerKind keeps its pitting data when AIAbortPlayerPitStop runs.
constexpr s32 kKindNoPitAbort = 2;
constexpr s32 kTornZones[4] = {8, 0, 7, 9};

// Service flags.
constexpr u32 kHalfFuel = 1, kFullFuel = 2, kLeftTires = 4, kRightTires = 8, kFourTires = 16, kLimitedRepair = 32;
// The tires each tire service changes, as bits of the damage record (bit w = tire w).
constexpr u8 kLeftBits = 0x05, kRightBits = 0x0A, kAllBits = 0x0F;

bool Local(const Car_t* c) { return aim::IsLocalHuman(c); }
void NotStuck(s32 i) {
  RMOSetLastStuckCheckLap(i, -1.0f);
  RMOSetCarIsStuck(i, 0);
}
// Angular velocity and momentum are cleared together, since the body stores both and clearing one
// would leave them disagreeing. Only yaw is touched.
void StopTurning(Car_t* car) {
  if (!car->pPhysObj) return;
  car->pPhysObj->vAngVelocity.vz = 0.0f;
  car->pPhysObj->vAngMomentum.vz = 0.0f;
}
void Stop(Car_t* car) {
  car->ai.fTargetSpeed = 0.0f;
  AICarSetSpeed(car);
  StopTurning(car);
}
// Position and yaw into the body; on the ground at the speed (mph); the AI
// and the race monitor see the car where it now is.
void PlaceAt(Car_t* car, const Vec3_t& p, s32 yaw, f32 mph) {
  // The yaw-only orientation leaves pitch and roll at zero, and putting the car on the ground
  // comes after. The car must have a physics object, which the callers check.
  const Orient3_t o{0, 0, yaw};
  PhysSetPositionAndOrientation(car->pPhysObj, &p, &o);
  CarPhysPutOnGroundAndSetPhysData(car, mph * AI_MPH_TO_FTPS);
  AIUpdateCarPosition(car);
  RMOResetLapPctForTeleport(car->iCarIndex);
  RMOSetLastStuckCheckLap(car->iCarIndex, -1.0f);
}
// Resets the tires to standing contact after a move. On a remote car the skid handles and the skid
// stop are left alone.
void Wheels(Car_t* car) {
  if (!car->pTires) return;
  const bool remote = car->iRemote != 0;
  for (s32 w = 0; w < 4; ++w) {
    CarTire_t& t = car->pTires[w];
    if (!remote) t.auSkid[0] = t.auSkid[1] = 0;
    // Odd wheels are the right-hand ones, as in kRightBits, and are drawn turned half round.
    t.iRenderYaw = (w & 1) ? MATH_ANGLE_HALFTURN : 0;
    t.fLoad = kTireContact;
    t.fSkidIntensity = 0.0f;
    if (!remote) BDStopSkid(car, w);
  }
}
// If the track lacks the stall, the teleport returns without moving the car, but the car is still
// stopped.
void ToStallLine(Car_t* car) {
  AICarTeleportRelativeToLine(car, kLineStallToPit, car->iPitStall, 0, 0.0f, 0.0f, 0.0f);
  Stop(car);
}
// Needs pDamage, which AICarRepair checks first. With bits 0x0A, tires 1 and 3 are renewed and
// uTireFlags 0x0F becomes 0x05.
void TireService(Car_t* car, u8 bits) {
  for (s32 w = 0; w < 4; ++w) {
    if (!(bits & (1u << w))) continue;
    SetPhysicsDamage(car, DZ_TIRE0 + w, 0.0f);
    if (car->pTires) car->pTires[w].fCondition = 1.0f;
  }
  car->pDamage->uTireFlags &= u8(~bits);
}
}  // namespace

namespace {
// The line point exists in the loaded track.
bool LinePointExists(s32 type, s32 line, s32 segment) {
  // The sign tests come before the unsigned comparisons, where a negative index would turn into a
  // huge one.
  if (!PTrack_pHdr || type < 0 || type >= s32(PTK_NUM_LINE_TYPES) || line < 0 || segment < 0) return false;
  return u32(line) < PtkGetNumLines(type) && u32(segment) < PtkGetNumLineSegs(type, u32(line));
}
}  // namespace

// Puts the car beside a line point, facing along the line, and rewrites its AI line record to
// match. The parameter t is the position within the segment, lateral is the distance to the right
// of the line, and speed is in mph.
void AICarTeleportRelativeToLine(Car_t* car, s32 type, s32 line, s32 segment, f32 t, f32 lateral, f32 speed) {
  AICarData_t* d = AICarGetData(car);
  // Without the line (no track loaded, a stall the track lacks) the car stays where it is.
  if (!d || !car->pPhysObj || !car->ai.pCurLine || !LinePointExists(type, line, segment)) return;
  const LineLocId_t loc{LineId_t{type, u8(line)}, u8(segment), t};
  Vec3_t p;
  LineGetPos(&loc, &p);
  s32 yaw = 0;
  Vec2_t fwd{}, side{};
  LineGetYawAndVectors(&loc, &yaw, &fwd, &side);
  PhysObj_t* b = car->pPhysObj;
  // The old yaw has to be read before PlaceAt overwrites it, because the spin comes from the
  // difference between the two headings.
  const s32 oldYaw = b->oAngles.vz;
  b->vAngVelocity = Vec4_t{};
  b->vAngMomentum = Vec4_t{};
  const f32 rate = _AngVelFromAngDiff(yaw, oldYaw, 1.0f);
  b->vAngVelocity.vz = rate;
  // Momentum is angular velocity divided by inverse inertia. An inverse inertia of 0 gives no
  // momentum instead of a division by zero. Callers that want the car at rest clear this spin
  // afterwards, as ToStallLine does through Stop.
  const f32 inv = Physics_Constants[b->uType < PHYSOBJ_NUM_TYPES ? b->uType : 0].afInvInertia[2];
  b->vAngMomentum.vz = inv != 0.0f ? rate / inv : 0.0f;
  // Sideways is to the right of the line's direction.
  const Vec3_t at{p.vx + fwd.vy * lateral, p.vy - fwd.vx * lateral, p.vz};
  // With a forward direction of (1, 0) and a lateral of 6, the car lands at p.vy - 6.
  PlaceAt(car, at, yaw, speed);
  // The record is filled after PlaceAt, so the requested line point stands over anything
  // AIUpdateCarPosition stored. afPoint is the point on the line itself; the sideways distance is
  // kept in fOffset.
  AILine_t* cur = car->ai.pCurLine;
  cur->loc = loc;
  cur->afPoint[0] = p.vx;
  cur->afPoint[1] = p.vy;
  cur->afPoint[2] = p.vz;
  cur->fOffset = lateral;
  cur->fInOut = PtkGetLineInOut(type, u32(line), u32(segment), t) + lateral;
  cur->afTangent[0] = fwd.vx;
  cur->afTangent[1] = fwd.vy;
  cur->afLateral[0] = side.vx;
  cur->afLateral[1] = side.vy;
  cur->iHeading = yaw;
  // No line change is pending after a teleport, so an older target cannot pull the car away.
  car->ai.iLineType = AI_LINE_NONE;
  car->ai.uLineSubIndex = 0;
  AICarCalcTargetBezierPos(car);
  d->fTargetInOut = lateral;
  AICarCalcAimPoint(car);
  car->ai.fTargetSpeed = speed;
  NotStuck(car->iCarIndex);
}

// Position and axes come from the placement; the line serves to look up the starting speed at its
// nearest point.
void AICarTeleportToInitPos(Car_t* car, const ptrack_car_pos_t* placement, s32 type, s32 line) {
  if (!AICarGetData(car) || !car->pPhysObj || !placement || !car->ai.pCurLine || !LinePointExists(type, line, 0))
    return;
  const s32 i = car->iCarIndex;
  const Vec4_t at{placement->pos.vx, placement->pos.vy, placement->pos.vz, 0.0f};
  AILineCalcNearestPoint(i, type, line, car->ai.pCurLine, &at);
  // This refers into pCurLine, which AILineCalcNearestPoint has just filled, so the speed is
  // looked up before later calls can change it.
  const LineLocId_t& l = car->ai.pCurLine->loc;
  const f32 mph = AISpeedsGet(l.line.type, l.line.index, l.segment, l.t);
  if (car->pTrackLoc) car->pTrackLoc->ground = placement->loc;
  PhysSetOrientationAndPosFromVectors(car->pPhysObj, &placement->axisX, &placement->axisY, &placement->axisZ,
                                      &placement->pos);
  CarPhysPutOnGroundAndSetPhysData(car, mph * AI_MPH_TO_FTPS);
  // On line type 0 the nearest point just found also becomes the reference line, and no position
  // update is made.
  if (type == 0 && car->ai.pRefLine) *car->ai.pRefLine = *car->ai.pCurLine;
  else AIUpdateCarPosition(car);
  RMOResetLapPctForTeleport(i);
  NotStuck(i);
}

// Resets the stop's progress and puts the car in its stall. A driving value of 1 starts it in pit
// driving, and other values leave it waiting.
void AICarTeleportToPitStall(Car_t* car, u8 repair, u8 showRepair, u8 driving) {
  AICarData_t* d = AICarGetData(car);
  if (!d || !car->pPhysObj) return;
  const s32 i = car->iCarIndex;
  ToStallLine(car);
  car->fFakeRevEndTime = 0.0f;
  d->bPitStopDone = 0;
  d->bPitting = 0;
  // The pit flags are set before AIStateChange, whose Enter function may look at them.
  RMOSetCarIsInPits(i, 1);
  RMOSetCarIsOnRoad(i, 0);
  Wheels(car);
  if (Local(car)) AISPitDrivingResetJackassPlayer(car->cPlayerIndex);
  // Clearing the state first makes AIStateChange see a change even if the car was already in the
  // chosen state, so its manoeuvre data is reset. The Exit function of the former state is not
  // run.
  RMOSetCarState(i, AI_STATE_NONE);
  AIStateChange(car, driving == 1 ? AI_STATE_PITDRIVING : AI_STATE_PITWAIT);
  car->ai.iMotionModel = 1;
  AIErrorReset(car);
  if (repair) AICarFullRepair(car);
  if (showRepair && Local(car)) {
    GaugesMgr_PressToRepair(car->cPlayerIndex, 0, 0);
    GaugesMgr_UpdateDamage(car->cPlayerIndex);
  }
  NotStuck(i);
}

// Parks the car in its stall and marks it out of the race. A computer car is hidden, while others
// are drawn as ghosts. With raceForPoints at 1, and fuel and tire stops allowed, the car is also
// marked to come back later.
void AICarTeleportOutOfGame(Car_t* car, u8 raceForPoints) {
  AICarData_t* d = AICarGetData(car);
  if (!d || !car->pPhysObj) return;
  const s32 i = car->iCarIndex;
  const bool computer = car->cPlayerIndex == CAR_PLAYER_AI;
  ToStallLine(car);
  d->bOutOfRace = 1;
  RMOSetCarIsInPits(i, 1);
  RMOSetCarIsOnRoad(i, 0);
  if (computer) CarObjSetVisibility(car, 0);
  else car->render.uFlags |= kRenderGhost;
  if (computer && car->pDamage) {
    BDRepairTires(car, 0);
    SetPhysicsDamage(car, DZ_FUELCELL, 1.0f);
    // This zone holds fuel used, so 0 is a full tank.
    SetPhysicsDamage(car, DZ_FUEL, 0.0f);
    SetPhysicsDamage(car, DZ_ENGINE, 1.0f);
    SetPhysicsDamage(car, DZ_RADIATOR, 1.0f);
  }
  if (raceForPoints == 1 && GameManagerIsPittingForFuelAndTiresAllowed()) {
    // Shown with its damaged panels torn off while it sits out.
    if (car->pBodyDamage)
      for (const s32 z : kTornZones)
        if (BDGetZoneDamageLevel(car, z) > 1 && PosRandF() < 0.5f && BDGetCarZoneState(car, z) == 0) {
          BDSetCarZoneState(car, z, 2);
          BDSetCarZoneDamage(car, z, 128);
          BDUpdateCarShader(car);
        }
    BDRebuildCarParts(car);
    d->bWillReturnToRace = 1;
    d->bOutForPoints = 1;
  } else if (computer) {
    BDRepairCar(car, 0.0f);
    BDRebuildCarParts(car);
  }
  // Here the old state is kept, so a car already waiting keeps its manoeuvre data, though Exit and
  // Enter still run.
  AIStateChange(car, AI_STATE_PITWAIT);
  AIErrorReset(car);
  NotStuck(i);
}

// Draws a random number on each call that passes the first tests, so repeated calls can disagree.
// With 100 laps and the leader on lap 30, 70% remain and the car may return; on lap 41, 59% is too
// little.
u8 AICarWillRaceForPoints(const Car_t* car) {
  const AICarData_t* d = AICarGetData(car);
  if (!d || d->bReturnedToRace || RSGetRaceType() != RS_RACETYPE_RACE || GameGetAllStarType() != 0) return 0;
  if (PosRandF() > 0.3f) return 0;
  const s32 laps = GameGetNumLaps();
  const Car_t* leader = CarGetLeader();
  const s16 left = s16(laps - (leader ? RMOGetLapNum(leader->iCarIndex) : 0));
  // A race without laps has none left to race for.
  if (laps <= 0 || f32(left) / f32(laps) < 0.6f) return 0;
  // A one-lap race passes the share test at 1/1 but is refused here.
  return left > 1 ? 1 : 0;
}

// Only flags, visibility and race state change here; the car is not moved. bReturnedToRace makes
// AICarWillRaceForPoints refuse a second return.
void AICarReturnToRace(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  const s32 i = car->iCarIndex;
  d->bPitting = 0;
  d->bOutOfRace = d->bOutForPoints = d->bWillReturnToRace = 0;
  d->bLeaveStall = 1;
  d->bReturnedToRace = 1;
  CarObjSetVisibility(car, 1);
  RMOForceRaceFinishTime(i, 0.0f);
  RMOSetCarRaceState(i, 3);
  NotStuck(i);
  NSpeechPlayCarReturning(car);
}

void AICarRepair(Car_t* car) {
  const AICarData_t* d = AICarGetData(car);
  if (!d || !car->pDamage) return;
  const u32 f = d->uPitServiceFlags;
  if (f & kLimitedRepair) LimitedRepair(car, 1.75f, 0);
  f32 fuel = car->pDamage->fFuelUsed;
  // Half a tank takes 0.5 off the fuel used, so 0.7 becomes 0.2 and 0.3 stops at 0. It wins over a
  // full fill if both flags are set.
  if (f & kHalfFuel) fuel = fuel - 0.5f < 0.0f ? 0.0f : fuel - 0.5f;
  else if (f & kFullFuel) fuel = 0.0f;
  SetPhysicsDamage(car, DZ_FUEL, fuel);
  // The tire sides as the stop was timed: 0x4 with 0x8 (or 0x10) is all four.
  u32 left = 0, right = 0;
  PitManagerTiresOfRequest(f, &left, &right);
  if (left && right) TireService(car, kAllBits);
  else if (right) TireService(car, kRightBits);
  else if (left) TireService(car, kLeftBits);
}

void AICarFullRepair(Car_t* car) {
  if (!AICarGetData(car) || !car->pDamage) return;
  LimitedRepair(car, 0.0f, 0);
  if (car->pBodyDamage) {
    BDForceDamageReset(car);
    BDResetPaletteDamage(car);
    for (s32 z = 0; z <= 10; ++z) {
      BDSetCarZoneState(car, z, 0);
      BDSetCarZoneDamage(car, z, 0);
    }
    // The first three entries of both arrays keep their values.
    std::memset(car->pBodyDamage->aTarget + 3, 0, sizeof car->pBodyDamage->aTarget - 3);
    std::memset(car->pBodyDamage->aUnderside + 3, 0, 12 - 3);
  }
  CarDamage_t* dm = car->pDamage;
  for (s32 z = 0; z <= 10; ++z) dm->aZone[z] = 0;
  for (f32& w : dm->afTire) w = 0.0f;
  dm->uArea1 = dm->uArea2 = dm->uTotal = 0;
  dm->fFuelUsed = 0.0f;
  if (car->pTires)
    for (s32 w = 0; w < 4; ++w) car->pTires[w].fCondition = 1.0f;
}

// The controller kind guards only the pitting data; the running pit action of a car driven here is
// stopped either way.
void AIAbortPlayerPitStop(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  if (car->iControllerKind != kKindNoPitAbort) {
    d->EndLine = LineId_t{AI_LINE_NONE, 0};
    d->bPitting = 0;
    d->bPitStopAborted = 1;
    if (RMOGetCarState(car->iCarIndex) == AI_STATE_PITDRIVING) {
      car->ai.iLineType = 1;
      car->ai.uLineSubIndex = u8(AISSelectFastLineForPitting(car));
    } else {
      car->ai.iLineType = 0;
      car->ai.uLineSubIndex = 0;
    }
  }
  if (car->iRemote == 0) {
    PitActionStopCurrent(1);
    if (RSGetRaceType() != RS_RACETYPE_DEMO) AnmsLoadInitSeq();
  }
}
