// The caution line, the snapshot at the yellow with the lap-back car, the
// frozen field, the restart lines with their order and the line-ups.
#include <cstring>

#include "Source/Common/sort/sort.h"
#include "game/ai/aicore.h"
#include "game/ai/aiservices.h"
#include "game/flow/gamemanager.h"
#include "game/modes/racemodes.h"
#include "game/modes/scenario.h"
#include "game/ai/ai.h"
#include "game/race/cautionneeds.h"
#include "game/race/quickcaution_local.h"
#include "game/race/racecamera.h"
#include "game/race/racelogic_local.h"
#include "game/race/racestate.h"
#include "game/world/cardamage.h"
#include "game/world/line.h"
#include "game/world/ptrack.h"
#include "game/world/track.h"

namespace {
// Ranks the cars under a caution and lays the field out again for the pit phase, the pace laps,
// the restart and the finish. Cars first get a caution order and a caution-lap count, and a
// snapshot of positions and laps down is kept in _QC_Data as the reference for later sorting. The
// restart code then splits the racers into a primary and a lapped line of car indices, sorts them,
// and the line-up functions place cars from those lines on start tables. The line-ups before the
// restart sample lap fractions around the teleport so that simulated laps can bridge the jump. The
// stored lines must be filled before a line-up uses them.
constexpr u32 kSortQuick = 1;

bool InRace(s32 i) { return AICarIsOutOfRace(i) == 0; }
bool IsPace(const Car_t* car) { return car && car->pInfo && car->pInfo->iCarType == CAR_TYPE_PACE; }
// A null car gives -1, so callers test for a negative index instead of checking the pointer first.
s32 Idx(const Car_t* car) { return car ? CarGetIndex(car) : -1; }
f32 LapFraction(s32 i) { return RMOGetLapPctComplete(i); }
// The lap number and the AI's lap must agree, so the second is rebuilt from the first plus the lap
// fraction: lap 12 at a quarter of the way round gives 12.25.
void SetLap(s32 i, s16 lap) {
  RMOSetLapNum(i, lap);
  RMOSetCarAILap(i, f32(RMOGetLapNum(i)) + RMOGetLapPctComplete(i));
}

// The lists hold one-byte car indices, hence the element size of 1. An empty or single-car line
// needs no sort.
void SortLine(u8* line, u8 count, SortCompareFunc_t compare) {
  if (count > 1) SortArray(kSortQuick, line, count, 1, compare);
}
// The comparators receive pointers to list elements, and each element is a car index stored in one
// byte.
s32 CarA(void* a) { return *static_cast<u8*>(a); }

// Car k of a list to placement k of a start table.
void Place(Car_t* car, u32 entry, u32 table, u32 width) {
  PtkStartPos_t pos{};
  if (!car) return;
  // Cleared before the table lookup, so the car leaves its stall state even when the table has no
  // such place.
  AICarSetInStall(car, 0);
  // Without a table entry the car stays where it stands.
  if (!PtkGetInitPos(entry, table, width, &pos)) return;
  AICarTeleportToInitPos(car, &pos, 0, 0);
}
// Reads the speed from the line location under the car, so it belongs after the car has been
// placed. The target speed and the pace data's line speed get the same value.
void SetOptimalSpeeds(Car_t* car) {
  if (!car || !car->ai.pCurLine) return;
  const f32 v = AILineGetOptimalSpeed(&car->ai.pCurLine->loc);
  car->ai.fTargetSpeed = v;
  if (AICarData_t* d = AICarGetData(car)) d->Speed.fLineSpeed = v;
}
// The restart boost: the pace state starts from the racing speed, so both go.
void BoostSpeeds(Car_t* car) {
  car->ai.fTargetSpeed *= 1.5f;
  if (AICarData_t* d = AICarGetData(car)) d->Speed.fLineSpeed *= 1.5f;
}
// The null test matters: without it an index of -1 would match an absent lucky dog.
bool IsLuckyDog(s32 i) { return _QC_Data.luckyDog && Idx(_QC_Data.luckyDog) == i; }
// prePitOrderValid serves as both flag and length: zero means no order was saved, otherwise it is
// the number of saved entries.
s32 PrePitPacePosition(s32 car) {
  for (s32 k = 0; k < _QC_Data.prePitOrderValid && k < QC_MAX_CARS; ++k)
    if (_QC_Data.prePitPaceOrder[k] == car) return k;
  // A car missing from the saved order takes this fixed place, and two missing cars tie.
  return 43;
}
s32 Sign(s32 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
// One blown tire does not count; from two on, the comparators below send the car to the back.
s32 TwoBlown(s32 i) { return _QCBlownTires(i) >= 2 ? 1 : 0; }
void AppendToShorterLine(u8 car) {
  if (_QC_Data.primaryCount >= _QC_Data.lappedCount)
    _QC_Data.primaryLine[_QC_Data.primaryCount++] = car;
  else
    _QC_Data.lappedLine[_QC_Data.lappedCount++] = car;
}
}  // namespace

// Counts the low four bits of the tire flags, one per tire: flags of binary 0101 give 2. A car
// without damage data counts as having none blown.
u8 _QCBlownTires(s32 car) {
  Car_t* c = CarGetByIndex(car);
  if (!c || !c->pDamage) return 0;
  u8 n = 0;
  for (u32 b = 0; b < 4; ++b) n += (c->pDamage->uTireFlags >> b) & 1u;
  return n;
}

// True when ten laps or fewer remain: in a 200-lap race the rule starts with the leader on lap
// 190, while lap 189 leaves 11 and gives 0. Without a leader the lap counts as 0.
u8 _QCUseLastLapsOfRaceRestartRules() {
  const s32 leaderLap = CarLeader ? RMOGetLapNum(Idx(CarLeader)) : 0;
  return GameGetNumLaps() - leaderLap <= 10 ? 1 : 0;
}

// ---- caution order ---------------------------------------------------------------------------
void QCPutCarUnderCaution(Car_t* car, u8 changeState, u8 byPosition, u8 fromNextCrossing) {
  if (!car) return;
  const s32 i = Idx(car);
  if (i < 0 || i >= QC_MAX_CARS) return;
  if (changeState) {
    if (CarIsHuman(car))
      RLTakeControlFromPlayer(car, AI_STATE_COOLDOWN);
    else
      AIStateChange(car, AI_STATE_COOLDOWN);
  }
  // When ranking by position, a car in the second half of its lap gets only the state change. Its
  // order stays open until QCCrossFinishLine ranks it at the line.
  if (byPosition && LapFraction(i) > 0.5f) return;
  // Cleared on each ranking and set again only for a car without an order, so a repeated call
  // drops the mark.
  _QC_Data.countsFromNextCrossing[i] = 0;
  if (RMOGetCarCautionOrder(i) == 0) {
    if (car == CarLeader) _QC_Data.firstCautionCar = car;
    if (fromNextCrossing) _QC_Data.countsFromNextCrossing[i] = 1;
  }
  // The new order is one more than the highest order held by cars further round the lap. If those
  // ahead hold 1 and 3, this car gets 4. Unranked cars hold 0 and do not raise it, as the count
  // starts at 1.
  if (byPosition) {
    s32 o = 1;
    for (s32 j = 0; j < RLNumRacers(); ++j) {
      const s32 oj = RMOGetCarCautionOrder(j);
      if (j != i && LapFraction(j) > LapFraction(i) && oj >= o) o = oj + 1;
    }
    RMOReassignCarCautionOrder(i, u8(o));
  } else {
    RMOAssignCarCautionOrder(i);
  }
  // The leader starts on caution lap 1, or on 0 if it counts from its next crossing. Another car
  // copies the leader's lap only when it is ranked after the leader and is not further round the
  // lap. With the leader on lap 1 at 0.3, a later-ranked car at 0.1 gets 1, but one at 0.9 gets 0
  // because it has yet to cross the line.
  const s32 L = Idx(CarLeader);
  if (car == CarLeader) {
    RMOSetCarCurrentCautionLap(i, _QC_Data.countsFromNextCrossing[i] ? 0 : 1);
  } else if (L < 0 || RMOGetCarCautionOrder(L) == 0 || RMOGetCarCautionOrder(L) > RMOGetCarCautionOrder(i) ||
             RMOGetCarCurrentCautionLap(L) == 0 || LapFraction(i) > LapFraction(L)) {
    RMOSetCarCurrentCautionLap(i, 0);
  } else {
    RMOSetCarCurrentCautionLap(i, RMOGetCarCurrentCautionLap(L));
  }
  // The first car in the order opens the caution: the field's lap counter starts at 1 and the pace
  // car's lap number is reset.
  if (RMOGetCarCautionOrder(i) == 1) {
    if (CarPace) RMOSetLapNum(Idx(CarPace), 0);
    RMOSetNumCautionLaps(_QC_Data.cautionLaps);
    RMOSetCurrentCautionLap(1);
  }
}

// Counts caution laps at the line. A car's first crossing ranks it, later ones add a lap, and the
// first car to reach a new lap moves the field's counter on.
void QCCrossFinishLine(Car_t* car) {
  if (!car) return;
  const s32 type = RSGetRaceType();
  if (type != RS_RACETYPE_RACE && type != RS_RACETYPE_LIGHTNING) return;
  if (RSGetRaceFlag() != RS_FLAG_YELLOW && !QCStageIsQuickCaution()) return;
  const s32 i = Idx(car);
  // The pace car keeps only its own lap count and takes no place in the caution order.
  if (IsPace(car)) {
    RMOSetCarCurrentCautionLap(i, s16(RMOGetCarCurrentCautionLap(i) + 1));
    return;
  }
  if (RMOGetCarCautionOrder(i) == 0) {
    // A pitting car is ranked but keeps its state, since moving it to cooldown would break off its
    // stop. The call also sets the caution lap, so nothing is added here.
    QCPutCarUnderCaution(car, AICarIsPitting(car) ? 0 : 1, 0, 0);
  } else {
    const s16 lap = s16(RMOGetCarCurrentCautionLap(i) + 1);
    RMOSetCarCurrentCautionLap(i, lap);
    // With the field on lap 2, the first car to reach 3 raises the counter to 3; the cars that
    // follow find it already there.
    if (lap > s32(RMOGetCurrentCautionLap())) RMOSetCurrentCautionLap(u16(RMOGetCurrentCautionLap() + 1));
  }
  // Read after the ranking above, so the leader's own first crossing is counted too.
  const s32 L = Idx(CarLeader);
  if (L >= 0 && RMOGetCarCautionOrder(L) != 0)
    RMOSetCarLapsCrossedUnderCaution(i, s16(RMOGetCarLapsCrossedUnderCaution(i) + 1));
}

// Freezes positions and laps down for the comparators and lap corrections that follow, then picks
// the lucky dog: the best-placed racer at least one lap down.
void QCTakeSnapshotOfField() {
  const s32 n = RLNumRacers();
  for (s32 i = 0; i < n && i < QC_MAX_CARS; ++i) {
    _QC_Data.snapshotPositions[i] = u8(RMOGetRacePosition(i));
    _QC_Data.snapshotLapsDown[i] = RMOGetCarLapsDown(i);
  }
  // Cleared before the early return, so series and all-star races without the rule do not keep a
  // dog from an earlier caution.
  _QC_Data.luckyDog = nullptr;
  if (GameGetActiveSeries() != 0 || AllStarIsTorvale() || AllStarIsTorvaleOpen()) return;
  s32 best = -1;
  for (s32 i = 0; i < n && i < QC_MAX_CARS; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || IsPace(car) || !InRace(i) || RMOGetCarLapsDown(i) < 1) continue;
    // Only position decides, not the number of laps down: of lapped cars in 12th and 15th, the one
    // in 12th is chosen.
    if (best < 0 || RMOGetRacePosition(i) < RMOGetRacePosition(best)) best = i;
  }
  if (best >= 0) _QC_Data.luckyDog = CarGetByIndex(best);
}

