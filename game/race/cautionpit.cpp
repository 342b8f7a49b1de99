// Pitting under caution: the pit phase's line-up, the players' pit-now
// question, the computer cars' instant stops, the cars caught in the pits by
// the yellow, and the players' engine smoke kept across the phase.
#include <cstring>

#include "Source/Common/sort/sort.h"
#include "game/ai/aicore.h"
#include "game/ai/aiservices.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/ai/ai.h"
#include "game/world/bodydamage.h"
#include "game/race/autodrive.h"
#include "game/race/cautionneeds.h"
#include "game/race/eventqueue.h"
#include "game/race/gauges.h"
#include "game/race/input.h"
#include "game/race/pitmanager.h"
#include "game/race/quickcaution_local.h"
#include "game/race/raceresults.h"
#include "game/race/racecamera.h"
#include "game/race/racestate.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemon_local.h"
#include "game/render/effects.h"
#include "game/render/pitcrew.h"
#include "game/world/careffects.h"
#include "game/world/ptrack.h"
#include "game/world/track.h"
#include "ui/host/vui.h"

namespace {
// Runs the pit phase of a caution, from lining up the field to handing over to the next stage.
// _QCTransitionToPitting places the cars, lets the computer cars decide and marks which players
// are to be asked; _QCPittingLogic is then polled, asks them and waits until no question is open
// and no player is still stopping. Once the screen is covered, the computer cars' stops are
// completed at one stroke and pit orders are given out, which the restart lines later sort by. The
// line and pitting lists in _QC_Data are shared with the restart code, and pitsOpen must be set
// before cars can move between them.
constexpr u32 kSortQuick = 1;
bool InRace(s32 i) { return AICarIsOutOfRace(i) == 0; }
s32 Idx(const Car_t* car) { return car ? CarGetIndex(car) : -1; }
// The computer decides the stops of its own cars and of players' cars it
// drives: those are completed at the phase's end, and none holds it.
bool IsComputer(const Car_t* car) { return car && (car->cPlayerIndex == CAR_PLAYER_AI || RaceAutoDriveCar(car)); }
// A car without AI data counts as not asking for a stop.
bool PitRequest(Car_t* car) {
  const AICarData_t* d = AICarGetData(car);
  return d && d->bPitting;
}
// Limited to four, the number of player slots the index checks below allow.
s32 Players() {
  const s32 n = GameGetNumPlayers();
  return n < 4 ? n : 4;
}
f32 Fraction(Car_t* car) { return RMOGetLapPctComplete(Idx(car)); }
bool InPitting(u8 car) {
  for (u8 k = 0; k < _QC_Data.pittingCount; ++k)
    if (_QC_Data.pittingList[k] == car) return true;
  return false;
}
// Refuses duplicates, so a car gets one pit order even when more than one path reports its stop.
void AppendPitting(u8 car) {
  if (_QC_Data.pittingCount < QC_MAX_CARS && !InPitting(car)) _QC_Data.pittingList[_QC_Data.pittingCount++] = car;
}
// Closes the gap and keeps the order: removing index 1 from 5, 8, 2, 9 leaves 5, 2, 9. k must be
// below the count, and the caller must stop its loop because later entries move up.
void RemoveAt(u8* line, u8* count, u8 k) {
  std::memmove(line + k, line + k + 1, size_t(*count - k - 1));
  --*count;
}
// Sorts by race position, so pit orders handed out along the list favour the cars running ahead.
s32 PostPittingCompare(void* a, void* b) {
  return RMOGetRacePosition(*static_cast<u8*>(a)) - RMOGetRacePosition(*static_cast<u8*>(b));
}
// Caution order keyed from the first caution car: it and the cars behind it
// first, the cars ahead of it at the end.
s32 PittingKey(s32 car) {
  const s32 o = RMOGetCarCautionOrder(car);
  // Without a first caution car the base is 0 and the key is simply the caution order.
  const s32 L = _QC_Data.firstCautionCar ? RMOGetCarCautionOrder(Idx(_QC_Data.firstCautionCar)) : 0;
  // With the first caution car at order 3, orders 3 and 5 give 0 and 2, while order 1 gives 45 and
  // falls behind them.
  return s32(s8(o >= L ? o - L : o + 44));
}

// An answer of no, posted for a player who let the question close.
void PostPitNowNo(Car_t* car) {
  // The payload is the answer followed by the car index; AnswerForComputer uses the same layout.
  const u8 payload[2] = {0, u8(Idx(car))};
  EQEnqueueEvent(sizeof payload, EQ_PitNow, payload, 0);
}

// A player's car the computer drives answers at once with the decision the
// phase made for it as for the computer cars (nobody is there to press the
// button, and a car that never reaches the query end would hold the phase
// for ever); its stop is completed with theirs.
void AnswerForComputer(Car_t* car) {
  const u8 payload[2] = {u8(PitRequest(car) ? 1 : 0), u8(Idx(car))};
  EQEnqueueEvent(sizeof payload, EQ_PitNow, payload, 0);
}

// Puts the pit question once to each eligible player. Cars driven by the computer answer at once,
// while human players get the speech, the pop-up and pit input.
void CheckForPitQuery() {
  for (s32 p = 0; p < Players(); ++p) {
    QCPitQuery_t& q = _QC_Data.pitQueries[p];
    if (!q.eligible || q.asked) continue;
    Car_t* car = CarGetByIndex(p);
    if (car && RaceAutoDriveCar(car) && InRace(p)) {
      AnswerForComputer(car);
    } else if (car && CarIsHuman(car) && (Fraction(car) < TrackGetPitQueryEnd() || q.pastQueryEnd) && InRace(p)) {
      // An offered repair is requested and handled before the question appears.
      if (RLPlayerInfo(car)->aFlags[RL_PI_REPAIR_OFFERED]) {
        RLPlayerInfo(car)->aFlags[RL_PI_REPAIR_REQUESTED] = 1;
        RaceLogicHandleLimitedRepairs(car);
      }
      NSpeechPlayPitsOpen(car);
      PitManagerLoadPitNow(p);
      InputMgrStartPitting(InputMgrGetChannelFromPlayer(p));
    }
    // Set even if neither branch applied, so this player is not considered again on the next poll.
    q.asked = 1;
  }
}

// Returns true once no question is open. An asked entry counts as open until QCCancelPitQuery
// resets it, even if its car is gone.
bool CheckForPitQueryEnd() {
  bool none = true;
  for (s32 p = 0; p < Players(); ++p) {
    QCPitQuery_t& q = _QC_Data.pitQueries[p];
    if (!q.asked) continue;
    none = false;
    Car_t* car = CarGetByIndex(p);
    if (!car) continue;
    const f32 f = Fraction(car), end = TrackGetPitQueryEnd();
    // Passing the query end without an answer counts as a no for a human player.
    if (f > end && !q.pastQueryEnd) {
      if (CarIsHuman(car)) PostPitNowNo(car);
    } else if (f < end && q.pastQueryEnd) {
      q.pastQueryEnd = 0;
    }
  }
  return none;
}

// Tells whether a player still holds the phase: by asking for a stop, by being in the pits while
// racing, or by being in the pit state.
bool CheckForWantToPit() {
  bool want = false, smokeCleared = false;
  for (s32 p = 0; p < Players(); ++p) {
    Car_t* car = CarGetByIndex(p);
    if (!car) continue;
    // A car that has taken the chequered flag waits in its stall for good,
    // and one the computer drives stops with the computer cars: neither
    // holds the phase.
    if (RMOGetCarRaceState(p) == RS_STAGE_POSTRACE || RaceAutoDriveCar(car)) continue;
    const bool w = PitRequest(car) || (RMOGetCarIsInPits(p) && InRace(p)) || RMOGetCarState(p) == AI_STATE_QCPIT;
    if (!w) continue;
    want = true;
    if (!smokeCleared && car->iRemote == 0) {
      _QC_Data.engineSmoke[p] = 0;
      smokeCleared = true;
    }
  }
  return want;
}

// A car caught in the pits by the yellow: its stop done, and to the tail.
void CompleteCaughtStop(Car_t* car, bool putUnder) {
  if (AICarData_t* d = AICarGetData(car)) d->uPitServiceFlags = 50;
  _QCCompleteStop(car);
  if (putUnder) QCPutCarUnderCaution(car, 1, 0, 1);
  // Stopping at the yellow counts as an illegal stop, and that order sends the car behind the
  // legal ones in the restart sort.
  RMOAssignCarCautionIllegalPitOrder(Idx(car));
}
}  // namespace

