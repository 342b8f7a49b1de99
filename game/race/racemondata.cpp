// Race monitor data: the per-car and per-race records and their accessors,
// laps down, intervals and the caution-order bookkeeping.
//
// [SECTION] records
// [SECTION] plain accessors
// [SECTION] accessors with behaviour
// [SECTION] laps down and intervals
// [SECTION] caution order
// [SECTION] initialisation
#include <cstring>

#include "game/flow/gamemanager.h"
#include "game/world/car.h"
#include "game/race/eventqueue.h"
#include "game/race/quickcaution.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate.h"

// ============================================================================
// [SECTION] records
// ============================================================================

RMOCar_t _RMO_Cars[2][RMO_MAX_CARS] = {};
// The per-car state is held twice, and code reaches both sets through these pointers rather than
// through the array, so current and previous can trade places without copying records. A pointer
// or reference into a set stays with that set, not with its role.
RMOCar_t* _RMO_pCars = _RMO_Cars[0];
RMOCar_t* _RMO_pPrevCars = _RMO_Cars[1];
RMORace_t _RMO_Race = {};
RMOCarHist_t _RMO_CarHist[RMO_MAX_CARS] = {};
RMOCarHistDb_t _RMO_CarHistDb[RMO_MAX_CARS] = {};
RMORaceHist_t _RMO_RaceHist = {};
RMORaceHistDb_t _RMO_RaceHistDb = {};

namespace {
// A bad car index reads as zero and writes nothing.
template <class T>
T Get(s32 car, T RMOCar_t::*field) {
  // The field is chosen by a pointer to member, so one bounds check serves the accessors of every
  // field type. T{} is zero for the numeric fields read through here, so a caller can't tell a bad
  // index from a stored 0.
  return RMOValidCar(car) ? _RMO_pCars[car].*field : T{};
}
// V is deduced apart from T, so an s32 argument can go to a narrower field. The cast then cuts
// without a range check: 300 stored in a u8 field becomes 44.
template <class T, class V>
void Set(s32 car, T RMOCar_t::*field, V value) {
  if (RMOValidCar(car)) _RMO_pCars[car].*field = T(value);
}
template <class T>
T GetHist(s32 car, T RMOCarHist_t::*field) {
  // The history records exist once per car, not as a current and previous pair, so these reads
  // don't depend on which set _RMO_pCars points at.
  return RMOValidCar(car) ? _RMO_CarHist[car].*field : T{};
}
template <class T, class V>
void SetHist(s32 car, T RMOCarHist_t::*field, V value) {
  if (RMOValidCar(car)) _RMO_CarHist[car].*field = T(value);
}
template <class T>
T GetDb(s32 car, T RMOCarHistDb_t::*field) {
  return RMOValidCar(car) ? _RMO_CarHistDb[car].*field : T{};
}
template <class T, class V>
void SetDb(s32 car, T RMOCarHistDb_t::*field, V value) {
  if (RMOValidCar(car)) _RMO_CarHistDb[car].*field = T(value);
}

// Racers: the loops of the caution bookkeeping.
s32 NumRacers() {
  const s32 n = GameGetNumRacers();
  // Clamped to 0..RMO_MAX_CARS so that the loops below can index the car records without a check
  // of their own.
  return n < 0 ? 0 : (n > RMO_MAX_CARS ? RMO_MAX_CARS : n);
}
}  // namespace

// ============================================================================
// [SECTION] plain accessors
// ============================================================================

#define RMO_ACCESSORS(Getter, Setter, Type, field)                    \
  Type Getter(s32 car) { return Get(car, &RMOCar_t::field); }           \
  void Setter(s32 car, Type value) { Set(car, &RMOCar_t::field, value); }