u8 QCGetNumPrimaryLineCars() { return _QC_Data.primaryCount; }
u8 QCGetNumLappedLineCars() { return _QC_Data.lappedCount; }
// An index past the end gives null, which _QCTeleportToFinish may pass on as the camera target if
// the line is empty.
Car_t* QCGetPrimaryLineCar(u8 index) {
  return index < _QC_Data.primaryCount ? CarGetByIndex(_QC_Data.primaryLine[index]) : nullptr;
}
Car_t* QCGetLappedLineCar(u8 index) {
  return index < _QC_Data.lappedCount ? CarGetByIndex(_QC_Data.lappedLine[index]) : nullptr;
}

// The output must have room for QC_MAX_CARS values. Slots without a car or a reference line are
// set to 0, so the whole array is defined.
void _QCGetCurrentLapPercents(f32* out) {
  const s32 n = RLNumCars();
  for (s32 i = 0; i < QC_MAX_CARS; ++i) {
    out[i] = 0.0f;
    Car_t* car = i < n ? CarGetByIndex(i) : nullptr;
    if (car && car->ai.pRefLine) out[i] = PtkGetLapPos(car->ai.pRefLine->loc.segment, car->ai.pRefLine->loc.t);
  }
}

void _QCTransitionOutOfPaceCar() {
  // Remembered before the loop because ranking the leader sets firstCautionCar along the way, and
  // the choice below must know whether one existed beforehand.
  const bool f = _QC_Data.firstCautionCar != nullptr;
  const s32 players = GameGetNumPlayers(), n = RLNumCars();
  // Players hold the first indices and are skipped, so only cars from there on can be taken out of
  // the game.
  for (s32 i = players; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (car && (CarIsWrecked(car) || AIBDIsActive(car))) AICarTeleportOutOfGame(car, AICarWillRaceForPoints(car));
  }
  // Walks the traffic backwards from the end of the lap, so caution orders are handed out in
  // running order. The step limit ends the walk should the chain of cars be circular.
  Car_t* car = RMOTrafficGetClosestCarBehind(1.0f);
  Car_t* best = nullptr;
  for (s32 step = 0; step < n && car; ++step) {
    const s32 i = Idx(car);
    const s32 state = RMOGetCarState(i);
    // Cars driving through the pits or waiting in a stall, and badly damaged computer cars, are
    // passed over here. _QCSimulatePittingPostCooldown ranks them afterwards, behind the running
    // cars.
    if (!IsPace(car) && RMOGetCarCautionOrder(i) == 0 && InRace(i) &&
        !(state == AI_STATE_PITDRIVING && RMOGetCarIsInPits(i)) && state != AI_STATE_PITWAIT &&
        (!AICarIsSeriouslyDamaged(car) || CarIsHuman(car))) {
      QCPutCarUnderCaution(car, 1, 0, 1);
      if (!best || RMOGetRacePosition(i) < RMOGetRacePosition(Idx(best))) best = car;
    }
    car = RMOTrafficGetCarBehind(i);
  }
  if (!f && best) _QC_Data.firstCautionCar = best;
  // Has to follow the walk, so cars caught in the pits rank behind those on the track. The loop
  // after it picks up racers still without an order.
  _QCSimulatePittingPostCooldown();
  for (s32 i = 0; i < n; ++i) {
    Car_t* c = CarGetByIndex(i);
    if (c && !IsPace(c) && RMOGetCarCautionOrder(i) == 0 && InRace(i)) QCPutCarUnderCaution(c, 1, 0, 1);
  }
  // Kept as the starting point for the laps simulated before pitting, and for putting the cars
  // back after a wreck replay.
  _QCGetCurrentLapPercents(_QC_Data.savedLapFractions);
}

