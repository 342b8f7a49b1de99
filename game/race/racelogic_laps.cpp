// Lap counting and finishing order: the line-crossing test, lap times, the
// finish of each car, the running order and the race events they announce.
//
// [SECTION] events
// [SECTION] crossing test and lap logic
// [SECTION] finishes
// [SECTION] running order
// [SECTION] practice lap records
#include <cmath>
#include <cstring>

#include "Source/Common/sort/sort.h"
#include "game/flow/gamemanager.h"
#include "game/modes/allstar.h"
#include "game/modes/lightning.h"
#include "game/modes/racemodes.h"
#include "game/modes/speedzone.h"
#include "game/ai/ai.h"
#include "game/race/eventqueue.h"
#include "game/race/quickcaution.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/race/gauges.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

// ============================================================================
// [SECTION] events
// ============================================================================

namespace {
// The race flow's stage "AllStar_AdvanceSegment".
constexpr int kFlowStageAllStarSegment = 29;
// Race logic's cause word of the flag event.
constexpr s32 kFlagCauseRaceLogic = 14;

// Payload of a flag event: car holds a queue slot from EQCarToSlot, not a pointer, and tick is the
// tick the flag is due, not the tick it was posted.
struct RaceEventFlag_T {
  u32 car;
  s32 flag;
  s32 lap;
  u32 tick;
  s32 cause;
};
struct RaceEventCrossLine_T {
  u32 car;
  s32 lap;
  f32 lapTime;
  f32 time;
};
struct RaceEventCrossTenth_T {
  u32 car;
  s32 lap;
  s32 tenth;
  f32 time;
};
struct RaceEventChangePlace_T {
  u32 car;
  s32 lap;
  s32 oldPlace;
  s32 newPlace;
  f32 time;
};
struct RaceEventDriverExpunged_T {
  u32 car;
  s32 type;
  s32 cause;
  u32 tick;
};
// The fields are four bytes wide and leave no padding. sizeof e is what the queue is told as the
// payload length, so a changed field changes the event's size and stops the build here.
static_assert(sizeof(RaceEventFlag_T) == 20 && sizeof(RaceEventCrossLine_T) == 16);
static_assert(sizeof(RaceEventCrossTenth_T) == 16 && sizeof(RaceEventChangePlace_T) == 20);
static_assert(sizeof(RaceEventDriverExpunged_T) == 16);

s32 CarIdx(Car_t* car) { return car ? CarGetIndex(car) : -1; }
}  // namespace

void _RLGenerateFlagEvent(Car_t* car, s32 flag, s32 lap, u16 delay) {
  _RLGenerateFlagEventWithCause(car, flag, lap, delay, kFlagCauseRaceLogic);
}

// The delay goes in twice: added to the current tick in the payload, and as the queue's own delay.
// At tick 1000 with a delay of 30 the payload says 1030.
void _RLGenerateFlagEventWithCause(Car_t* car, s32 flag, s32 lap, u16 delay, s32 cause) {
  // Practice and happy hour run without flags.
  const s32 type = RSGetRaceType();
  if (type == RS_RACETYPE_PRACTICE || type == RS_RACETYPE_HAPPYHOUR) return;
  RaceEventFlag_T e{EQCarToSlot(car), flag, lap, _RM_uActualTicks + delay, cause};
  EQEnqueueEvent(sizeof e, EQ_Flag, &e, delay);
}

void _RLGenerateCrossLineEvent(Car_t* car, s32 lap, f32 lapTime, f32 t) {
  RaceEventCrossLine_T e{EQCarToSlot(car), lap, lapTime, t};
  EQEnqueueEvent(sizeof e, EQ_CrossLine, &e, 0);
}

void _RLGenerateCrossTenthEvent(Car_t* car, s32 lap, s32 tenth, f32 t) {
  RaceEventCrossTenth_T e{EQCarToSlot(car), lap, tenth, t};
  EQEnqueueEvent(sizeof e, EQ_CrossTenth, &e, 0);
}

void _RLGenerateChangePlaceEvent(Car_t* car, s32 lap, s32 oldPlace, s32 newPlace, f32 t) {
  RaceEventChangePlace_T e{EQCarToSlot(car), lap, oldPlace, newPlace, t};
  EQEnqueueEvent(sizeof e, EQ_ChangePlace, &e, 0);
}