// Finishes a stop instantly: the car is repaired, its request cleared and its pit history moved
// on. Clearing the request also keeps the later passes of _QCSimulatePittingPostPitting from
// serving the car twice.
void _QCCompleteStop(Car_t* car) {
  // A car waiting in its stall had its pit start counted there.
  if (RMOGetCarState(Idx(car)) != AI_STATE_PITWAIT) RaceResultsCautionStop(Idx(car));
  AICarData_t* d = AICarGetData(car);
  AICarRepair(car);
  if (!d) return;
  d->bPitting = 0;
  // The old lap must be saved before it is overwritten: with the last stop on lap 40 and the car
  // now at 85.6, the previous stop becomes 40 and the latest 85, the fraction being cut off.
  d->uPrevPitStopLap = d->iPitStopLap;
  d->bLeaveStall = 0;
  d->iPitStopLap = s16(RMOGetCarAILap(Idx(car)));
  AICarSetLapsSincePit(car, 0);
}

// Cars with two or more blown tires go last; the others follow the caution order counted from the
// first caution car.
s32 _QCLineForPittingCompare(void* a, void* b) {
  const s32 x = *static_cast<u8*>(a), y = *static_cast<u8*>(b);
  const s32 bx = _QCBlownTires(x) >= 2, by = _QCBlownTires(y) >= 2;
  if (bx != by) return bx - by;
  return PittingKey(x) - PittingKey(y);
}