// ---- frozen field ------------------------------------------------------------------------------
s32 _QCRearrangeForPittingCompare(void* a, void* b) {
  const s32 x = CarA(a), y = CarA(b);
  if (TwoBlown(x) != TwoBlown(y)) return TwoBlown(x) - TwoBlown(y);
  return s32(_QC_Data.snapshotPositions[x]) - s32(_QC_Data.snapshotPositions[y]);
}

// Ranks by blown tires, laps down, illegal stops, pit order and last the snapshot. Each test is
// reached only on a tie in the one before, so an illegal stop costs places only among cars on the
// same lap.
s32 _QCRearrangeForFinishCompare(void* a, void* b) {
  const s32 x = CarA(a), y = CarA(b);
  if (TwoBlown(x) != TwoBlown(y)) return TwoBlown(x) - TwoBlown(y);
  if (RMOGetCarLapsDown(x) != RMOGetCarLapsDown(y)) return Sign(RMOGetCarLapsDown(x) - RMOGetCarLapsDown(y));
  const s32 ix = RMOGetCarCautionIllegalPitOrder(x) != 0, iy = RMOGetCarCautionIllegalPitOrder(y) != 0;
  if (ix != iy) return ix - iy;
  if (RMOGetCarCautionPitOrder(x) != RMOGetCarCautionPitOrder(y))
    return s32(RMOGetCarCautionPitOrder(x)) - s32(RMOGetCarCautionPitOrder(y));
  return s32(_QC_Data.snapshotPositions[x]) - s32(_QC_Data.snapshotPositions[y]);
}