void RMOSetCarState(s32 car, s32 value) { Set(car, &RMOCar_t::aiState, value); }
void RMOSetCarActive(s32 car, u8 value) { Set(car, &RMOCar_t::active, value); }
// Each line makes a getter and a setter on the current set through Get and Set, so both tolerate a
// bad car index. The Type given is the interface type; Set casts to the type of the field itself.
RMO_ACCESSORS(RMOGetCarSeenByPlayer, RMOSetCarSeenByPlayer, u8, seenByPlayer)
RMO_ACCESSORS(RMOGetCarDrivingBackOnLine, RMOSetCarDrivingBackOnLine, u8, drivingBackOnLine)
RMO_ACCESSORS(RMOGetCarIsStuck, RMOSetCarIsStuck, u8, stuck)
void RMOSetCarIsInPits(s32 car, u8 value) { Set(car, &RMOCar_t::inPits, value); }
void RMOSetCarIsOnRoad(s32 car, u8 value) { Set(car, &RMOCar_t::onRoad, value); }
RMO_ACCESSORS(RMOGetCarCollidable, RMOSetCarCollidable, u8, collidable)
RMO_ACCESSORS(RMOGetCarLastCautionLap, RMOSetCarLastCautionLap, s16, lastCautionLap)
RMO_ACCESSORS(RMOGetCarCautionOrder, RMOSetCarCautionOrder, u8, cautionOrder)
RMO_ACCESSORS(RMOGetCarCautionPitOrder, RMOSetCarCautionPitOrder, u8, cautionPitOrder)
RMO_ACCESSORS(RMOGetCarCautionIllegalPitOrder, RMOSetCarCautionIllegalPitOrder, u8, cautionIllegalPitOrder)
RMO_ACCESSORS(RMOGetCarInExtent, RMOSetCarInExtent, f32, inExtent)
RMO_ACCESSORS(RMOGetCarOutExtent, RMOSetCarOutExtent, f32, outExtent)
RMO_ACCESSORS(RMOGetCarInnerCurbInOut, RMOSetCarInnerCurbInOut, f32, innerCurbInOut)
RMO_ACCESSORS(RMOGetCarOuterCurbInOut, RMOSetCarOuterCurbInOut, f32, outerCurbInOut)
void RMOSetCarAILap(s32 car, f32 value) { Set(car, &RMOCar_t::aiLap, value); }
RMO_ACCESSORS(RMOGetNextStuckCheckTime, RMOSetNextStuckCheckTime, f32, nextStuckCheckTime)
RMO_ACCESSORS(RMOGetLastStuckCheckLap, RMOSetLastStuckCheckLap, f32, lastStuckCheckLap)
void RMOSetCarTrackSpeed(s32 car, f32 value) { Set(car, &RMOCar_t::trackSpeed, value); }
RMO_ACCESSORS(RMOGetCarTrackLatSpeed, RMOSetCarTrackLatSpeed, f32, trackLatSpeed)
void RMOSetAmtRaceCompleted(s32 car, f32 value) { Set(car, &RMOCar_t::amtRaceCompleted, value); }
RMO_ACCESSORS(RMOGetLapTime, RMOSetLapTime, f32, lapTime)
void RMOSetLapPctComplete(s32 car, f32 value) { Set(car, &RMOCar_t::lapPct, value); }
RMO_ACCESSORS(RMOGetCarCurrentCautionLap, RMOSetCarCurrentCautionLap, s16, currentCautionLap)
RMO_ACCESSORS(RMOGetCarLapsCrossedUnderCaution, RMOSetCarLapsCrossedUnderCaution, s16, lapsCrossedUnderCaution)
#undef RMO_ACCESSORS

s32 RMOGetDriverControl(s32 car) { return Get(car, &RMOCar_t::driverControl); }
void RMOSetCarStability(s32 car, f32 stability) { Set(car, &RMOCar_t::stability, stability); }
void RMOSetRacePosition(s32 car, s32 position) { Set(car, &RMOCar_t::racePosition, position); }
s32 RMOGetCarRaceState(s32 car) { return Get(car, &RMOCar_t::raceState); }
void RMOSetCarRaceState(s32 car, s32 state) { Set(car, &RMOCar_t::raceState, state); }