void _RLGenerateExpungedEvent(Car_t* car, s32 type, s32 cause) {
  RaceEventDriverExpunged_T e{EQCarToSlot(car), type, cause, _RM_uActualTicks};
  EQEnqueueEvent(sizeof e, EQ_DriverExpunged, &e, 0);
}

// ============================================================================
// [SECTION] crossing test and lap logic
// ============================================================================

namespace {
// A yellow whose laps are not counted. The restart and finish stages are left out, so crossings
// count as ordinary laps again while the yellow may still be out.
u8 ZeroLapCaution() {
  const s32 stage = RSGetRaceStage();
  return RSGetRaceFlag() == RS_FLAG_YELLOW && QCIsZeroLaps() && stage != RS_STAGE_QC_RESTART &&
         stage != RS_STAGE_QC_FINISH;
}

u8 AllStarSegmentRace() {
  const s32 t = GameGetAllStarRaceType();
  return t == 2 || t == 3;
}

// The lap number as the special format counts it over its segments.
s32 ModifiedLap(s32 lap) {
  // The special format rewrites the number in place through the pointer, so it works on a copy and
  // the car's stored lap stays as it is.
  s32 n = lap;
  AllStarModifyTorvaleLapNumber(&n, GameGetAllStarRaceType());
  return n;
}

u8 IsPaceCar(Car_t* car) { return CarGetType(car) == CAR_TYPE_PACE ? 1 : 0; }
}  // namespace

s32 _RLCarStartsNewLap(Car_t* car) {
  const s32 i = CarGetIndex(car);
  const f32 p = RMOGetPrevLapPctComplete(i);
  const f32 c = RMOGetLapPctComplete(i);
  const bool forward = c <= 0.25f && p >= 0.75f;
  // On lap 0 rolling back over the line is ignored. Otherwise it would set the wrong-way mark, and
  // the next forward crossing would not start lap 1.
  const bool backward = c >= 0.75f && p <= 0.25f && RMOGetLapNum(i) != 0;
  // Asked only near the line: a car out of the game never crosses.
  if ((!forward && !backward) || AICarIsOutOfGame(car)) return 0;
  if (forward) {
    if (!ZeroLapCaution()) return 1;
    Car_t* leader = CarGetLeader();
    // Under a zero-lap caution the leader's crossing answers 2, and so does another car's once the
    // leader has a caution order. A car that crosses before that still gets a normal lap.
    if (car == leader || (leader && RMOGetCarCautionOrder(CarGetIndex(leader)) != 0)) return 2;
    return 1;
  }
  return -1;
}

