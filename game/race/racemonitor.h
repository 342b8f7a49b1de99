// Race monitor: what everyone asks about a car during a race (lap and lap
// fraction, position, pits, road, stuck, caution order, intervals), the
// per-tick process that keeps it, the real-time interval manager and the
// race statistics. Every per-car call takes the car index first; an index
// outside 0..43 reads as zero and writes nothing.
#pragma once
#include "platform/types.h"
#include "game/world/ptrack_query.h"
#include "game/world/track.h"
struct Car_t;

inline constexpr s32 RMO_MAX_CARS = 44;
inline constexpr f32 RMO_NO_LAP_TIME = 9999.99f;
inline constexpr u8 RMO_NOT_FINISHED = 44;

// ---- per-car records --------------------------------------------------------
// In the header so the plain reads below inline: the race asks them some
// sixty million times a race.
struct RMOCar_t {
  s32 aiState;
  u8 active;
  u8 seenByPlayer;
  u8 drivingBackOnLine;
  u8 stuck;
  u8 inPits;
  u8 onRoad;
  u8 collidable;
  s16 lastCautionLap;
  u8 cautionOrder;
  u8 cautionPitOrder;
  u8 cautionIllegalPitOrder;
  f32 inExtent;
  f32 outExtent;
  f32 innerCurbInOut;
  f32 outerCurbInOut;
  f32 aiLap;
  f32 nextStuckCheckTime;
  f32 lastStuckCheckLap;
  f32 trackSpeed;
  f32 trackLatSpeed;
  PtkTrackSectionInfo_t trackSection;
  PtkTrackSectionInfo_t lastTrackSection;
  s32 driverControl;
  f32 stability;
  f32 amtRaceCompleted;
  f32 lapTime;
  f32 lapPct;
  s16 lapNum;
  s16 racePosition;
  s16 raceState;
  s16 currentCautionLap;
  s16 lapsCrossedUnderCaution;
};

extern RMOCar_t* _RMO_pCars;
// Signed distances of each pair of cars, a below b at b (b - 1) / 2 + a.
inline constexpr u32 RMO_NUM_PAIRS = RMO_MAX_CARS * (RMO_MAX_CARS - 1) / 2;
extern f32 _RMOTraffic_aRelative[RMO_NUM_PAIRS];
inline bool RMOValidCar(s32 car) { return u32(car) < u32(RMO_MAX_CARS); }

enum DriverControlE : s32 {
  DRIVER_CONTROL_IN_CONTROL = 0,
  DRIVER_CONTROL_SLIDING = 1,
  DRIVER_CONTROL_OUT_OF_CONTROL = 2,
};

// ---- monitor ----------------------------------------------------------------
// Starts the race monitor: tick counter, records, traffic.
void RMOInit();
// Stops the race monitor and clears the race's records.
void RMOShutdown();
// One tick of the race monitor, from the race manager's tick.
void RMOProcess();
// Lap fractions and AI laps of every car now (after cars were teleported).
void RMORefreshLapInformation();
// After a teleport: both lap fractions at the car's new place, so no line
// crossing is seen.
void RMOResetLapPctForTeleport(s32 car);
// Posts a yellow flag for the car at once (cause as the flag event carries it).
void RMOForceCaution(Car_t* car, s32 cause);
// The lap-time comparison: +1 when the last lap was no slower than the one before.
void RMOCompareLapTimes(s32 car);
void RMOClearAirborne(s32 car);
// For the television cameras: always during a replay; otherwise whether a
// racing or pacing car is between the AI curbs.
u8 RMOAnyCarOnTrack();
// Stores a stability (0 backwards .. 1 straight ahead) and the driver-control
// class it gives.
void RMOApplyStability(s32 car, f32 stability);
// Race order: cleared; a place set by the place sort; the car at a 0-based
// race position, null when none or out of range.
void RMOInitLeaderboard();
void RMOUpdatePositionForLeaderboard(Car_t* car, u8 position);
Car_t* RMOGetCarByPosition(s32 position);

// ---- records ------------------------------------------------------------------
void RMOInitBuffers();
// Start of a session for one car: lap 0, position, race state, cleared cautions.
void RMOInitRaceLogicData(Car_t* car, s8 position, s32 raceState);
// Start of a race: lap histories and statistics of every car.
void RMOInitLogicData();
void RMOShutdownRaceData();