// Reads the previous set, so that a caller can compare it with the current lapPct and see how far
// the car moved between the two.
f32 RMOGetPrevLapPctComplete(s32 car) { return RMOValidCar(car) ? _RMO_pPrevCars[car].lapPct : 0.0f; }
void RMOSetPrevLapPctComplete(s32 car, f32 fraction) {
  if (RMOValidCar(car)) _RMO_pPrevCars[car].lapPct = fraction;
}

// With a bad index or a null out nothing is written, so the caller's structure keeps what it held.
// Fill it beforehand if the index may be bad.
void RMOGetCarTrackSectionInfo(s32 car, PtkTrackSectionInfo_t* out) {
  if (RMOValidCar(car) && out) *out = _RMO_pCars[car].trackSection;
}
// A bad car gives section 0, which RMOGetCarIsEnteringOrExitingTurn counts as outside its range.
s32 RMOGetCarTrackSection(s32 car) { return RMOValidCar(car) ? _RMO_pCars[car].trackSection.section : 0; }
void RMOSetCarTrackSectionInfo(s32 car, const PtkTrackSectionInfo_t* info) {
  if (RMOValidCar(car) && info) _RMO_pCars[car].trackSection = *info;
}
void RMOGetCarLastTrackSectionInfo(s32 car, PtkTrackSectionInfo_t* out) {
  if (RMOValidCar(car) && out) *out = _RMO_pCars[car].lastTrackSection;
}
void RMOSetCarLastTrackSectionInfo(s32 car, const PtkTrackSectionInfo_t* info) {
  if (RMOValidCar(car) && info) _RMO_pCars[car].lastTrackSection = *info;
}

// Entry 0 is the lap stored last. A bad car reads as 0 here, while RMOGetNthPrevLapTime answers
// RMO_NO_LAP_TIME.
f32 RMOGetPrevLapTime(s32 car) { return RMOValidCar(car) ? _RMO_CarHist[car].prevLapTimes[0] : 0.0f; }
f32 RMOGetNthPrevLapTime(s32 car, s32 n) {
  // n runs from 0, the newest lap, to 4, the oldest one kept. Slots not yet filled also hold
  // RMO_NO_LAP_TIME after RMOInitLogicData, so a caller has one value to test for.
  if (!RMOValidCar(car) || n < 0 || n >= 5) return RMO_NO_LAP_TIME;
  return _RMO_CarHist[car].prevLapTimes[n];
}
f32 RMOGetAvgLapTime(s32 car) { return GetHist(car, &RMOCarHist_t::avgLapTime); }
void RMOSetAvgLapTime(s32 car, f32 s) { SetHist(car, &RMOCarHist_t::avgLapTime, s); }
f32 RMOGetLapStartTime(s32 car) { return GetHist(car, &RMOCarHist_t::lapStartTime); }
void RMOSetLapStartTime(s32 car, f32 s) { SetHist(car, &RMOCarHist_t::lapStartTime, s); }
f32 RMOGetRaceStartTime(s32 car) { return GetHist(car, &RMOCarHist_t::raceStartTime); }
void RMOSetRaceStartTime(s32 car, f32 s) { SetHist(car, &RMOCarHist_t::raceStartTime, s); }
s32 RMOGetLapTimeComparison(s32 car) { return GetHist(car, &RMOCarHist_t::lapTimeComparison); }
void RMOSetLapTimeComparison(s32 car, s32 c) { SetHist(car, &RMOCarHist_t::lapTimeComparison, c); }
void RMOSetPitStartPosition(s32 car, s16 p) { SetHist(car, &RMOCarHist_t::pitStartPosition, p); }
u8 RMOGetFinishedLapWrongWayOnce(s32 car) { return GetHist(car, &RMOCarHist_t::finishedLapWrongWayOnce); }
void RMOSetFinishedLapWrongWayOnce(s32 car, u8 on) { SetHist(car, &RMOCarHist_t::finishedLapWrongWayOnce, on); }
u8 RMOGetWasUnderCaution(s32 car) { return GetHist(car, &RMOCarHist_t::wasUnderCaution); }
void RMOSetWasUnderCaution(s32 car, u8 on) { SetHist(car, &RMOCarHist_t::wasUnderCaution, on); }