// One car's lap work for a tick: set the lap clock, classify the crossing, count the lap and hand
// it to the race or qualifying rules, then update the distance covered. The steps share the
// previous fraction and the old lap number read near the top, so those reads must stay ahead of
// the crossing branch.
void _RLProcessLapLogic(Car_t* car, f32 t) {
  const s32 i = CarGetIndex(car);
  const s32 player = CarGetPlayerIndex(car);
  // A finish time of 0 means the car is still running. Once it is set this function leaves lap,
  // time and distance alone, so the finishing order can rest on them.
  if (RMOGetRaceFinishTime(i) != 0.0f) {
    if (CarIsHuman(car)) GaugesMgr_PressToRepair(player, 0, 0);
    return;
  }
  if (RMOGetLapNum(i) < 0) RMOSetLapNum(i, 0);
  const f32 p = RMOGetPrevLapPctComplete(i);
  const s16 lapNum = RMOGetLapNum(i);

  // The running lap clock.
  const f32 running = t - RMOGetLapStartTime(i);
  // The lap clock reads 0 while caution laps do not count, and goes on doing so until the next
  // ordinary crossing clears the was-under-caution mark. 9999 stands for no lap started yet.
  if ((ZeroLapCaution() && RMOGetCarCurrentCautionLap(i) > 0) || RMOGetWasUnderCaution(i)) {
    RMOSetLapTime(i, 0.0f);
  } else if (AllStarSegmentRace()) {
    RMOSetLapTime(i, ModifiedLap(lapNum) == 0 && !RMOGetFinishedLapWrongWayOnce(i) ? 9999.0f : running);
  } else {
    RMOSetLapTime(i, lapNum == 0 && RMOGetRaceStartTime(i) == 0.0f ? 9999.0f : running);
  }

  const s32 crossing = _RLCarStartsNewLap(car);
  if (crossing == 0) {
    // Tenths come from truncation: 0.38 to 0.41 goes from 3 to 4 and reports tenth 4. A tick that
    // passes two tenths reports just the later one.
    const s32 a0 = s32(p * 10.0f);
    const s32 a1 = s32(RMOGetLapPctComplete(i) * 10.0f);
    if (a1 > a0 && player == CAR_PLAYER_AI && AICarIsOutOfRace(i) && !IsPaceCar(car))
      _RLGenerateCrossTenthEvent(car, lapNum, a1, t);
  } else if (crossing == -1) {
    // Marks that the car went back over the line. Its next forward crossing then uses up the mark
    // instead of adding a lap: from lap 5, back and forward again is still lap 5.
    RMOSetFinishedLapWrongWayOnce(i, 1);
  } else if (crossing == 2) {
    // Just the caution code hears of this crossing. The lap number stays, and RLSetCarPlace makes
    // up for it by adding the crossings made under caution.
    QCCrossFinishLine(car);
  } else {
    QCCrossFinishLine(car);
    RMOSetWasUnderCaution(i, 0);
    const s32 stage = RSGetRaceStage();
    const bool restart = stage == RS_STAGE_QC_RESTART || stage == RS_STAGE_QC_FINISH;
    // In the caution's restart and finish stages the lap counts even with the wrong-way mark set.
    if (restart || !RMOGetFinishedLapWrongWayOnce(i)) {
      const s32 old = lapNum;
      const s32 lap = old + 1;
      RMOSetLapNum(i, s16(lap));
      RMOSetCarAILap(i, f32(lap) + RMOGetLapPctComplete(i));
      // The position term keeps cars crossing in one tick apart.
      f32 lapTime = running + f32(RMOGetRacePosition(i)) * 0.001f;
      // The first crossing starts lap 1 and has no timed lap behind it.
      if (old <= 0) lapTime = 0.0f;
      RMOSetLapTime(i, lapTime);
      // The lap number names the lap being driven, so a 10-lap race ends when the leader's number
      // becomes 11.
      if (car == CarGetLeader() && lap == GameGetNumLaps() + 1) _RLGenerateFlagEvent(car, RS_FLAG_CHECKERED, lap, 0);
      if (lap > 1) _RLUpdatePracticeLapRecords(car, lapTime);
      // The event carries the lap just completed, not the one now starting.
      if (car->iControllerKind != 2 && !IsPaceCar(car)) _RLGenerateCrossLineEvent(car, old, lapTime, t);
      RMOSetLapStartTime(i, t);
      // The race clock of a car starts at its first crossing, so the average leaves out the run to
      // the line. Start at 20 s and complete lap 3 at 110 s: (110 - 20) / 3 = 30 s.
      if (old == 0 && RMOGetRaceStartTime(i) == 0.0f) {
        RMOSetRaceStartTime(i, t);
      } else if (!(AllStarSegmentRace() && ModifiedLap(old) == 0)) {
        // A restart that keeps the history can leave lap 0 with a start
        // time: nothing to average yet.
        if (old > 0) RMOSetAvgLapTime(i, (t - RMOGetRaceStartTime(i)) / f32(old));
        RMOCompareLapTimes(i);
        RMOSetPrevLapTime(i, lapTime);
      }
      // Both handlers read the lap number back from the race monitor and expect it already raised,
      // so this must come after RMOSetLapNum.
      const s32 type = RSGetRaceType();
      if (type == RS_RACETYPE_RACE || type == RS_RACETYPE_LIGHTNING)
        _RLProcessRaceLapLogic(car, t, old);
      else if (type == RS_RACETYPE_QUALIFY)
        _RLProcessQualifyLapLogic(car, t, old);
    }
    // Cleared whether or not the lap counted, so the mark cancels one forward crossing at most.
    RMOSetFinishedLapWrongWayOnce(i, 0);
  }

  // Lap 3 at fraction 0.4 is 2.4 laps done; on lap 0 at 0.98 it is -0.02, just short of the line.
  // With the wrong-way mark the fraction is dropped, or backing over the line would gain nearly a
  // lap. The finish time is tested again because the lap rules above may have just set it along
  // with a final distance.
  if (RMOGetRaceFinishTime(i) == 0.0f && GameGetGameMode() != 5) {
    const f32 base = f32(RMOGetLapNum(i)) - 1.0f;
    RMOSetAmtRaceCompleted(i, RMOGetFinishedLapWrongWayOnce(i) ? base : base + RMOGetLapPctComplete(i));
  }
  if (CarIsHuman(car)) _RLCheckWrongWay(p, car);
}