inline s32 RMOGetCarState(s32 car) { return RMOValidCar(car) ? s32(_RMO_pCars[car].aiState) : s32{}; }
void RMOSetCarState(s32 car, s32 state);
inline u8 RMOGetCarActive(s32 car) { return RMOValidCar(car) ? u8(_RMO_pCars[car].active) : u8{}; }
void RMOSetCarActive(s32 car, u8 on);
u8 RMOGetCarSeenByPlayer(s32 car);
void RMOSetCarSeenByPlayer(s32 car, u8 on);
u8 RMOGetCarDrivingBackOnLine(s32 car);
void RMOSetCarDrivingBackOnLine(s32 car, u8 on);
u8 RMOGetCarIsStuck(s32 car);
void RMOSetCarIsStuck(s32 car, u8 on);
inline u8 RMOGetCarIsInPits(s32 car) { return RMOValidCar(car) ? u8(_RMO_pCars[car].inPits) : u8{}; }
void RMOSetCarIsInPits(s32 car, u8 on);
inline u8 RMOGetCarIsOnRoad(s32 car) { return RMOValidCar(car) ? u8(_RMO_pCars[car].onRoad) : u8{}; }
void RMOSetCarIsOnRoad(s32 car, u8 on);
u8 RMOGetCarCollidable(s32 car);
void RMOSetCarCollidable(s32 car, u8 on);
s16 RMOGetCarLastCautionLap(s32 car);
void RMOSetCarLastCautionLap(s32 car, s16 lap);
u8 RMOGetCarCautionOrder(s32 car);
void RMOSetCarCautionOrder(s32 car, u8 order);
u8 RMOGetCarCautionPitOrder(s32 car);
void RMOSetCarCautionPitOrder(s32 car, u8 order);
u8 RMOGetCarCautionIllegalPitOrder(s32 car);
void RMOSetCarCautionIllegalPitOrder(s32 car, u8 order);
f32 RMOGetCarInExtent(s32 car);
void RMOSetCarInExtent(s32 car, f32 inOut);
f32 RMOGetCarOutExtent(s32 car);
void RMOSetCarOutExtent(s32 car, f32 inOut);
f32 RMOGetCarInnerCurbInOut(s32 car);
void RMOSetCarInnerCurbInOut(s32 car, f32 inOut);
f32 RMOGetCarOuterCurbInOut(s32 car);
void RMOSetCarOuterCurbInOut(s32 car, f32 inOut);
inline f32 RMOGetCarAILap(s32 car) { return RMOValidCar(car) ? f32(_RMO_pCars[car].aiLap) : f32{}; }
void RMOSetCarAILap(s32 car, f32 lap);
f32 RMOGetNextStuckCheckTime(s32 car);
void RMOSetNextStuckCheckTime(s32 car, f32 seconds);
f32 RMOGetLastStuckCheckLap(s32 car);
void RMOSetLastStuckCheckLap(s32 car, f32 lap);
inline f32 RMOGetCarTrackSpeed(s32 car) { return RMOValidCar(car) ? f32(_RMO_pCars[car].trackSpeed) : f32{}; }
void RMOSetCarTrackSpeed(s32 car, f32 speed);
f32 RMOGetCarTrackLatSpeed(s32 car);
void RMOSetCarTrackLatSpeed(s32 car, f32 speed);
// Copies the section record into *out (left alone for a bad index).
void RMOGetCarTrackSectionInfo(s32 car, PtkTrackSectionInfo_t* out);
s32 RMOGetCarTrackSection(s32 car);
void RMOSetCarTrackSectionInfo(s32 car, const PtkTrackSectionInfo_t* info);
void RMOGetCarLastTrackSectionInfo(s32 car, PtkTrackSectionInfo_t* out);
void RMOSetCarLastTrackSectionInfo(s32 car, const PtkTrackSectionInfo_t* info);
s32 RMOGetDriverControl(s32 car);
// Stores the driver control; a change posts a DriverControlChange event first.
void RMOSetDriverControl(s32 car, s32 control);
void RMOSetCarStability(s32 car, f32 stability);
inline f32 RMOGetAmtRaceCompleted(s32 car) { return RMOValidCar(car) ? f32(_RMO_pCars[car].amtRaceCompleted) : f32{}; }
void RMOSetAmtRaceCompleted(s32 car, f32 laps);
f32 RMOGetLapTime(s32 car);
void RMOSetLapTime(s32 car, f32 seconds);
inline f32 RMOGetLapPctComplete(s32 car) { return RMOValidCar(car) ? f32(_RMO_pCars[car].lapPct) : f32{}; }
void RMOSetLapPctComplete(s32 car, f32 fraction);
f32 RMOGetPrevLapPctComplete(s32 car);
void RMOSetPrevLapPctComplete(s32 car, f32 fraction);
inline s16 RMOGetLapNum(s32 car) { return RMOValidCar(car) ? s16(_RMO_pCars[car].lapNum) : s16{}; }
// Stores the lap, never above 999.
void RMOSetLapNum(s32 car, s16 lap);
// Race and finishing positions (0 = leader) by car index.
inline s32 RMOGetRacePosition(s32 car) { return RMOValidCar(car) ? s32(_RMO_pCars[car].racePosition) : s32{}; }
void RMOSetRacePosition(s32 car, s32 position);
s32 RMOGetCarRaceState(s32 car);
void RMOSetCarRaceState(s32 car, s32 state);
s16 RMOGetCarCurrentCautionLap(s32 car);
void RMOSetCarCurrentCautionLap(s32 car, s16 lap);
s16 RMOGetCarLapsCrossedUnderCaution(s32 car);
void RMOSetCarLapsCrossedUnderCaution(s32 car, s16 laps);
f32 RMOGetPrevLapTime(s32 car);
// Pushes a lap time onto the newest end of the five kept.
void RMOSetPrevLapTime(s32 car, f32 seconds);
// n 0..4, 0 newest; none for any other n.
f32 RMOGetNthPrevLapTime(s32 car, s32 n);
f32 RMOGetAvgLapTime(s32 car);
void RMOSetAvgLapTime(s32 car, f32 seconds);
f32 RMOGetLapStartTime(s32 car);
void RMOSetLapStartTime(s32 car, f32 seconds);
f32 RMOGetRaceStartTime(s32 car);
void RMOSetRaceStartTime(s32 car, f32 seconds);
s32 RMOGetLapTimeComparison(s32 car);
void RMOSetLapTimeComparison(s32 car, s32 comparison);
void RMOSetPitStartPosition(s32 car, s16 position);
u8 RMOGetFinishedLapWrongWayOnce(s32 car);
void RMOSetFinishedLapWrongWayOnce(s32 car, u8 on);
u8 RMOGetWasUnderCaution(s32 car);
void RMOSetWasUnderCaution(s32 car, u8 on);
f32 RMOGetFastestLapTime(s32 car);
void RMOSetFastestLapTime(s32 car, f32 seconds);
f32 RMOGetFastestLapTimeForHappyHour(s32 car);
void RMOSetFastestLapTimeForHappyHour(s32 car, f32 seconds);
f32 RMOGetTopSpeed(s32 car);
void RMOSetTopSpeed(s32 car, f32 mph);
// Finish times are race-clock seconds since the race start (0 = not
// finished). The setter takes the race clock in seconds when the car
// finished; the forcing setter takes a finish time already in that base.
f32 RMOGetRaceFinishTime(s32 car);
void RMOSetRaceFinishTime(s32 car, f32 raceClockSeconds);
void RMOForceRaceFinishTime(s32 car, f32 seconds);
// Always 0: nothing counts completed laps here.
s16 RMOGetLapsCompleted(s32 car);
s16 RMOGetFastestLapNum(s32 car);
void RMOSetFastestLapNum(s32 car, s16 lap);
s32 RMOGetRaceFinishPosition(s32 car);
void RMOSetRaceFinishPosition(s32 car, s32 position);
s32 RMOGetRaceStartPosition(s32 car);
void RMOSetRaceStartPosition(s32 car, s32 position);
// Caution laps of the current caution, and the lap the caution is on (never
// above their number); laps left of the caution.
u16 RMOGetNumCautionLaps();
void RMOSetNumCautionLaps(u16 laps);
u16 RMOGetCurrentCautionLap();
void RMOSetCurrentCautionLap(u16 lap);
s32 RMOGetCautionLapsLeft();
// The race being run, its cautions and caution laps.
u16 RMOGetRaceId();
void RMOSetRaceId(u16 raceId);
void RMOSetNumCautions(s32 cautions);
void RMOSetTotalNumCautionLaps(s32 laps);
f32 RMOGetTimeSinceGreen();
void RMOSetTimeSinceGreen(f32 seconds);