f32 RMOGetFastestLapTime(s32 car) { return GetDb(car, &RMOCarHistDb_t::fastestLapTime); }
void RMOSetFastestLapTime(s32 car, f32 s) { SetDb(car, &RMOCarHistDb_t::fastestLapTime, s); }
f32 RMOGetFastestLapTimeForHappyHour(s32 car) { return GetDb(car, &RMOCarHistDb_t::fastestHappyHourLapTime); }
void RMOSetFastestLapTimeForHappyHour(s32 car, f32 s) { SetDb(car, &RMOCarHistDb_t::fastestHappyHourLapTime, s); }
f32 RMOGetTopSpeed(s32 car) { return GetDb(car, &RMOCarHistDb_t::topSpeed); }
void RMOSetTopSpeed(s32 car, f32 mph) { SetDb(car, &RMOCarHistDb_t::topSpeed, mph); }
f32 RMOGetRaceFinishTime(s32 car) { return GetDb(car, &RMOCarHistDb_t::raceFinishTime); }
// Stores the time as given, whereas RMOSetRaceFinishTime first takes off the race start. A nonzero
// value also makes RMOGetIntervalOfIndices treat the car as finished.
void RMOForceRaceFinishTime(s32 car, f32 s) { SetDb(car, &RMOCarHistDb_t::raceFinishTime, s); }
s16 RMOGetLapsCompleted(s32) { return 0; }
s16 RMOGetFastestLapNum(s32 car) { return GetDb(car, &RMOCarHistDb_t::fastestLapNum); }
void RMOSetFastestLapNum(s32 car, s16 lap) { SetDb(car, &RMOCarHistDb_t::fastestLapNum, lap); }
// A bad car reads as not finished instead of the usual 0, so it can't pass for a car with a stored
// finishing position.
s32 RMOGetRaceFinishPosition(s32 car) { return RMOValidCar(car) ? _RMO_CarHistDb[car].finishPosition : RMO_NOT_FINISHED; }
void RMOSetRaceFinishPosition(s32 car, s32 p) { SetDb(car, &RMOCarHistDb_t::finishPosition, u8(p)); }
s32 RMOGetRaceStartPosition(s32 car) { return GetDb(car, &RMOCarHistDb_t::startPosition); }
void RMOSetRaceStartPosition(s32 car, s32 p) { SetDb(car, &RMOCarHistDb_t::startPosition, u8(p)); }

u16 RMOGetNumCautionLaps() { return _RMO_Race.numCautionLaps; }
// Set this before the current caution lap, which is held to this count when it is stored: while
// the count is 0, every lap given is stored as 0.
void RMOSetNumCautionLaps(u16 laps) { _RMO_Race.numCautionLaps = laps; }
u16 RMOGetCurrentCautionLap() { return _RMO_Race.currentCautionLap; }
u16 RMOGetRaceId() { return _RMO_RaceHistDb.raceId; }
void RMOSetRaceId(u16 raceId) { _RMO_RaceHistDb.raceId = raceId; }
void RMOSetNumCautions(s32 n) { _RMO_RaceHistDb.numCautions = u16(n); }
void RMOSetTotalNumCautionLaps(s32 n) { _RMO_RaceHistDb.totalCautionLaps = u16(n); }
f32 RMOGetTimeSinceGreen() { return _RMO_RaceHist.timeSinceGreen; }
void RMOSetTimeSinceGreen(f32 s) { _RMO_RaceHist.timeSinceGreen = s; }

// ============================================================================
// [SECTION] accessors with behaviour
// ============================================================================

void RMOSetLapNum(s32 car, s16 lap) { Set(car, &RMOCar_t::lapNum, lap > 999 ? s16(999) : lap); }

void RMOSetPrevLapTime(s32 car, f32 seconds) {
  if (!RMOValidCar(car)) return;
  f32* times = _RMO_CarHist[car].prevLapTimes;
  // Moves the four newer times down one slot and drops the oldest. Source and destination overlap,
  // so this has to be memmove: 41, 42, 43, 44, 45 becomes 41, 41, 42, 43, 44 before slot 0 takes
  // the new time.
  std::memmove(times + 1, times, 4 * sizeof(f32));
  times[0] = seconds;
}