// ============================================================================
// [SECTION] finishes
// ============================================================================

namespace {
// The out-of-race mark doubles as a guard: a player already marked gets no second state change or
// finish message.
void FinishPlayer(Car_t* car, u8 toPostRace) {
  if (!CarIsHuman(car) || RLOutOfRace(car)) return;
  RLSetOutOfRace(car, 1);
  if (toPostRace) AIStateChange(car, RL_AI_POSTRACE);
  _RLDisplayPlayerCarFinishPosition(car);
}
}  // namespace

// Called after the lap number was raised. The leader starting the last lap brings out the white
// flag, a car past the full distance finishes, and under the checkered flag a lapped car finishes
// at its next crossing.
void _RLProcessRaceLapLogic(Car_t* car, f32 t, s32) {
  const s32 i = CarGetIndex(car);
  const s32 n = RMOGetLapNum(i);
  const s32 laps = GameGetNumLaps();
  // Cars that finish in the same tick keep their running order: at t = 300 the car in position 4
  // gets 300.004, behind position 3 with 300.003.
  const f32 f = t + f32(RMOGetRacePosition(i)) * 0.001f;
  if (n == laps && car == CarGetLeader()) {
    _RLGenerateFlagEvent(car, RS_FLAG_WHITE, n, 0);
    if (CarIsHuman(car))
      if (StylePointsManagerC* sp = StylePointsManagerC::Instance()) sp->PlayerLeadingLastLap();
    return;
  }
  if (n == laps + 1) {
    // Set to the exact distance, so cars that ran the full race tie on amount and the finish time
    // decides between them.
    RMOSetAmtRaceCompleted(i, f32(laps));
    RMOSetCarRaceState(i, RS_STAGE_POSTRACE);
    RMOSetRaceFinishTime(i, f);
    if (CarIsHuman(car)) GaugesMgr_GetNextPlace(car);
    RMOSetRaceFinishPosition(i, RMOGetRacePosition(i));
    // When the race ended on a caution the player is marked and shown the place, but the AI state
    // is not changed here.
    FinishPlayer(car, !RSEndedOnCaution());
    return;
  }
  if (RSGetRaceFlag() == RS_FLAG_CHECKERED) {
    RMOSetCarRaceState(i, RS_STAGE_POSTRACE);
    RMOSetRaceFinishTime(i, f);
    // A lapped car gets credit for its completed laps: raised to lap 9, it finishes with 8.
    RMOSetAmtRaceCompleted(i, f32(n) - 1.0f);
    RMOSetRaceFinishPosition(i, RMOGetRacePosition(i));
    FinishPlayer(car, 1);
  }
}

// Each car runs its own distance here, so the white flag does not depend on the leader as it does
// in a race. Race weekends skip these rules.
void _RLProcessQualifyLapLogic(Car_t* car, f32 t, s32) {
  if (RSRaceTypeIsRaceWeekend()) return;
  const s32 i = CarGetIndex(car);
  const s32 n = RMOGetLapNum(i);
  const s32 laps = GameGetNumLaps();
  if (n == laps) _RLGenerateFlagEvent(car, RS_FLAG_WHITE, n, 0);
  if (n == laps + 1) {
    // Puts the number back to the last lap, so it does not stay one above the distance. The finish
    // time set next stops further lap counting.
    RMOSetLapNum(i, s16(laps));
    RMOSetRaceFinishTime(i, t);
    if (CarIsHuman(car) && !RLOutOfRace(car)) {
      RLSetOutOfRace(car, 1);
      AIStateChange(car, RL_AI_POSTRACE);
    }
  }
}

