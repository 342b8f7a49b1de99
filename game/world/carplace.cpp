// Starting positions: putting the same car records back into a defined
// place between the parts of a race weekend.
//
// [SECTION] Single cars
// [SECTION] Parking in the stall
// [SECTION] Placements
#include <cmath>

#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/world/track.h"
#include "game/render/carobj.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/line.h"
#include "game/world/ptrackloc.h"

namespace {
// AI line types and states used here.
constexpr s32 kLineNone = 20;
constexpr s32 kLineFast = 1;
constexpr s32 kLinePitStall = 10;
constexpr s32 kLinePitBypass = 11;
constexpr s32 kLineParked = 6;
enum : s32 { kPreRace = 1, kRace = 2, kPitWait = 6, kPaceCarOut = 8, kPace = 10, kTutorial = 13 };
// Start-position tables.
enum : s32 { kPosPreRace = 1, kPosRace = 2, kPosPaceCarPreRace = 7, kPosPaceCar = 8 };
// The factor multiplies the target and the top speed alike, so a car given 100 for both leaves
// with 150 for both.
constexpr f32 kOvalBoost = 1.5f;

bool IsPace(const Car_t* car) { return car->pInfo->iCarType == CAR_TYPE_PACE; }
bool IsComputerSlot(const Car_t* car) { return car->cPlayerIndex == CAR_PLAYER_AI; }

// Races on ovals start faster: the speeds AICarInitData has just worked out
// are raised once per placement.
void OvalBoost(Car_t* car) {
  // Both speeds are multiplied in place, so a second call on the same values would give 1.5 * 1.5
  // = 2.25 times the speed. Callers therefore run it once per car, straight after AICarInitData.
  if (RSGetRaceType() != 3 || TrackGetTrackType() != 0) return;
  car->ai.fTargetSpeed *= kOvalBoost;
  car->ai.fTopSpeed *= kOvalBoost;
}

// Fast line 1 is the inside of the first row's pole side.
s32 FastLineFor(s32 position) {
  const bool even = (position & 1) == 0;
  if (TrackIsClockwise()) return even ? 2 : 1;
  return even ? 1 : 2;
}

// The grid slot of a car: its qualifying position, or for a car without a
// time the slots after the timed cars, in car order, as creation numbers
// them (the qualifying position alone would stack every untimed car on one
// slot).
s32 GridPosition(const Car_t* car) {
  const s32 series = GameGetActiveSeries();
  // A time of -1 means the driver has none. The pace car gets 0 from CarGetQualifyingPosition, the
  // same number as the first car on the grid, which is why the placements below give it a position
  // table of its own.
  if (IsPace(car) || QualifyGetTime(series, car->pInfo->iDriverId) != -1) return CarGetQualifyingPosition(car);
  // The whole list has to be walked, because every timed car counts, even one with a higher index.
  // With cars 0 to 4 and times for cars 1 and 3 only, timed is 2, so cars 0, 2 and 4 get positions
  // 2, 3 and 4.
  s32 timed = 0, earlier = 0;
  for (const Car_t* c = GetFirstCar(); c; c = GetNextCar(const_cast<Car_t*>(c))) {
    if (IsPace(c)) continue;
    if (QualifyGetTime(series, c->pInfo->iDriverId) != -1) ++timed;
    else if (c->iCarIndex < car->iCarIndex) ++earlier;
  }
  return timed + earlier;
}

void PutOnGround(Car_t* car, f32 speed) { CarPhysPutOnGroundAndSetPhysData(car, speed); }

void ActiveCollidable(Car_t* car, u8 on) {
  RMOSetCarActive(car->iCarIndex, on);
  RMOSetCarCollidable(car->iCarIndex, on);
}

// What a parked car's AI and race-monitor records say.
void ParkedValues(Car_t* car) {
  // Has to follow AICarInitData, which works out driving speeds that the zero here replaces. The
  // line type says parked (6), while the line the car is actually put on is its pit stall line
  // (10).
  car->ai.iLineType = kLineParked;
  car->ai.uLineSubIndex = 0;
  car->ai.iMotionModel = 1;
  RMOSetCarIsInPits(car->iCarIndex, 1);
  RMOSetCarIsOnRoad(car->iCarIndex, 0);
  car->ai.fTargetSpeed = 0.0f;
  car->ai.uPitStatus = 0;
  AILineSetCarOnLine(car, kLinePitStall, u8(car->iPitStall));
}

// The parked-car sequence: teleported into the stall, stopped.
void ParkInStall(Car_t* car, u8 active) {
  // Initialisation comes first because the teleport and the parked values overwrite parts of it.
  // The active flag decides whether the parked car is both active and collidable in the race
  // monitor. The AI state is left to the caller, who sets it afterwards.
  AICarInitData(car);
  initPhysics(car);
  AICarTeleportRelativeToLine(car, kLinePitStall, car->iPitStall, 0, 0.0f, 0.0f, 0.0f);
  ActiveCollidable(car, active);
  ParkedValues(car);
  PutOnGround(car, 0.0f);
}

Vec3_t Sub3(const Vec3_t& a, const Vec3_t& b) { return {a.vx - b.vx, a.vy - b.vy, a.vz - b.vz}; }
Vec3_t Norm(const Vec3_t& v) {
  Vec3_t r;
  Vec3Normalize(&r, &v);
  return r;
}
Vec3_t Cross3(const Vec3_t& a, const Vec3_t& b) {
  Vec3_t r;
  Vec3CrossProduct(&r, &a, &b);
  return r;
}
}  // namespace