// Rebuilds the primary line from the racers still running, without the pace car, and places it
// single file. The lapped and pitting lists start empty, as the phase uses one line.
void _QCTeleportToPitting() {
  _QC_Data.pittingCount = _QC_Data.lappedCount = _QC_Data.primaryCount = 0;
  for (s32 i = 0; i < RLNumRacers() && i < QC_MAX_CARS; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || !InRace(i) || (car->pInfo && car->pInfo->iCarType == CAR_TYPE_PACE)) continue;
    _QC_Data.primaryLine[_QC_Data.primaryCount++] = u8(i);
  }
  if (_QC_Data.primaryCount > 1)
    SortArray(kSortQuick, _QC_Data.primaryLine, _QC_Data.primaryCount, 1, _QCLineForPittingCompare);
  PtkStartPos_t pos{};
  if (CarPace && PtkGetInitPos(0, 10, 1, &pos)) AICarTeleportToInitPos(CarPace, &pos, 0, 0);
  if (CarPace) AIStateChange(CarPace, AI_STATE_PACECARPACING);
  for (u8 k = 0; k < _QC_Data.primaryCount; ++k) {
    Car_t* car = CarGetByIndex(_QC_Data.primaryLine[k]);
    // A car without a start place keeps its position, but it is still taken out of its stall
    // below.
    if (car && PtkGetInitPos(k, 4, 1, &pos)) AICarTeleportToInitPos(car, &pos, 0, 0);
    AICarSetInStall(car, 0);
  }
  // Saves the order before the stops. On this route _QCRearrangeFieldBasedOnSnapshot soon replaces
  // it with the order it sorts.
  _QC_Data.prePitOrderValid = _QC_Data.primaryCount;
  std::memcpy(_QC_Data.prePitPaceOrder, _QC_Data.primaryLine, _QC_Data.primaryCount);
}