void RMOSetRaceFinishTime(s32 car, f32 raceClockSeconds) {
  // The start time is in sixtieths of a second, the clock in seconds. A start of 3600 is 60
  // seconds, so a car finishing at clock 200 stores 140, its time since the start.
  SetDb(car, &RMOCarHistDb_t::raceFinishTime, raceClockSeconds - f32(RSGetRaceStartTime()) / 60.0f);
}

void RMOSetCurrentCautionLap(u16 lap) {
  // Keeping the lap at or below the count keeps the unsigned result of RMOGetCautionLapsLeft from
  // wrapping.
  _RMO_Race.currentCautionLap = lap > _RMO_Race.numCautionLaps ? _RMO_Race.numCautionLaps : lap;
}

// With 5 laps and lap 2 this gives 3. The cast to u16 relies on the current lap not exceeding the
// count, since a difference of -1 would read as 65535.
s32 RMOGetCautionLapsLeft() { return u16(_RMO_Race.numCautionLaps - _RMO_Race.currentCautionLap); }

void RMOSetDriverControl(s32 car, s32 control) {
  if (!RMOValidCar(car)) return;
  // An event is queued only on a real change, so repeated calls with the same class stay silent.
  // The old class must be put in the event before the store below overwrites it.
  if (control != _RMO_pCars[car].driverControl) {
    RaceEventDriverControlChange_T change;
    change.car = EQCarToSlot(CarGetByIndex(car));
    change.previous = _RMO_pCars[car].driverControl;
    change.next = control;
    EQEnqueueEvent(sizeof change, EQ_DriverControlChange, &change, 0);
  }
  _RMO_pCars[car].driverControl = control;
}

u8 RMOCarIsInProxyState(s32 car) {
  const s32 state = RMOGetCarState(car);
  return (state == 4 || state == 14) ? 1 : 0;
}

u8 RMOGetCarIsEnteringOrExitingTurn(s32 car) {
  const s32 section = RMOGetCarTrackSection(car);
  return (section >= 3 && section <= 6) ? 1 : 0;
}

// ============================================================================
// [SECTION] laps down and intervals
// ============================================================================

namespace {
// The leading car's index: the car record's leader, else the racer the
// monitor has in first place, else none (-1).
s32 LeaderIndex() {
  // A leader whose index is not valid falls through to the scan, just as a missing leader does.
  if (Car_t* leader = CarGetLeader()) {
    const s32 index = CarGetIndex(leader);
    if (RMOValidCar(index)) return index;
  }
  const s32 racers = NumRacers();
  // Race positions count from 0, so 0 is first place. Only racers are scanned, and the lowest
  // index wins if two cars hold 0.
  for (s32 i = 0; i < racers; ++i)
    if (_RMO_pCars[i].racePosition == 0) return i;
  return -1;
}
}  // namespace

s32 RMOGetCarLapsDown(s32 car) {
  if (!RMOValidCar(car)) return 0;
  const s32 leader = LeaderIndex();
  // With no leader known every car counts as 0 laps down, and so RMOGetCarOnLeadLap answers 1, as
  // it also does for a bad index.
  if (leader < 0) return 0;
  // In a zero-lap quick caution, once the leader has a caution order, the whole lap numbers are
  // compared and the distance into the lap plays no part.
  if (QCStageIsQuickCaution() && QCIsZeroLaps() && _RMO_pCars[leader].cautionOrder != 0)
    return s32(_RMO_pCars[leader].lapNum) - s32(_RMO_pCars[car].lapNum);
  // The cast drops the fraction, so a car is a lap down only after losing a full lap: a leader at
  // 12.3 and a car at 10.1 give 2, while 10.4 and 9.6 give 0. A car less than a lap ahead of the
  // leader also gives 0.
  return s32(_RMO_pCars[leader].aiLap - _RMO_pCars[car].aiLap);
}