// AI state 4 (remote player) or 14 (remote AI).
u8 RMOCarIsInProxyState(s32 car);
// Track section 3 to 6.
u8 RMOGetCarIsEnteringOrExitingTurn(s32 car);
// Laps behind the leader; on the lead lap 0.
s32 RMOGetCarLapsDown(s32 car);
u8 RMOGetCarOnLeadLap(s32 car);
// The gap from car a back to car b: seconds (result 1) or laps (result 0).
s32 RMOGetInterval(Car_t* a, Car_t* b, f32* out);
// Caution line and pit order: to the back of the line; to place n; next in
// the pit order; next in the order of illegal stops.
void RMOAssignCarCautionOrder(s32 car);
void RMOReassignCarCautionOrder(s32 car, u8 order);
void RMOAssignCarCautionPitOrder(s32 car);
void RMOAssignCarCautionIllegalPitOrder(s32 car);

// ---- traffic -------------------------------------------------------------------
// A list of cars running alongside one car.
struct RMOTrafficFlankers_t {
  Car_t* cars[RMO_MAX_CARS];
  u32 count;
};
void RMOTrafficInit();
void RMOTrafficShutdown();
// Refreshes at most the first six cars of a null-terminated list, then sorts
// the field by lap fraction.
void RMOTrafficUpdate(Car_t** cars);
// The same for car indices (-1 ends the list).
void RMOTrafficUpdateIndices(const s32* cars);
void RMOTrafficCheckFlankInit();
// Lap fraction of b seen from a, -0.5..0.5, positive when b is ahead.
inline f32 RMOTrafficGetRelativeDist(u8 a, u8 b) {
  if (a == b || a >= RMO_MAX_CARS || b >= RMO_MAX_CARS) return 0.0f;
  if (a < b) return _RMOTraffic_aRelative[u32(b) * (b - 1) / 2 + a];
  return -_RMOTraffic_aRelative[u32(a) * (a - 1) / 2 + b];
}
void RMOTrafficSetRelativeDist(u8 a, u8 b, f32 distance);
f32 RMOTrafficGetRelativeDistBruteForce(u8 a, u8 b);
// Next and previous car in lap-fraction order (wrapping).
Car_t* RMOTrafficGetCarAhead(s32 car);
Car_t* RMOTrafficGetCarBehind(s32 car);
s32 RMOTrafficGetCarAheadIndex(s32 car);
s32 RMOTrafficGetCarBehindIndex(s32 car);
Car_t* RMOTrafficGetInsideFlank(s32 car);
Car_t* RMOTrafficGetOutsideFlank(s32 car);
f32 RMOTrafficGetInsideFlankInOut(s32 car);
f32 RMOTrafficGetOutsideFlankInOut(s32 car);
u32 RMOTrafficGetNumInsideFlankers(s32 car);
u32 RMOTrafficGetNumOutsideFlankers(s32 car);
// Among the flankers on that side, the one furthest behind; null when none.
Car_t* RMOTrafficGetRearInsideFlanker(s32 car);
Car_t* RMOTrafficGetRearOutsideFlanker(s32 car);
u8 RMOTrafficIsCarOnInsideFlank(s32 car, s32 other);
u8 RMOTrafficIsCarOnOutsideFlank(s32 car, s32 other);
u8 RMOTrafficIsCarOnImmediateFlank(s32 car, s32 other);
u8 RMOTrafficIsCarOnFlank(s32 car, s32 other);
// Inside and outside lists of the current and the previous update.
void RMOTrafficGetCurFlankers(s32 car, RMOTrafficFlankers_t** inside, RMOTrafficFlankers_t** outside);
void RMOTrafficGetPrevFlankers(s32 car, RMOTrafficFlankers_t** inside, RMOTrafficFlankers_t** outside);
// The car nearest behind a lap fraction (1.0 for 0.0); null when none.
Car_t* RMOTrafficGetClosestCarBehind(f32 lapFraction);
s32 RMOTrafficGetClosestCarBehindIndex(f32 lapFraction);
u8 RMOShouldCheckFlank(s32 a, s32 b);
// Race order at the start: by start position for a full field.
void RMOSetStartingGrid(u8 racers);
void RMOInitScoringTowerLeaderboard();
// At the line, the car swaps into its race position on the tower.
void RMOUpdateScoringTowerLeaderboard(Car_t* car);
Car_t** RMOGetScoringTowerLeaderboard();