// Brings laps down back towards the snapshot, then sorts and places the primary line. The line
// must already be filled, as _QCTeleportToPitting does.
void _QCRearrangeFieldBasedOnSnapshot(u32 table) {
  u8* line = _QC_Data.primaryLine;
  const u8 count = _QC_Data.primaryCount;
  // A car that was two laps down in the snapshot and is now one down gained a lap, so it loses one
  // again. The next loop does the reverse, once these corrections are in.
  for (u8 k = 0; k < count; ++k) {
    const s32 i = line[k];
    if (RMOGetCarLapsDown(i) < _QC_Data.snapshotLapsDown[i]) SetLap(i, s16(RMOGetLapNum(i) - 1));
  }
  for (u8 k = 0; k < count; ++k) {
    const s32 i = line[k];
    if (RMOGetCarLapsDown(i) > _QC_Data.snapshotLapsDown[i]) SetLap(i, s16(RMOGetLapNum(i) + 1));
  }
  // Only the pit line-up saves its order; the restart comparators later use it to settle ties.
  if (table == 4) {
    SortLine(line, count, _QCRearrangeForPittingCompare);
    _QC_Data.prePitOrderValid = count;
    std::memcpy(_QC_Data.prePitPaceOrder, line, count);
  } else {
    SortLine(line, count, _QCRearrangeForFinishCompare);
  }
  for (u8 k = 0; k < count; ++k) Place(CarGetByIndex(line[k]), k, table, 1);
}