u8 RMOGetCarOnLeadLap(s32 car) { return RMOGetCarLapsDown(car) == 0 ? 1 : 0; }

// The result tells the unit of the value: 1 means seconds, 0 means laps. The same car twice or a
// bad index gives 0 with a value of 0. A positive value means that a is ahead of b.
s32 RMOGetIntervalOfIndices(s32 a, s32 b, f32* out) {
  f32 value = 0.0f;
  s32 result = 0;
  if (a != b && RMOValidCar(a) && RMOValidCar(b)) {
    const f32 finishA = _RMO_CarHistDb[a].raceFinishTime;
    const f32 finishB = _RMO_CarHistDb[b].raceFinishTime;
    // A finish time of 0 stands for not finished, so both cars need a nonzero one. Finishes at
    // 100.0 for a and 103.5 for b give 3.5 seconds; otherwise the track positions decide.
    if (finishA != 0.0f && finishB != 0.0f) {
      value = finishB - finishA;
      result = 1;
    } else {
      const f32 d = _RMO_pCars[a].aiLap - _RMO_pCars[b].aiLap;
      // From one full lap either way the gap stays in laps, so the result remains 0.
      if (d >= 1.0f || d <= -1.0f) {
        value = d;
      } else {
        // Less than a lap is turned into time at pole pace, not at the cars' present speed: 0.25
        // lap with a pole time of 40 gives 10 seconds.
        value = d * TrackGetPoleTime();
        result = 1;
      }
    }
  }
  if (out) *out = value;
  return result;
}

s32 RMOGetInterval(Car_t* a, Car_t* b, f32* out) {
  // Also catches two null cars. A single null goes on as index -1, which the index check in
  // RMOGetIntervalOfIndices has to turn down.
  if (a == b) {
    if (out) *out = 0.0f;
    return 0;
  }
  return RMOGetIntervalOfIndices(a ? CarGetIndex(a) : -1, b ? CarGetIndex(b) : -1, out);
}

// ============================================================================
// [SECTION] caution order
// ============================================================================

void RMOReassignCarCautionOrder(s32 car, u8 order) {
  if (!RMOValidCar(car)) return;
  const s32 racers = NumRacers();
  const u8 old = _RMO_pCars[car].cautionOrder;
  // First close the gap the car leaves. Order 0 means not in the line, so a car without a place
  // leaves no gap.
  if (old != 0)
    for (s32 i = 0; i < racers; ++i)
      if (_RMO_pCars[i].cautionOrder > old) --_RMO_pCars[i].cautionOrder;
  // Then open a place at the new order; cars with 0 stay out of the line. This must follow the
  // closing step, because order counts places with the car already taken out. Moving C from 3 to 1
  // in A1 B2 C3 D4 gives D3 first, then A2 B3 D4, and C takes 1.
  for (s32 i = 0; i < racers; ++i)
    if (_RMO_pCars[i].cautionOrder >= order && _RMO_pCars[i].cautionOrder != 0) ++_RMO_pCars[i].cautionOrder;
  _RMO_pCars[car].cautionOrder = order;
}

void RMOAssignCarCautionOrder(s32 car) {
  if (!RMOValidCar(car)) return;
  const s32 racers = NumRacers();
  u8 highest = 0;
  for (s32 i = 0; i < racers; ++i)
    if (_RMO_pCars[i].cautionOrder > highest) highest = _RMO_pCars[i].cautionOrder;
  // Sends the car to the back. One already in line takes the present highest place, since its own
  // is freed: A in A1 B2 C3 goes to 3, leaving B1 C2. A newcomer makes the line longer and takes
  // 4.
  RMOReassignCarCautionOrder(car, _RMO_pCars[car].cautionOrder != 0 ? highest : u8(highest + 1));
}