// ---- [SECTION] Single cars ---------------------------------------------------------------------------
void _CarSetStartingPosition(Car_t* car, s32 index, s32 type) {
  // Without a track model (a simulated race) the cars keep their place.
  if (!PTrack_pHdr) return;
  ptrack_car_pos_t pos{};
  // A negative index is turned away before the cast, since -1 as u32 would be 4294967295.
  if (index < 0 || !PtkGetInitPos(u32(index), u32(type), 0, &pos)) return;
  // Track location and body pose come from the same table record, so the two agree after the move.
  car->pTrackLoc->ground = pos.loc;
  PhysSetOrientationAndPosFromVectors(car->pPhysObj, &pos.axisX, &pos.axisY, &pos.axisZ, &pos.pos);
}

void _CarSetToStopToPitLine(Car_t* car) {
  // A stall the model has no line for leaves the car where it is.
  if (!PTrack_pHdr || car->iPitStall < 0 || u32(car->iPitStall) >= PtkGetNumLines(kLinePitStall)) return;
  const Vec3_t* cv = PtkGetFirstSegCVs(kLinePitStall, u32(car->iPitStall));
  const Vec4_t p0{cv[0].vx, cv[0].vy, cv[0].vz, 1.0f};
  PTrackLoc_t loc{};
  PtkPointLoc(&p0, &loc);
  // Preset to +z, so the cross products below still have a usable vector if the lookup writes
  // nothing.
  Vec3_t normal{0.0f, 0.0f, 1.0f};
  PtkGetNormal(&loc, &normal);
  // A first segment whose first two points coincide still has a direction: the third point's.
  Vec3_t forward = Sub3(cv[1], cv[0]);
  if (cv[1].vx == cv[0].vx && cv[1].vy == cv[0].vy && cv[1].vz == cv[0].vz) forward = Sub3(cv[2], cv[0]);
  forward = Norm(forward);
  // The ground normal need not be at right angles to the line, so up is rebuilt from side and
  // forward instead of being copied from it. With forward (0, 1, 0) and normal (0, -0.6, 0.8),
  // side becomes (1, 0, 0) and up (0, 0, 1), which gives three perpendicular unit axes.
  const Vec3_t side = Norm(Cross3(forward, normal));
  const Vec3_t up = Norm(Cross3(side, forward));
  car->pTrackLoc->ground = loc;
  PhysSetOrientationAndPosFromVectors(car->pPhysObj, &side, &forward, &up, &cv[0]);
}

// Moves the car to the point of the given fast line nearest to where its body is now, so the car
// must already stand at its rough starting place. Callers run _CarSetStartingPosition first.
void CarSnapToFastLine(Car_t* car, s32 fastLine) {
  car->ai.iLineType = kLineNone;
  car->ai.uLineSubIndex = 0;
  // A car without a current line uses this local one for the search. Only its location is read,
  // before the function returns, and the car never keeps a pointer to it.
  AILine_t scratch{};
  AILine_t* line = car->ai.pCurLine ? car->ai.pCurLine : &scratch;
  const Vec4_t at = car->pPhysObj->vPosition;
  AILineCalcNearestPoint(car->iCarIndex, kLineFast, fastLine, line, &at);
  // The target speed is handed over as it stands here, so a change such as OvalBoost has to be
  // made before the snap.
  AICarTeleportRelativeToLine(car, line->loc.line.type, line->loc.line.index, line->loc.segment, line->loc.t,
                              0.0f, car->ai.fTargetSpeed);
  AICarCalcTargetBezierPos(car);
}