// Enters the pit phase. Coming from the pace car or the wreck replay, the field is laid out anew;
// from elsewhere only the questions, the flags and the laps down are set up.
void _QCTransitionToPitting(int from) {
  // Must run first: it notes which players' engines smoke before the particles are reset, and
  // _QCEngineSmokeForPlayer restarts the smoke from that note.
  _QCClearEffectsForPitting();
  std::memset(_QC_Data.pittedLastCaution, 0, sizeof _QC_Data.pittedLastCaution);
  _QC_Data.pittingDone = 0;
  // Keeps _QCPittingLogic from taking the transition into this phase for the one out of it. It is
  // cleared once no transition is running.
  _QC_Data.pittingEntered = 1;
  for (s32 p = 0; p < Players(); ++p) {
    _QC_Data.pitQueries[p].eligible = 0;
    Car_t* car = CarGetByIndex(p);
    if (!car || !InRace(p)) continue;
    _QC_Data.pitQueries[p].eligible = 1;
    if (CarIsHuman(car)) {
      GaugesMgr_HideLetterBox(p);
      _QCEngineSmokeForPlayer(p);
      CamGameLoadDBDefaults(p);
    }
  }
  // From here QCRemoveCarFromLine may move cars to the pitting list.
  _QC_Data.pitsOpen = 1;
  if (from == FS_RACE_QC_PACECAR || from == FS_RACE_QC_WRECKREPLAY) {
    // Puts the cars back to the lap fractions saved when the pace car stage ended, before they are
    // lined up.
    if (from == FS_RACE_QC_WRECKREPLAY) _QCTeleportCarsToSavedLapPercents(_QC_Data.savedLapFractions);
    RMORefreshLapInformation();
    _QCTeleportToPitting();
    f32 end[QC_MAX_CARS], laps[QC_MAX_CARS];
    _QCGetCurrentLapPercents(end);
    // The first caution car becomes the leader before the laps are simulated, so the code that
    // follows works from the new leader.
    CarLeader = _QC_Data.firstCautionCar;
    _QCCalculateLapsToSimBeforePitting(_QC_Data.savedLapFractions, end, laps);
    _QCSimulateLaps(_QC_Data.savedLapFractions, end, laps, 1);
    // Needs the line built by _QCTeleportToPitting, and runs after the simulation because it
    // undoes laps gained or lost there.
    _QCRearrangeFieldBasedOnSnapshot(4);
    const s32 n = RLNumRacers();
    for (s32 i = 0; i < n; ++i) {
      Car_t* car = CarGetByIndex(i);
      if (!car || !InRace(i)) continue;
      AIStateChange(car, AI_STATE_PACE);
      // Old requests are wiped so that only decisions made below count.
      if (AICarData_t* d = AICarGetData(car)) d->bPitting = 0;
    }
    if (GameGetActiveSeries() == 2) _QCEnforceGreenWhiteCheckeredRule();
    AISPaceStateInitCautionLines(1);
    RMOResetStuckChecks();
    for (s32 i = 0; i < n; ++i) {
      Car_t* car = CarGetByIndex(i);
      // Human players are asked instead; players' cars the computer drives are decided here with
      // its own.
      if (!car || !InRace(i) || (i < GameGetNumPlayers() && !RaceAutoDriveCar(car))) continue;
      AIPDMakePitDecision(car);
      QCSetCarPosBeforeLastPit(i);
      // Reads the request, so the decision must be made first.
      QCSetCarPittedLastCaution(i, PitRequest(car) ? 1 : 0);
    }
  }
  if (CarPace && _QC_Data.firstCautionCar)
    RMOSetCarCurrentCautionLap(Idx(CarPace), RMOGetCarCurrentCautionLap(Idx(_QC_Data.firstCautionCar)));
  // Taken after the lap corrections and before a stop can cost a lap; the closing-laps restart
  // order relies on these values.
  for (s32 i = 0; i < RLNumRacers() && i < QC_MAX_CARS; ++i) _QC_Data.prePitLapsDown[i] = u8(RMOGetCarLapsDown(i));
  for (s32 p = 0; p < Players(); ++p) {
    Car_t* car = CarGetByIndex(p);
    // Measured once the cars stand in their final places, so it reflects the line-up and not the
    // earlier running.
    if (car && InRace(p)) _QC_Data.pitQueries[p].pastQueryEnd = Fraction(car) > TrackGetPitQueryEnd() ? 1 : 0;
  }
  GaugesMgr_Transition(2);
}