namespace {
// Puts the car last in the order kept in the given field, closing the gap it leaves. The pit order
// and the illegal pit order share this code but are numbered independently.
void AssignNext(s32 car, u8 RMOCar_t::*field) {
  if (!RMOValidCar(car)) return;
  const s32 racers = NumRacers();
  const u8 own = _RMO_pCars[car].*field;
  u8 highest = 0;
  for (s32 i = 0; i < racers; ++i) {
    u8& order = _RMO_pCars[i].*field;
    // The >= takes in the car itself, whose value is replaced after the loop, and own != 0 keeps
    // the zeros of unplaced cars from wrapping below 0. With 1, 2, 3 and the second car sent back,
    // the loop leaves 1, 1, 2, the highest is 2, and the car gets 3.
    if (own != 0 && order >= own) --order;
    if (order > highest) highest = order;
  }
  _RMO_pCars[car].*field = u8(highest + 1);
}
}  // namespace

void RMOAssignCarCautionPitOrder(s32 car) { AssignNext(car, &RMOCar_t::cautionPitOrder); }
void RMOAssignCarCautionIllegalPitOrder(s32 car) { AssignNext(car, &RMOCar_t::cautionIllegalPitOrder); }

// ============================================================================
// [SECTION] initialisation
// ============================================================================

void RMOInitBuffers() {
  // Only the pointers are reset; the records keep their contents. Do this before
  // RMOInitRaceLogicData, which writes through both pointers.
  _RMO_pCars = _RMO_Cars[0];
  _RMO_pPrevCars = _RMO_Cars[1];
}

// Prepares one car's current record for a start. Fields not set here, such as aiLap, stuck and
// trackSection, keep their values, and a null car or bad index changes nothing.
void RMOInitRaceLogicData(Car_t* car, s8 position, s32 raceState) {
  if (!car) return;
  const s32 i = CarGetIndex(car);
  if (!RMOValidCar(i)) return;
  // Online play is absent, so no car is handed to another machine here.
  RMOCar_t& r = _RMO_pCars[i];
  r.lapNum = 0;
  r.collidable = 1;
  r.racePosition = position;
  r.raceState = s16(raceState);
  r.lapPct = 0.5f;
  r.amtRaceCompleted = 0.0f;
  r.lapTime = 0.0f;
  r.lapsCrossedUnderCaution = 0;
  r.currentCautionLap = 0;
  r.lastCautionLap = 0;
  r.cautionOrder = 0;
  r.cautionPitOrder = 0;
  r.cautionIllegalPitOrder = 0;
  // The previous record gets the same fraction, so a first comparison of the two shows no movement
  // and no crossing of the line.
  _RMO_pPrevCars[i].lapPct = r.lapPct;
}

// Resets the caution laps and each present car's history and results, but not the live car
// records, which RMOInitRaceLogicData handles car by car. Start positions are cleared as well, so
// set them after this call.
void RMOInitLogicData() {
  _RMO_Race = {};
  s32 cars = GameGetNumCars();
  // The count is capped to the size of the arrays.
  if (cars > RMO_MAX_CARS) cars = RMO_MAX_CARS;
  for (s32 i = 0; i < cars; ++i) {
    RMOCarHist_t& h = _RMO_CarHist[i];
    for (f32& t : h.prevLapTimes) t = RMO_NO_LAP_TIME;
    h.avgLapTime = h.lapStartTime = h.raceStartTime = 0.0f;
    h.lapTimeComparison = 0;
    h.wasUnderCaution = 0;
    h.pitStartPosition = 0;
    h.finishedLapWrongWayOnce = 0;
    RMOCarHistDb_t& d = _RMO_CarHistDb[i];
    d.fastestLapTime = d.fastestHappyHourLapTime = RMO_NO_LAP_TIME;
    // The zero finish time matters: it makes RMOGetIntervalOfIndices work from track position
    // until both cars have finished.
    d.topSpeed = d.raceFinishTime = 0.0f;
    d.lapsCompleted = 0;
    d.fastestLapNum = 0;
    d.finishPosition = RMO_NOT_FINISHED;
    d.startPosition = 0;
  }
}

// Clears only the race id and the caution totals. The per-car histories and results stay readable
// until RMOInitLogicData resets them.
void RMOShutdownRaceData() { _RMO_RaceHistDb = {}; }