void _CarSnapToPitBypassLine(Car_t* car) {
  car->ai.iLineType = kLineNone;
  car->ai.uLineSubIndex = 0;
  // Odd cars take the second set of bypass lines.
  const s32 index = (car->iCarIndex & 1) ? s32(TrackGetNumPitRoads()) : 0;
  AILine_t scratch{};
  AILine_t* line = car->ai.pCurLine ? car->ai.pCurLine : &scratch;
  const Vec4_t at = car->pPhysObj->vPosition;
  AILineCalcNearestPoint(car->iCarIndex, kLinePitBypass, index, line, &at);
  AICarTeleportRelativeToLine(car, line->loc.line.type, line->loc.line.index, line->loc.segment, line->loc.t,
                              0.0f, car->ai.fTargetSpeed);
  AICarCalcTargetBezierPos(car);
}

// ---- [SECTION] Placements -------------------------------------------------------------------------------
void CarSetPreGreenPositions() {
  const s32 raceType = RSGetRaceType();
  const s32 state = getCarState(raceType);
  const bool client = GameIsOnlineClient();
  for (Car_t* car = GetFirstCar(); car; car = GetNextCar(car)) {
    AICarInitData(car);
    OvalBoost(car);
    initPhysics(car);
    const s32 position = GridPosition(car);
    RMOInitRaceLogicData(car, position, state);
    // Everything after this block moves cars, so an online client stops here with positions
    // untouched. State and visibility are set inside the block because the continue skips the
    // calls further down.
    if (client) {
      AIStateChange(car, IsPace(car) ? kPaceCarOut : kPace);
      CarObjSetVisibility(car, 1);
      continue;
    }
    if (IsPace(car)) {
      _CarSetStartingPosition(car, 0, kPosPaceCar);
      _CarSetPaceCar(raceType);
    } else {
      _CarSetStartingPosition(car, position, kPosRace);
    }
    // The AI's view of the position is refreshed after the grid placement, before the state change
    // and the snap use it, and once more below when the car has reached its final place.
    AIUpdateCarPosition(car);
    if (IsPace(car)) {
      AIStateChange(car, kPaceCarOut);
    } else {
      AIStateChange(car, kPace);
      CarSnapToFastLine(car, FastLineFor(position));
    }
    // Comes after the snap, since the teleport would undo an earlier ground placement. The car
    // gets its target speed here and so starts rolling.
    PutOnGround(car, car->ai.fTargetSpeed);
    AIUpdateCarPosition(car);
    car->ai.fSteering = 0.0f;
    AICarCalcAimPoint(car);
    CarObjSetVisibility(car, 1);
  }
  AISPaceStateInitPreRaceLines();
  _CarVerifyOwnershipAndControllership();
}

void CarSetPreRacePositions() {
  const s32 raceType = RSGetRaceType();
  const bool client = GameIsOnlineClient();
  for (Car_t* car = GetFirstCar(); car; car = GetNextCar(car)) {
    AICarInitData(car);
    initPhysics(car);
    const s32 position = GridPosition(car);
    if (!client) {
      if (IsPace(car)) {
        _CarSetStartingPosition(car, 0, kPosPaceCarPreRace);
        _CarSetPaceCar(raceType);
      } else {
        _CarSetStartingPosition(car, position, kPosPreRace);
      }
      AIUpdateCarPosition(car);
      AIStateChange(car, kPreRace);
      PutOnGround(car, car->ai.fTargetSpeed);
      // Recorded only after the car has been put on the ground, so the start position is the
      // settled one and not the raw table entry.
      car->ai.vStartPos = car->pPhysObj->vPosition;
    } else {
      AIStateChange(car, kPreRace);
    }
    car->pPhysics->fRpm = 0.0f;
    CarObjSetVisibility(car, 1);
  }
  _CarVerifyOwnershipAndControllership();
}