// ---- restart lines -----------------------------------------------------------------------------
s32 _QCLineCompare(void* a, void* b) {
  const s32 x = CarA(a), y = CarA(b);
  if (TwoBlown(x) != TwoBlown(y)) return TwoBlown(x) - TwoBlown(y);
  const s32 ipx = RMOGetCarCautionIllegalPitOrder(x), ipy = RMOGetCarCautionIllegalPitOrder(y);
  if ((ipx != 0) != (ipy != 0)) return (ipx != 0) - (ipy != 0);
  if (ipx != 0) {
    if (RMOGetCarLapsDown(x) != RMOGetCarLapsDown(y)) return Sign(RMOGetCarLapsDown(x) - RMOGetCarLapsDown(y));
    return ipx - ipy;
  }
  if (IsLuckyDog(x) != IsLuckyDog(y)) return IsLuckyDog(x) ? 1 : -1;
  if (RMOGetCarLapsDown(x) != RMOGetCarLapsDown(y)) return Sign(RMOGetCarLapsDown(x) - RMOGetCarLapsDown(y));
  if (RMOGetCarCautionPitOrder(x) != RMOGetCarCautionPitOrder(y))
    return s32(RMOGetCarCautionPitOrder(x)) - s32(RMOGetCarCautionPitOrder(y));
  // The order saved before the stops outranks the current race position: saved places 4 and 9 give
  // -5, so the first car goes ahead.
  if (_QC_Data.prePitOrderValid) return PrePitPacePosition(x) - PrePitPacePosition(y);
  return Sign(RMOGetRacePosition(x) - RMOGetRacePosition(y));
}