// ---- passing detection ---------------------------------------------------------
void RMOPInit();
void RMOPShutdown();
// Passing check of one car, at the end of its traffic update.
void RMOPUpdate(s32 car);

// ---- race statistics ------------------------------------------------------------
// Race statistics at race start: laps led, caution laps and flags cleared.
void RMORaceStatsInit();
// The car the commentary keeps for its laps-led bonus; cleared at race start.
extern Car_t* RMOStatus;
// Laps led: cleared; a lap completed by a car (fastest lap and laps led;
// lapTime and crossTime in seconds); the car counted as leader of the next
// lap; the count of one car; the current leader (44 none); the car with the
// most laps led (ties to the lowest index) and the runner-up (ties to the
// highest); the number of lead changes.
void RMOLapsLeadInit();
void RMOLapComplete(Car_t* car, s32 lap, f32 lapTime, f32 crossTime);
void RMOLapsLeadSetLeader(u8 car);
u16 RMOLapsLeadGetCount(u8 car);
u8 RMOLapsLeadGetLeaderIndex();
u8 RMOLapsLeadGetTotalLeaderIndex();
u8 RMOLapsLeadGetTotalRunnerUpIndex();
s32 RMOCalculateNumLeadChanges();
// Does nothing.
void RMORaceStatsExit();
// Records a local player's lap as the track's fastest when it is.
s32 RMOCheckTrackFastestLap(s32 localPlayer);
// Marks the caution's laps from lap on, never past the race's laps.
void RMOSetCautionLaps(s16 lap);
void RMOIncCautionFlagsCount();
s32 RMOCalculateNumCautionLaps();
s32 RMOCalculateNumCautionFlags();
// Writes the race's statistics to the database.
void RMODumpPostRaceStats();
// Before a race: the race's rows renewed and one driver row per racer.
void RMODumpPreRaceStats();
// Deletes the rows of an all-star race from the statistics tables.
void RMOWipeAllStarStats();
// Closes off lap numbers when part of a race is simulated (game time now).
void RMOClampLapNums(f32 now);
// Spreads the finish times of a race that ended under caution.
void RMOFudgeCautionFinishTimes();
// Empties the race statistics tables (race and driver race statistics).
void StatMgrInit();
// Marks the statistics manager stopped.
void StatMgrShutdown();