// Works in two passes over the car array, with the players' cars in the first slots and the
// remaining cars behind them. The later cars are handled first, and both groups end up with the
// parked values.
void CarSetPracticePositions() {
  const bool client = GameIsOnlineClient();
  const s32 players = GameGetNumPlayers();
  const s32 numCars = GameGetNumCars();
  for (s32 i = players; i < numCars && i < CAR_MAX; ++i) {
    Car_t* car = &cars[i];
    AICarInitData(car);
    initPhysics(car);
    if (!client) {
      AICarTeleportRelativeToLine(car, kLinePitStall, car->iPitStall, 0, 0.0f, 0.0f, 0.0f);
      ActiveCollidable(car, 1);
    }
    AIUpdateCarPosition(car);
    car->ai.vStartPos = car->pPhysObj->vPosition;
    ParkedValues(car);
    PutOnGround(car, 0.0f);
    if (IsPace(car)) {
      AIStateChange(car, kPaceCarOut);
      CarObjSetVisibility(car, 0);
      // Switches off what the call above switched on, and also covers an online client, where that
      // call was skipped.
      ActiveCollidable(car, 0);
    } else {
      RMOSetCarState(car->iCarIndex, 0);
      AIStateChange(car, kPitWait);
      AICarFullRepair(car);
      CarObjSetVisibility(car, 1);
      CarObjSetGhost(car, 0);
    }
  }
  for (s32 i = 0; i < players && i < CAR_MAX; ++i) {
    Car_t* car = &cars[i];
    AICarInitData(car);
    initPhysics(car);
    RMOInitRaceLogicData(car, i, 3);
    _CarSetToStopToPitLine(car);
    // A remote player's car is still given its stall pose and parked values, but is neither
    // grounded nor activated here.
    if (car->iRemote == 0) {
      PutOnGround(car, 0.0f);
      ActiveCollidable(car, 1);
    }
    ParkedValues(car);
    RMOSetCarState(car->iCarIndex, 0);
    AIStateChange(car, kPitWait);
  }
  _CarVerifyOwnershipAndControllership();
}

void CarResetLocalPracticePositions() {
  const s32 local = GameGetNumPlayersLocal();
  // The test on cars makes this a no-op while there is no car array.
  for (s32 i = 0; i < local && i < CAR_MAX && cars; ++i) {
    Car_t* car = &cars[i];
    AICarInitData(car);
    initPhysics(car);
    // These monitor calls take the array slot, where others take iCarIndex, so the two must be
    // equal for local players.
    RMOSetCarRaceState(i, 3);
    RMOSetLapPctComplete(i, 0.0f);
    RMOSetLapTime(i, 0.0f);
    RMOSetPrevLapPctComplete(i, 0.0f);
    _CarSetToStopToPitLine(car);
    PutOnGround(car, 0.0f);
    ActiveCollidable(car, 1);
    ParkedValues(car);
    RMOSetCarState(i, 0);
    AIStateChange(car, kPitWait);
  }
}

// In a race weekend all cars are parked, active and collidable, and computer cars are hidden.
// Otherwise local players start from the pit bypass line, while the rest are parked, hidden and
// taken out of collisions.
void CarSetQualifyingPositions() {
  if (RSRaceTypeIsRaceWeekend()) {
    for (Car_t* car = GetFirstCar(); car; car = GetNextCar(car)) {
      ParkInStall(car, 1);
      AIStateChange(car, IsPace(car) ? kPaceCarOut : kPitWait);
      if (IsComputerSlot(car)) CarObjSetVisibility(car, 0);
    }
    _CarVerifyOwnershipAndControllership();
    return;
  }
  const s32 local = GameGetNumPlayersLocal();
  const bool client = GameIsOnlineClient();
  for (Car_t* car = GetFirstCar(); car; car = GetNextCar(car)) {
    const s32 i = car->iCarIndex;
    if (i < local) {
      car->ai.aStatus[0] = 0;
      AICarInitData(car);
      initPhysics(car);
      // The pre-race slot only supplies the point from which the nearest place on the bypass line
      // is searched.
      _CarSetStartingPosition(car, i, kPosPreRace);
      _CarSnapToPitBypassLine(car);
      CarObjSetVisibility(car, 1);
      if (client) car->iControllerKind = 0;
      RMOInitRaceLogicData(car, i, 3);
      AIStateChange(car, kPreRace);
      PutOnGround(car, car->ai.fTargetSpeed);
    } else {
      ParkInStall(car, 0);
      if (IsPace(car)) {
        AIStateChange(car, kPaceCarOut);
      } else {
        if (CarIsHuman(car)) RMOSetCarState(i, 0);
        AIStateChange(car, kPitWait);
      }
      CarObjSetVisibility(car, 0);
      car->iControllerKind = 0;
    }
  }
  _CarVerifyOwnershipAndControllership();
}