// Order for the closing laps. Laps down are compared before illegal stops, so an offender on the
// lead lap still starts ahead of a legal car one lap down; _QCLineCompare would reverse them.
s32 _QCLineLastLapsOfRaceCompare(void* a, void* b) {
  const s32 x = CarA(a), y = CarA(b);
  if (TwoBlown(x) != TwoBlown(y)) return TwoBlown(x) - TwoBlown(y);
  // Uses the laps down saved on entering the pit phase, so a lap lost while stopping does not
  // change this test.
  const s32 dx = _QC_Data.prePitOrderValid ? _QC_Data.prePitLapsDown[x] : RMOGetCarLapsDown(x);
  const s32 dy = _QC_Data.prePitOrderValid ? _QC_Data.prePitLapsDown[y] : RMOGetCarLapsDown(y);
  if (dx != dy) return Sign(dx - dy);
  const s32 ix = RMOGetCarCautionIllegalPitOrder(x) != 0, iy = RMOGetCarCautionIllegalPitOrder(y) != 0;
  if (ix != iy) return ix - iy;
  if (RMOGetCarCautionPitOrder(x) != RMOGetCarCautionPitOrder(y))
    return s32(RMOGetCarCautionPitOrder(x)) - s32(RMOGetCarCautionPitOrder(y));
  if (_QC_Data.prePitOrderValid) return PrePitPacePosition(x) - PrePitPacePosition(y);
  return Sign(RMOGetRacePosition(x) - RMOGetRacePosition(y));
}

// Splits the racers into the two restart lines and sorts each. Offenders and the lucky dog are
// held back until the others are divided, because their line depends on the counts reached by
// then.
void _QCCalculateRestartLines() {
  if (AllStarIsTorvale() || AllStarIsTorvaleOpen()) {
    _QCCalculateAllStarDoubleFileRestartLines();
    return;
  }
  _QC_Data.primaryCount = _QC_Data.lappedCount = 0;
  const bool lastLaps = _QCUseLastLapsOfRaceRestartRules() != 0;
  u8 penalty[QC_MAX_CARS];
  u8 penalties = 0;
  const s32 n = RLNumRacers();
  for (s32 i = 0; i < n && i < QC_MAX_CARS; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || IsPace(car) || !InRace(i)) continue;
    if (RMOGetCarCautionIllegalPitOrder(i) != 0)
      penalty[penalties++] = u8(i);
    else if (lastLaps || (RMOGetCarOnLeadLap(i) && !IsLuckyDog(i)))
      _QC_Data.primaryLine[_QC_Data.primaryCount++] = u8(i);
    else if (!IsLuckyDog(i))
      _QC_Data.lappedLine[_QC_Data.lappedCount++] = u8(i);
  }
  for (u8 k = 0; k < penalties; ++k) AppendToShorterLine(penalty[k]);
  // In the closing laps the dog has already joined the primary line above, and a penalised dog
  // went in with the offenders. The tests keep it from being listed twice.
  if (_QC_Data.luckyDog && !lastLaps) {
    const s32 dog = Idx(_QC_Data.luckyDog);
    if (RMOGetCarCautionIllegalPitOrder(dog) == 0 && InRace(dog)) AppendToShorterLine(u8(dog));
  }
  const SortCompareFunc_t compare = lastLaps ? _QCLineLastLapsOfRaceCompare : _QCLineCompare;
  SortLine(_QC_Data.primaryLine, _QC_Data.primaryCount, compare);
  SortLine(_QC_Data.lappedLine, _QC_Data.lappedCount, compare);
}