void _RLDisplayPlayerCarFinishPosition(Car_t* car) {
  if (!CarIsHuman(car)) return;
  const s32 type = RSGetRaceType();
  if (type == RS_RACETYPE_SPEEDZONE || GameGetGameMode() == 7) return;
  if (type == RS_RACETYPE_LIGHTNING && ScenarioEndImmediately()) return;
  const s32 player = CarGetPlayerIndex(car);
  const s32 pos = RMOGetRacePosition(CarGetIndex(car));
  const s32 allStar = GameGetAllStarRaceType();
  // Positions count from 0. A lone local player who wins gets the banner, except in lightning
  // races and all-star types 1, 2 and 5; otherwise the place is shown as text, one higher than the
  // position.
  if (pos == 0 && GameGetNumPlayersLocal() == 1 && allStar != 5 && allStar != 1 && allStar != 2 &&
      type != RS_RACETYPE_LIGHTNING) {
    MsgRaceWinnerSetPlayerID(player);
    if (VuiIsStarted()) IvoxCallFunction("_global.ShowWinnerBanner", nullptr, nullptr, 0);
    return;
  }
  char text[35] = {};
  UISUtils_FormatFinishingPos(pos + 1, text);
  // The formatter is not told the buffer's size, so the last byte is forced to the terminator
  // before the text is shown.
  text[sizeof text - 1] = 0;
  GaugesMgr_PrimaryText(player, text, 400);
}

// ============================================================================
// [SECTION] running order
// ============================================================================

s32 _CarPlaceCompare(void* a, void* b) {
  // The sorted elements are pointers, so a and b point to pointers. A positive answer puts a
  // ahead: more distance first, then finished before unfinished, then the earlier finish, then the
  // larger lap fraction.
  const RLPlaceRecord_t* x = *static_cast<RLPlaceRecord_t**>(a);
  const RLPlaceRecord_t* y = *static_cast<RLPlaceRecord_t**>(b);
  if (x->amount != y->amount) return x->amount > y->amount ? 1 : -1;
  const bool fx = x->finishTime != 0.0f;
  const bool fy = y->finishTime != 0.0f;
  if (fx != fy) return fx ? 1 : -1;
  if (x->finishTime != y->finishTime) return x->finishTime < y->finishTime ? 1 : -1;
  if (x->lapFraction != y->lapFraction) return x->lapFraction > y->lapFraction ? 1 : -1;
  return 0;
}

s32 _AllStarCompare(void* a, void* b) {
  const RLPlaceRecord_t* x = *static_cast<RLPlaceRecord_t**>(a);
  const RLPlaceRecord_t* y = *static_cast<RLPlaceRecord_t**>(b);
  const u8 dx = AllStarIsCarDisqualified(CarIdx(x->car));
  const u8 dy = AllStarIsCarDisqualified(CarIdx(y->car));
  // A disqualified car goes behind one that is not, whatever its distance. Two alike in this fall
  // through to the normal order.
  if (dx != dy) return dx ? -1 : 1;
  return _CarPlaceCompare(a, b);
}

namespace {
// The running order changes little from one tick to the next, so it is
// sorted from the last one by insertion. With no two records alike (and no
// NaN) the order is the only one the comparison allows, so it is the one the
// quick sort would give; otherwise order is left as it was and false returned.
bool OrderFromLastPlaces(RLPlaceRecord_t** order, s32 k) {
  const SortInterface_t& quick = _Sort_Interface[SORT_TYPE_QUICK];
  if (!quick.Active || quick.pSortFunc == nullptr) return false;
  RLPlaceRecord_t* byPlace[CAR_MAX];
  bool taken[CAR_MAX] = {};
  for (s32 i = 0; i < k; ++i) {
    const RLPlaceRecord_t* r = order[i];
    if (std::isnan(r->amount) || std::isnan(r->finishTime) || std::isnan(r->lapFraction)) return false;
    const s32 p = r->oldPosition;
    // The old positions must be exactly 0 to k-1 with no repeats, or they cannot serve as a
    // starting order. Two cars both at position 0, for example, send the work to the full sort.
    if (p < 0 || p >= k || taken[p]) return false;
    taken[p] = true;
    byPlace[p] = order[i];
  }
  // Moves a car forward while it beats the one ahead. If no place changed, this is one comparison
  // per car.
  for (s32 i = 1; i < k; ++i)
    for (s32 j = i; j > 0 && _CarPlaceCompare(&byPlace[j - 1], &byPlace[j]) < 0; --j) {
      RLPlaceRecord_t* x = byPlace[j - 1];
      byPlace[j - 1] = byPlace[j];
      byPlace[j] = x;
    }
  // Checks that each neighbour is strictly ahead of the next. A tie fails, because the quick sort
  // might order equal records differently.
  for (s32 i = 0; i + 1 < k; ++i)
    if (_CarPlaceCompare(&byPlace[i], &byPlace[i + 1]) <= 0) return false;
  std::memcpy(order, byPlace, sizeof order[0] * size_t(k));
  return true;
}
}  // namespace