// Works in steps over successive calls: ask and wait, mark the phase done, begin the transition,
// and complete the stops once the screen is covered.
void _QCPittingLogic() {
  if (TransitionGetState() == 0) {
    if (_QC_Data.pittingDone) {
      TransitionBegin(16);
    } else {
      _QC_Data.pittingEntered = 0;
      // No question is put once the leader has reached the last lap.
      if (CarLeader && RMOGetLapNum(Idx(CarLeader)) < GameGetNumLaps()) CheckForPitQuery();
      const bool over = CheckForPitQueryEnd();
      // Player stops are looked at only when no question is open, since an open one may still turn
      // into a stop.
      _QC_Data.pittingDone = over && !CheckForWantToPit() ? 1 : 0;
    }
    return;
  }
  if (!TransitionIsScreenCovered() || _QC_Data.pittingEntered) return;
  // The stops are completed before the next stage is requested, because its restart lines depend
  // on the pit orders given here.
  _QCSimulatePittingPostPitting();
  PitActionStopCurrent(1);
  const s32 leaderLap = CarLeader ? RMOGetLapNum(Idx(CarLeader)) : 0;
  const u8 length = GameGetRaceLength();
  // If the caution would last to the end of the race, the finish comes next: with 200 laps, a
  // leader on 197 and 3 caution laps left reaches 200, while 196 still goes back to pace. Series 2
  // and race lengths 4 and 8 return to pace in either case.
  if (leaderLap + RMOGetCautionLapsLeft() >= GameGetNumLaps() && length != 4 && length != 8)
    QCRequestStage(GameGetActiveSeries() == 2 ? FS_RACE_QC_POSTPIT_PACE : FS_RACE_QC_FINISH);
  else
    QCRequestStage(FS_RACE_QC_POSTPIT_PACE);
}

// Serves the computer cars in three passes: those waiting in a stall, those on the pitting list
// still asking, and those still in the primary line. Each finished stop clears its request, so a
// later pass skips the car.
void _QCSimulatePittingPostPitting() {
  for (u8 k = 0; k < _QC_Data.pittingCount; ++k) {
    Car_t* car = CarGetByIndex(_QC_Data.pittingList[k]);
    const s32 i = Idx(car);
    if (IsComputer(car) && InRace(i) && RMOGetCarState(i) == AI_STATE_PITWAIT) _QCCompleteStop(car);
  }
  for (u8 k = 0; k < _QC_Data.pittingCount; ++k) {
    Car_t* car = CarGetByIndex(_QC_Data.pittingList[k]);
    const s32 i = Idx(car), s = RMOGetCarState(i);
    if (IsComputer(car) && InRace(i) && (s == AI_STATE_QCPIT || s == AI_STATE_PACE) && PitRequest(car))
      _QCCompleteStop(car);
  }
  for (u8 k = 0; k < _QC_Data.primaryCount; ++k) {
    const u8 c = _QC_Data.primaryLine[k];
    Car_t* car = CarGetByIndex(c);
    const s32 s = RMOGetCarState(c);
    if (IsComputer(car) && InRace(c) && (s == AI_STATE_QCPIT || s == AI_STATE_PACE) && PitRequest(car)) {
      _QCCompleteStop(car);
      AppendPitting(c);
    }
  }
  // Sorting comes after the last car is added, so pit orders follow race position whichever pass
  // served the car.
  if (_QC_Data.pittingCount > 1)
    SortArray(kSortQuick, _QC_Data.pittingList, _QC_Data.pittingCount, 1, PostPittingCompare);
  for (u8 k = 0; k < _QC_Data.pittingCount; ++k) RMOAssignCarCautionPitOrder(_QC_Data.pittingList[k]);
}

// Ranks cars caught in or near the pits when the cooldown ends. The order of the passes sets their
// caution order: first cars driving through the pits without a request, then those in a stall,
// those on their way to one, and badly damaged cars.
void _QCSimulatePittingPostCooldown() {
  const s32 n = RLNumRacers();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    // Without a request the car is only ranked, and gets no illegal pit order.
    if (car && InRace(i) && RMOGetCarState(i) == AI_STATE_PITDRIVING && !PitRequest(car))
      QCPutCarUnderCaution(car, 1, 0, 1);
  }
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (IsComputer(car) && InRace(i) && RMOGetCarState(i) == AI_STATE_PITWAIT) CompleteCaughtStop(car, true);
  }
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (IsComputer(car) && InRace(i) && RMOGetCarState(i) == AI_STATE_PITDRIVING && PitRequest(car) &&
        RMOGetCarIsInPits(i))
      CompleteCaughtStop(car, true);
  }
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    // A car already in cooldown has its caution place, so it is repaired and penalised without
    // being ranked again.
    if (IsComputer(car) && InRace(i) && AICarIsSeriouslyDamaged(car))
      CompleteCaughtStop(car, RMOGetCarState(i) != AI_STATE_COOLDOWN);
  }
}