// Deals cars out by race position: the first goes to the lapped line, the second to the primary,
// and so on. Offenders follow in the same alternation: after five legal cars the first offender
// joins the primary line. No sort is needed, as the order of dealing is already the order of the
// line.
void _QCCalculateAllStarDoubleFileRestartLines() {
  _QC_Data.primaryCount = _QC_Data.lappedCount = 0;
  u8 tail[QC_MAX_CARS];
  u8 tails = 0;
  u32 turn = 0;
  for (s32 p = 0; p < QC_MAX_CARS; ++p) {
    Car_t* car = RMOGetCarByPosition(p);
    if (!car || IsPace(car)) continue;
    const s32 i = Idx(car);
    if (!InRace(i)) continue;
    if (RMOGetCarCautionIllegalPitOrder(i) != 0) {
      tail[tails++] = u8(i);
      continue;
    }
    if ((turn++ & 1u) == 0)
      _QC_Data.lappedLine[_QC_Data.lappedCount++] = u8(i);
    else
      _QC_Data.primaryLine[_QC_Data.primaryCount++] = u8(i);
  }
  for (u8 k = 0; k < tails; ++k) {
    if ((turn++ & 1u) == 0)
      _QC_Data.lappedLine[_QC_Data.lappedCount++] = tail[k];
    else
      _QC_Data.primaryLine[_QC_Data.primaryCount++] = tail[k];
  }
}

// ---- line-ups ----------------------------------------------------------------------------------
void _QCTeleportCarsToInitPos(u32 table, u8 withPaceCar, u32 paceTable) {
  // Two files are used only if the lapped line has cars; otherwise the primary line runs single
  // file.
  const u32 width = _QC_Data.lappedCount ? 2 : 1;
  if (CarPace) {
    if (withPaceCar) {
      Place(CarPace, 0, paceTable, 1);
      AIStateChange(CarPace, AI_STATE_PACECARPACING);
      SetOptimalSpeeds(CarPace);
    } else {
      AIStateChange(CarPace, AI_STATE_PACECAROUT);
    }
  }
  for (u8 k = 0; k < _QC_Data.lappedCount; ++k) {
    Car_t* car = CarGetByIndex(_QC_Data.lappedLine[k]);
    // In double file the lapped line takes the even places and the primary the odd ones: the
    // fourth cars, with k at 3, get places 6 and 7.
    Place(car, 2u * k, table, width);
    SetOptimalSpeeds(car);
  }
  for (u8 k = 0; k < _QC_Data.primaryCount; ++k) {
    Car_t* car = CarGetByIndex(_QC_Data.primaryLine[k]);
    Place(car, width == 2 ? 2u * k + 1 : k, table, width);
    SetOptimalSpeeds(car);
  }
}

// Samples positions before and after the teleport, so the simulation knows how far each car was
// shifted. The lines are computed before laps are simulated, from the state in which the stops
// left the field.
void _QCPostPitPaceLineUp() {
  RMORefreshLapInformation();
  f32 start[QC_MAX_CARS], end[QC_MAX_CARS], laps[QC_MAX_CARS];
  _QCGetCurrentLapPercents(start);
  _QCCalculateRestartLines();
  _QCTeleportCarsToInitPos(3, 1, 9);
  _QCGetCurrentLapPercents(end);
  _QCCalculateLapsToSimAfterPitting(0.0f, start, end, laps);
  _QCSimulateLaps(start, end, laps, 0);
  // The dog gets its lap back only now; given earlier, it would have been sorted as a car with one
  // lap fewer to make up.
  if (_QC_Data.luckyDog && !_QCUseLastLapsOfRaceRestartRules()) {
    const s32 dog = Idx(_QC_Data.luckyDog);
    SetLap(dog, s16(RMOGetLapNum(dog) + 1));
  }
}