// ---- real-time intervals ------------------------------------------------------
// Timing loops one car length apart: for every racer, when it entered each
// segment of the lap, in hundredths of a second modulo 65536.
class RTIntervalMgrC {
 public:
  static constexpr f32 SECONDS_PER_HUNDREDTHS = 0.01f;
  static constexpr u16 NONE = 0xFFFF;
  static RTIntervalMgrC* s_pInstance;

  // Creates the real-time interval manager.
  static void Create();
  // Destroys the real-time interval manager.
  static void Destroy();

  RTIntervalMgrC();
  ~RTIntervalMgrC();
  RTIntervalMgrC(const RTIntervalMgrC&) = delete;
  RTIntervalMgrC& operator=(const RTIntervalMgrC&) = delete;

  void Reset();
  // Once per race-monitor tick for each active racer.
  void Update(u8 car);
  // The gap from the leader of the two back to the other: laps when they are
  // on different laps, else seconds. False while it cannot be known.
  bool CalcInterval(u8 a, u8 b, f32* seconds, u16* laps) const;

  static u16 GetSegmentLengthInFeet();
  static u8 GetCarCount();
  static f32 fGetCurrentTime();
  u16 LocateSegmentForCar(u8 car, f32* fraction) const;
  u8 DetermineLeader(u8 a, u8 b) const;
  u16 CountSegmentsExclusive(u16 from, u16 to) const;
  u16 NumSegments() const { return m_uNumSegments; }
  u16 SegmentTime(u16 segment, u8 car) const;
  u16 LastSegment(u8 car) const;

 private:
  u16* m_pSegmentTimes = nullptr;
  u16* m_pLastSegment = nullptr;
  u16 m_uNumSegments = 0;
  u8 m_uCarCount = 0;
};

// ---- race simulator ----------------------------------------------------------
// Creates the race simulator's appointment queue.
void RSIM_Init();
// Destroys the race simulator's appointment queue.
void RSIM_Shutdown();
// True while the race simulator simulates a race.
// Keeps the race simulator's background work going.
void RSIM_AsyncProcessUpdate();
u8 RSIM_IsCurrentlySimulating();
// True while past events are being simulated.
u8 RSIM_IsSimulatingPastEvents();