// Rebuilds the running order from the monitor's distances, finish times and fractions. The records
// stay put and just the pointers are sorted. The positions written here are the old positions of
// the next call, which is what the insertion shortcut relies on.
void RLSetCarPlace(f32 t) {
  RLPlaceRecord_t records[CAR_MAX];
  RLPlaceRecord_t* order[CAR_MAX];
  const s32 n = RLNumRacers();
  s32 k = 0;
  const u8 zeroLaps = QCIsZeroLaps();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car) continue;
    RLPlaceRecord_t& r = records[k];
    r.car = car;
    r.oldPosition = RMOGetRacePosition(i);
    r.amount = RMOGetAmtRaceCompleted(i);
    // Crossings under a zero-lap caution do not raise the lap number, so they are added for
    // sorting: 4.3 laps and 2 such crossings compare as 6.3. The stored distance is unchanged.
    if (zeroLaps) r.amount += f32(RMOGetCarLapsCrossedUnderCaution(i));
    r.finishTime = RMOGetRaceFinishTime(i);
    r.lapFraction = RMOGetLapPctComplete(i);
    order[k] = &r;
    ++k;
  }
  // With no cars there is no order[0]; the leader stays as it was.
  if (k == 0) return;
  const s32 allStar = GameGetAllStarRaceType();
  const s32 stage = RSGetRaceStage();
  const bool segmentEnd = stage == RS_STAGE_POSTRACE || RSGetFlowStage() == kFlowStageAllStarSegment;
  // All-star types 2 and 3 put disqualified cars last at any time, type 1 and a shootout just at
  // the end of a segment. The insertion shortcut knows only the normal comparison, so it is passed
  // over in these cases.
  const bool allStarOrder = (segmentEnd && (allStar == 1 || AllStarIsShootout())) || allStar == 2 || allStar == 3;
  if (allStarOrder || !OrderFromLastPlaces(order, k))
    SortArray(SORT_TYPE_QUICK, order, u32(k), sizeof order[0], allStarOrder ? _AllStarCompare : _CarPlaceCompare,
              nullptr, nullptr, 0);
  for (s32 p = 0; p < k; ++p) {
    Car_t* car = order[p]->car;
    const s32 i = CarGetIndex(car);
    RMOSetRacePosition(i, p);
    if (order[p]->oldPosition != p) _RLGenerateChangePlaceEvent(car, RMOGetLapNum(i), order[p]->oldPosition, p, t);
    RMOUpdatePositionForLeaderboard(car, u8(p));
  }
  CarLeader = order[0]->car;
}

// ============================================================================
// [SECTION] practice lap records
// ============================================================================

void _RLUpdatePracticeLapRecords(Car_t* car, f32 lapTime) {
  const bool tutorial = GameGetGameMode() == 5;
  if (tutorial && !CarIsHuman(car)) return;
  PracticeLapRecord_t* rec = _RL.practiceLaps;
  constexpr s32 kLast = 4;
  s32 slot = -1;
  // The table runs from fastest to slowest, and its empty time of 9999.99 loses to a real lap. The
  // test is strict, so an equal time stays behind the earlier record.
  for (s32 s = 0; s <= kLast; ++s)
    if (rec[s].lapTime > lapTime) {
      slot = s;
      break;
    }
  if (slot < 0) return;
  const s32 driver = CarGetDriverId(car);
  s32 from = kLast;
  // Outside the tutorial a driver holds one entry. A lap no faster than his own record changes
  // nothing; a faster one closes the gap at his old slot instead of pushing out the last entry.
  if (!tutorial) {
    for (s32 d = 0; d <= kLast; ++d)
      if (rec[d].driverId == driver) {
        if (!(lapTime < rec[d].lapTime)) return;
        from = d;
        break;
      }
  }
  // Shifts from the far end so no record is overwritten before it is moved. A driver going from
  // slot 3 to slot 1 moves 2 to 3 and 1 to 2, and slot 4 stays.
  for (s32 s = from; s > slot; --s) rec[s] = rec[s - 1];
  rec[slot] = {driver, lapTime};
}