// Places the lines as they stand in _QC_Data without computing them again, so
// _QCCalculateRestartLines must have run before.
void _QCRestartLineUp() {
  f32 start[QC_MAX_CARS], end[QC_MAX_CARS], laps[QC_MAX_CARS];
  _QCGetCurrentLapPercents(start);
  _QCTeleportCarsToInitPos(3, 0, 13);
  const s32 type = RSGetRaceType();
  const bool fast = TrackGetTrackType() == 0 && (type == RS_RACETYPE_RACE || type == RS_RACETYPE_LIGHTNING);
  const bool cw = TrackIsClockwise() != 0;
  for (u8 k = 0; k < _QC_Data.lappedCount; ++k) {
    Car_t* car = CarGetByIndex(_QC_Data.lappedLine[k]);
    if (!car) continue;
    // Comes after the teleport, which resets the speeds; an earlier boost would be overwritten. A
    // speed of 50 becomes 75.
    if (fast) BoostSpeeds(car);
    CarSnapToFastLine(car, cw ? 2 : 1);
  }
  for (u8 k = 0; k < _QC_Data.primaryCount; ++k) {
    Car_t* car = CarGetByIndex(_QC_Data.primaryLine[k]);
    if (!car) continue;
    if (fast) BoostSpeeds(car);
    // The two files snap to opposite fast lines, 1 and 2, swapped on clockwise tracks. A single
    // file uses 0.
    CarSnapToFastLine(car, _QC_Data.lappedCount ? (cw ? 1 : 2) : 0);
  }
  _QCGetCurrentLapPercents(end);
  // A scripted restart already stands on its intended lap, so no laps are simulated: with a
  // starting lap of 150 this holds while the leader is on 150 or less.
  const bool scripted = type == RS_RACETYPE_LIGHTNING && ScenarioDefGetIsCautionRestart() &&
                        ScenarioDefGetStartingLapNum() >= (CarLeader ? RMOGetLapNum(Idx(CarLeader)) : 0);
  if (!scripted) {
    _QCCalculateLapsToSimForSimpleTransition(f32(RMOGetCautionLapsLeft()), start, end, laps);
    _QCSimulateLaps(start, end, laps, 0);
  }
}

void _QCTeleportToFinish() {
  if (CarPace) {
    Place(CarPace, 0, 9, 1);
    AIStateChange(CarPace, AI_STATE_PACECARPACING);
  }
  _QCCalculateRestartLines();
  // A lapped line (all-star lines) is placed on the same single-file
  // places, behind the primary line, so no two cars share a place.
  for (u8 k = 0; k < _QC_Data.primaryCount; ++k) Place(CarGetByIndex(_QC_Data.primaryLine[k]), k, 3, 1);
  for (u8 k = 0; k < _QC_Data.lappedCount; ++k)
    Place(CarGetByIndex(_QC_Data.lappedLine[k]), u32(_QC_Data.primaryCount) + k, 3, 1);
  // Locks the camera on the first car of the primary line, which is known only after the lines are
  // computed.
  CamMain_t* cam = CamGameGetCamera(0);
  CamDemoDirectorForceTargets(cam, QCGetPrimaryLineCar(0), nullptr);
  CamDemoDirectorForceCamera(cam, 99);
  CamDemoDirectorLockCamera(cam, 1);
}

void _QCTeleportCarsToSavedLapPercents(const f32* fractions) {
  f32 length = -1.0f;
  for (s32 i = 0; i < RLNumRacers() && i < QC_MAX_CARS; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || !InRace(i)) continue;
    // Looked up once, for the first racer; the negative start value marks it as not yet read.
    if (length < 0.0f) length = PtkGetLength(0, 0);
    LineLocId_t from{}, to{};
    from.line = LineId_t{0, 0};
    f32 moved = 0.0f;
    // Turns a lap fraction into a distance along the line: 0.25 of a 4000-unit track is 1000
    // units.
    LineTravel(&from, fractions[i] * length, &to, &moved);
    AICarTeleportRelativeToLine(car, 0, 0, to.segment, to.t, 0.0f, 0.0f);
  }
}

void _QCEnforceGreenWhiteCheckeredRule() {
  const s32 n = RLNumRacers();
  s32 m = 0;
  for (s32 i = 0; i < n; ++i)
    if (InRace(i) && RMOGetLapNum(i) > m) m = RMOGetLapNum(i);
  // Finds how far the highest lap exceeds two laps before the end. In a 200-lap race with the
  // leader on 199 the excess is 1; on 198 or less nothing changes.
  s16 x = s16(m - (GameGetNumLaps() - 2));
  if (x < 0) x = 0;
  if (x <= 0) return;
  for (s32 i = 0; i < n; ++i) {
    // Racers still running lose the same number of laps, so the gaps between them stay as they
    // were.
    if (InRace(i))
      SetLap(i, s16(RMOGetLapNum(i) - x));
    else if (RMOGetLapNum(i) > m)
      SetLap(i, s16(m));
  }
}
