// The AI car states' shared pieces: the layouts of the state data the
// states keep in their 72 bytes, the formation records of the pacing states,
// and the small car tests several states make.
#pragma once
#include <cstring>

#include "game/ai/aicore.h"
#include "game/ai/ai.h"
#include "game/world/car.h"

// ---- [SECTION] State data layouts ----------------------------------------------------------
// Race: the game time (ms) the car entered the state (plus the start delay
// of some game modes).
struct AISRaceData_t {
  u32 uEntryTime;
};
// PitDriving: the car on its pit reference line, its extents across it and
// its speed along it, and the race monitor's in-pits answer last time.
struct AISPitDrivingData_t {
  AILine_t RefLine;
  f32 fInnerExtent;
  f32 fOuterExtent;
  f32 fRefSpeed;
  u8 bInPits;
};
// Pace: the wander around the formation place and its decision clock (ticks).
struct AISPaceData_t {
  f32 fLateralWander;
  f32 fGapWander;
  u32 uLateralInterval;
  u32 uGapInterval;
  u32 uLastLateral;
  u32 uLastGap;
};
static_assert(sizeof(AISPitDrivingData_t) <= sizeof(AIStateData_t::aData));
static_assert(sizeof(AISPaceData_t) <= sizeof(AIStateData_t::aData));

// The state data read as a layout; the 72 bytes start 4-aligned.
template <class T>
T* AISStateData(const Car_t* car) {
  static_assert(alignof(T) <= alignof(s32));
  AICarData_t* d = AICarGetData(car);
  return d ? reinterpret_cast<T*>(d->StateData.aData) : nullptr;
}

// ---- [SECTION] Formation records ------------------------------------------------------------
struct AISPaceInfo_t {
  f32 fLateralOffset;  // -6.25, 0 or 6.25
  u32 uBeside;         // 1: level with the partner
  Car_t* pLeader;
  Car_t* pPartner;
};
// The formation record of a car index (null outside the table).
AISPaceInfo_t* AISPaceGetInfo(s32 car);
void AISPaceCarExitStall(Car_t* car);

// ---- [SECTION] Shared operations --------------------------------------------------------------
// Pit-road entry type of a human car reaching pit road (0..7).
s32 _AISPlayerGetEntryType(Car_t* car);
void AISPlayerHandlePitEntry(Car_t* car);
void AISPitDrivingUpdatePitRefData(Car_t* car);
void AISPitDrivingHandleStallEntry(Car_t* car);
// On pit road: Recover while the car is stuck (before its stop), else the pit
// manoeuvre; then the stall-entry checks.
void AISPitDrivingRecoverOrPit(Car_t* car);
u32 AISPitDriveEntryFindClosestBypassIndex(const Car_t* car);
u32 AISPitDriveExitFindClosestBypassIndex(const Car_t* car);
void AISPitDrivingRestoreJackassPlayerDamage(s32 carIndex);
u8 _AISPitDriveAICarShouldAbortPitStop(Car_t* car);
f32 _AISCoolDownGetOptimumSpeed(Car_t* car);
// A computer car stuck recovering too long under caution: out of the race
// when a car is within a lane, else turned in place along its line.
void _AISCoolDownDrasticRecoveryExecute(Car_t* car);
f32 _AISCoolDownSpeedLaw(f32 pace, f32 racing, f32 lapFeet, f32 distFeet, s32 order, s32 leaderOrder);
void _AISTutorialUpdateSpeed(Car_t* car);
// The quick-caution pit state's speed: kinematic cars leaving or reaching
// their stall by the approach law, physics cars at the pit-lane speed.
void _AISQCPitDrivingSpeedSelection(Car_t* car);
// The quick-caution pit state's line keeping: a car not stopping moves out
// to the last bypass line, else the target line; then the pit reference data.
void _AISQCPitSelectLine(Car_t* car);

// ---- [SECTION] Car tests ----------------------------------------------------------------------
inline bool AISHasPlayerIndex(const Car_t* car) {
  return car->cPlayerIndex != CAR_PLAYER_AI && car->cPlayerIndex != CAR_PLAYER_NONE;
}
// A human car driven on this machine.
inline bool AISIsLocalHuman(const Car_t* car) { return u8(car->cPlayerIndex + 2) > 1 && car->iRemote == 0; }
inline bool AISIsPaceCar(const Car_t* car) { return car->pInfo && car->pInfo->iCarType == CAR_TYPE_PACE; }
inline LineId_t AISCurLine(const Car_t* car) {
  return car->ai.pCurLine ? car->ai.pCurLine->loc.line : LineId_t{AI_LINE_NONE, 0};
}
inline void AISSetTargetNone(Car_t* car) {
  car->ai.iLineType = AI_LINE_NONE;
  car->ai.uLineSubIndex = 0;
}
inline bool AISTargetIsSet(const Car_t* car) { return car->ai.iLineType != AI_LINE_NONE; }
inline u8 AISAttemptTarget(Car_t* car) { return AILineAttemptLineChange(car, car->ai.iLineType, car->ai.uLineSubIndex); }
// The race monitor has the car in the pits, or it is on a pit-entry line:
// the test several transitions make before handing a car to pit driving.
bool AISCarShouldPitDrive(const Car_t* car);
// The game clock in seconds and in 60 Hz ticks.
f32 AISGameSeconds();
u32 AISNowTicks();
// Posts a race event whose payload is the car.
void AISPostCarEvent(u16 type, const Car_t* car);

// The car record's pit flags: the four stall-approach flags, then the
// too-fast-in-pits flag.
enum AISPitFlagE : u32 {
  AIS_PF_APPROACH_HANDLED = 0,
  AIS_PF_APPROACH_POSTED = 1,
  AIS_PF_APPROACH_BEGUN = 2,
  AIS_PF_STALL_REACHED = 3,
  AIS_PF_TOO_FAST = 4,
};
inline void AISClearApproachFlags(Car_t* car) {
  for (u32 k = 0; k < 4; ++k) car->aPitFlags[k] = 0;
}