// Moves a car from its line to the pitting list. It does nothing until the pit phase has opened
// the pits.
void QCRemoveCarFromLine(Car_t* car) {
  if (!car || !_QC_Data.pitsOpen) return;
  const u8 c = u8(Idx(car));
  AppendPitting(c);
  for (u8 k = 0; k < _QC_Data.lappedCount; ++k)
    if (_QC_Data.lappedLine[k] == c) {
      RemoveAt(_QC_Data.lappedLine, &_QC_Data.lappedCount, k);
      return;
    }
  for (u8 k = 0; k < _QC_Data.primaryCount; ++k)
    if (_QC_Data.primaryLine[k] == c) {
      RemoveAt(_QC_Data.primaryLine, &_QC_Data.primaryCount, k);
      return;
    }
}

// Outside the pit stage the pits are open only to a car that has asked to stop and is already on a
// line of type 2.
u8 QCPitsAreOpen(Car_t* car) {
  if (QCActiveStage() == FS_RACE_QC_PITTING) return 1;
  return car && PitRequest(car) && car->ai.pCurLine && car->ai.pCurLine->loc.line.type == 2 ? 1 : 0;
}

void QCCancelPitQuery(Car_t* car) {
  const s32 p = Idx(car);
  // Also turns away a null car, whose index is -1.
  if (p < 0 || p >= 4) return;
  // Resetting the entry removes its eligibility along with the question, so the player is not
  // asked again in this phase.
  if (_QC_Data.pitQueries[p].asked) _QC_Data.pitQueries[p] = QCPitQuery_t{};
  // The pit-now handler and the quit path cancel whether or not the
  // question was put: the player's pit input and pop-up go either way.
  if (CarIsHuman(car)) {
    InputMgrEndPitting(InputMgrGetChannelFromPlayer(p));
    GaugesMgr_ResetPitStateFlags(p);
    PitManagerUnloadPitNow(p);
  }
}

u8 QCGetNumPittingCars() { return _QC_Data.pittingCount; }
void QCSetCarPittedLastCaution(s32 car, u8 on) {
  if (car >= 0 && car < QC_MAX_CARS) _QC_Data.pittedLastCaution[car] = on;
}
u8 QCGetCarPittedLastCaution(s32 car) { return car >= 0 && car < QC_MAX_CARS ? _QC_Data.pittedLastCaution[car] : 0; }
// Records the race position at the time of the call, so it has to be called before the stop
// changes it.
void QCSetCarPosBeforeLastPit(s32 car) {
  if (car >= 0 && car < QC_MAX_CARS) _QC_Data.posBeforeLastPit[car] = RMOGetRacePosition(car);
}
void QCSetPlayerEngineSmokeState(s32 player, u8 on) {
  if (player >= 0 && player < 4) _QC_Data.engineSmoke[player] = on;
}

// The smoke state is read before the particle reset at the end, which would otherwise lose it.
void _QCClearEffectsForPitting() {
  for (s32 p = 0; p < GameGetNumPlayersLocal() && p < 4; ++p) {
    Car_t* car = RLLocalPlayerCar(p);
    if (car) QCSetPlayerEngineSmokeState(p, car->pParticles && car->pParticles->pEngineSmoke ? 1 : 0);
  }
  for (s32 i = 0; i < RLNumRacers(); ++i)
    if (Car_t* car = CarGetByIndex(i)) NSndGamePurgeSoundEvents(car);
  ParticlesResetAllDefault();
}

void _QCEngineSmokeForPlayer(s32 player) {
  // Smoke comes back only with damage setting 2 and if it was noted earlier for this player.
  if (player < 0 || player >= 4 || GameGetDamageSetting() != 2 || !_QC_Data.engineSmoke[player]) return;
  Car_t* car = RLLocalPlayerCar(player);
  if (!car || !car->pParticles) return;
  // Black smoke runs on the second emitter; its handle gives the colour back.
  const s32 kind = car->pParticles->pBlackSmoke ? 10 : 11;
  // The handles are dropped only after the smoke kind has been read from them; the event then asks
  // for a new emitter.
  car->pParticles->pEngineSmoke = nullptr;
  car->pParticles->pBlackSmoke = nullptr;
  RaceEventCarParticles_T e{};
  e.car = EQCarToSlot(car);
  e.on = 1;
  e.particleType = kind;
  EQEnqueueEvent(sizeof e, EQ_CarParticles, &e, 0);
}
