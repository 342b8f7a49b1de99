// Internals of the race monitor, for its own files and its tests.
#pragma once
#include "game/world/car.h"
#include "game/race/racemonitor.h"


struct RMORace_t {
  u16 numCautionLaps;
  u16 currentCautionLap;
};

struct RMOCarHist_t {
  f32 prevLapTimes[5];
  f32 avgLapTime;
  f32 lapStartTime;
  f32 raceStartTime;
  s32 lapTimeComparison;
  s16 pitStartPosition;
  u8 finishedLapWrongWayOnce;
  u8 wasUnderCaution;
};

struct RMOCarHistDb_t {
  f32 fastestLapTime;
  f32 fastestHappyHourLapTime;
  f32 topSpeed;
  f32 raceFinishTime;
  s16 lapsCompleted;
  s16 fastestLapNum;
  u8 finishPosition;
  u8 startPosition;
};

struct RMORaceHist_t {
  f32 timeSinceGreen;
  u8 bestFinishByMake[4];
};

struct RMORaceHistDb_t {
  u16 raceId;
  u16 numCautions;
  u16 totalCautionLaps;
};

extern RMOCar_t _RMO_Cars[2][RMO_MAX_CARS];
extern RMOCar_t* _RMO_pPrevCars;
extern RMORace_t _RMO_Race;
extern RMOCarHist_t _RMO_CarHist[RMO_MAX_CARS];
extern RMOCarHistDb_t _RMO_CarHistDb[RMO_MAX_CARS];
extern RMORaceHist_t _RMO_RaceHist;
extern RMORaceHistDb_t _RMO_RaceHistDb;

extern u32 _RMO_uTick;
extern u8 _RMOIsInitialized;
extern u8 _RMO_aAnyTireBlown[RMO_MAX_CARS];
extern u8 _RMO_aAirborneTicks[RMO_MAX_CARS];
extern const f32 _RMO_aControlMap[3];


// The interval of car index a back to car index b (RMOGetInterval by index).
s32 RMOGetIntervalOfIndices(s32 a, s32 b, f32* out);
// The driver-control class of a stability value.
s32 RMOControlClassOf(f32 stability);
// The stuck check of one car (due or not), at game time nowSeconds.
void RMOCheckForStuckCar(s32 car, f32 nowSeconds);
// After the field is put in line: no car stuck, and every car checked afresh
// from where it now stands (the first check, due at once, only looks).
void RMOResetStuckChecks();
// Whether the car takes part in the monitor's work this tick.
u8 RMOCarIsActiveNow(s32 car);
// The quarter- and half-rate work of one car.
void RMOQuarterRate(s32 car);
void RMOHalfRate(s32 car);
// The eighth-rate sound section of one car, with the pace car's warning to a
// pitting player and the leader's change of section.
void RMOSoundSection(s32 car);
// Whether the car's reference-line point lies between the AI curbs.
u8 RMOCarIsOnTrack(s32 car);
struct AILine_t;
// The car's reference-line record when it names a line of the loaded track.
const AILine_t* RMOReferenceLine(s32 car);

// A traffic record: lists hold the cars (as the interface gives them) and
// their indices (which work whether or not the car records exist).
struct RMOTrafficCar_t {
  s32 car;
  RMOTrafficCar_t* ahead;
  RMOTrafficCar_t* behind;
  s32 insideFlank;   // -1 none
  s32 outsideFlank;  // -1 none
  f32 insideFlankInOut;
  f32 outsideFlankInOut;
  RMOTrafficFlankers_t inside;
  u8 insideIdx[RMO_MAX_CARS];
  u32 numInside;
  RMOTrafficFlankers_t outside;
  u8 outsideIdx[RMO_MAX_CARS];
  u32 numOutside;
};

// Records in car-index order: current, then previous.
extern RMOTrafficCar_t* _RMOTraffic_pCur[RMO_MAX_CARS];
extern RMOTrafficCar_t* _RMOTraffic_pPrev[RMO_MAX_CARS];
extern s8 _RMOTraffic_aCarIdx[RMO_MAX_CARS];
extern u8 _RMOTraffic_aMapCarIdx[RMO_MAX_CARS];

// Whether b runs alongside a (4 inside, 8 outside, 0 not): the AI's answer,
// or a test's function (null restores the AI).
using RMOFlankQueryT = s32 (*)(s32 a, s32 b);
void RMOTrafficSetFlankQuery(RMOFlankQueryT query);
// The traffic update of one car and the sort of the field.
void RMOTrafficProcessCar(s32 car);
void RMOTrafficSort();
// Index lists of a car's current and previous flankers.
bool RMOTrafficIndexInList(const RMOTrafficCar_t* record, bool inside, s32 other);

// Passing detection: per car a and other car b, when a began to overtake b
// (none: -FLT_MAX) and where b was at a's last check.
struct RMOPassing_t {
  f32 startTime;
  u8 location;  // 2 flanking, 4 ahead, 1 behind; 0 not a car to check
};
inline constexpr f32 RMOP_NO_START = -3.4028235e38f;
extern RMOPassing_t _RMOP_aPassing[RMO_MAX_CARS][RMO_MAX_CARS];
extern u8 _RMOP_bAllowFullFieldPassing;
// The yellow-flag check of one car; 1 when a culprit was found (and the flag
// posted or the crash spoken).
u8 RMOCheckYellowFlagConditions(s32 car);
// Where the check reads a car's facts: the car record, or a test's function
// (null restores the car record).
using RMOYellowFactsQueryT = u8 (*)(s32 car, CarYellowFacts_t* facts);
void RMOSetYellowFactsQuery(RMOYellowFactsQueryT query);
// Where the quarter-rate work reads a car's line facts and motion: the car
// record, or a test's functions (null restores the car record).
using RMOLineFactsQueryT = u8 (*)(s32 car, CarLineFacts_t* facts);
using RMOMotionQueryT = u8 (*)(s32 car, f32 velocity[3], f32 forward[3], u8* reverse);
void RMOSetCarQueries(RMOLineFactsQueryT lineFacts, RMOMotionQueryT motion);

// Length of the loaded track along its reference line (feet); 0 while no
// track model is loaded.
f32 RMOTrackLengthFeet();