void CarSetChallengeDemoPositions() {
  for (Car_t* car = GetFirstCar(); car; car = GetNextCar(car)) {
    AICarInitData(car);
    OvalBoost(car);
    initPhysics(car);
    const s32 position = GridPosition(car);
    RMOInitRaceLogicData(car, position, 3);
    if (IsPace(car)) _CarSetStartingPosition(car, 0, kPosPaceCarPreRace);
    else _CarSetStartingPosition(car, position, kPosRace);
    if (CarPace) _CarSetPaceCar(3);
    AIUpdateCarPosition(car);
    // The pace car gets neither a state change nor a snap here and stays on its pre-race slot.
    if (!IsPace(car)) {
      AIStateChange(car, kRace);
      CarSnapToFastLine(car, FastLineFor(position));
    }
    PutOnGround(car, car->ai.fTargetSpeed);
    AIUpdateCarPosition(car);
    AICarCalcAimPoint(car);
  }
}

void CarSetTutorialPositions() {
  // This distance carries over from car to car. With an offset of 100 and cars 16 long, a player
  // listed first is placed at 100 and the computer cars after it at 180 and 260. A human car later
  // in the list would take over the distance reached so far.
  f32 d = TrackGetQualifyDistOffset();
  const f32 v = TrackGetQualifySpeedOffset();
  for (Car_t* car = GetFirstCar(); car; car = GetNextCar(car)) {
    AICarInitData(car);
    initPhysics(car);
    if (IsPace(car)) {
      AIStateChange(car, kPaceCarOut);
      continue;
    }
    _CarSetStartingPosition(car, 0, kPosRace);
    // Computer cars line up five car lengths apart beyond the player.
    if (!CarIsHuman(car)) d += 5.0f * Physics_Constants[car->pPhysObj->uType].fLength;
    AIUpdateCarPosition(car);
    if (car->ai.pRefLine && PTrack_pHdr) {
      LineLocId_t& ref = car->ai.pRefLine->loc;
      // The reference line's location is both start and result, so it is advanced in place and the
      // teleport below reads the new spot.
      LineTravel(&ref, d, &ref, nullptr);
      AICarTeleportRelativeToLine(car, ref.line.type, ref.line.index, ref.segment, ref.t, 0.0f, 0.0f);
    }
    CarSnapToFastLine(car, 0);
    AIUpdateCarPosition(car);
    AICarCalcAimPoint(car);
    AIManeuverUpdateSpeed(car);
    // Set after AIManeuverUpdateSpeed so that this value stands, and before PutOnGround, which
    // takes it as the car's speed.
    car->ai.fTargetSpeed = car->ai.fTopSpeed + v;
    RMOInitRaceLogicData(car, car->iCarIndex, 3);
    AIStateChange(car, kTutorial);
    PutOnGround(car, car->ai.fTargetSpeed);
  }
}

// Every car handled here ends up parked, hidden and not collidable. Players' cars take their pose
// from the stall line's points, the others from the teleport in ParkInStall.
void CarSetSpeedzoneDemoPositions() {
  const s32 players = GameGetNumPlayers();
  const s32 numCars = GameGetNumCars();
  for (s32 i = players; i < numCars && i < CAR_MAX; ++i) {
    Car_t* car = &cars[i];
    ParkInStall(car, 0);
    if (IsPace(car)) {
      AIStateChange(car, kPaceCarOut);
    } else {
      RMOSetCarState(i, 0);
      AIStateChange(car, kPitWait);
      AICarFullRepair(car);
    }
    CarObjSetVisibility(car, 0);
  }
  for (s32 i = 0; i < players && i < CAR_MAX; ++i) {
    Car_t* car = &cars[i];
    AICarInitData(car);
    initPhysics(car);
    RMOInitRaceLogicData(car, i, 3);
    _CarSetToStopToPitLine(car);
    PutOnGround(car, 0.0f);
    ActiveCollidable(car, 0);
    ParkedValues(car);
    AIStateChange(car, kPitWait);
    CarObjSetVisibility(car, 0);
  }
}
