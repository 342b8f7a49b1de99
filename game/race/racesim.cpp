// The race simulator: results for races nobody drives, drawn from ratings and
// the game's random stream, written through the race monitor and stored by
// the normal race exit; and the queue of calendar appointments to simulate.
#include "game/race/racesim.h"

#include <algorithm>

#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"
#include "game/ai/aicore.h"
#include "game/ai/aiservices.h"
#include "game/audio/music.h"
#include "game/audio/nsound.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/allstar.h"
#include "game/modes/career.h"
#include "game/modes/speedzone.h"
#include "game/race/racelogic.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemanager.h"
#include "game/race/racesim_local.h"
#include "game/race/racestate.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/track.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

namespace {
// select 'DIRT' into :i32 from 'ECAR' where 'DIAR' = :u32
constexpr char kSqlRaceTrack[] = "\x91"" 'DIRT' \x97"" \x82"" \x96"" 'ECAR' \x94"" 'DIAR' = \x85""";
// select 'NELT' into :f32 and 'DHPT' into :u8 from 'KCRT' where 'DIRT' = :u32
constexpr char kSqlTrackLength[] = "\x91"" 'NELT' \x97"" \x86"" \xB8"" 'DHPT' \x97"" \x83"" \x96"" 'KCRT' \x94"" 'DIRT' = \x85""";
// select 'CNMR' into :f32 and 'CXMR' into :f32 from 'RPSR' where 'DHPT' = :u32
constexpr char kSqlCautionLapTimes[] = "\x91"" 'CNMR' \x97"" \x86"" \xB8"" 'CXMR' \x97"" \x86"" \x96"" 'RPSR' \x94"" 'DHPT' = \x85""";
// select 'LEYS' into :i8 from 'LPGC'
constexpr char kSqlYellowFlags[] = "\x91"" 'LEYS' \x97"" \x80"" \x96"" 'LPGC'";

// Capacity handed to DSNewStack, counted in appointments, each node being the size of one
// SeasonAppointmentT.
constexpr u32 kQueueSize = 728;
// Marks an appointment as empty. A zeroed SeasonAppointmentT has race id 0, which is not this
// marker, so code that clears an appointment has to set raceId as well.
constexpr u16 kNoRace = 0xFFFF;
constexpr u16 kSessionRaceBit = 0x20;

// Null until RSIM_Init and again after RSIM_Shutdown. The functions that use the queue test for
// null, so outside that span they see an empty queue and pushes are dropped.
DSStackHdr_t* _RSIM_pQueue = nullptr;
SeasonAppointmentT _RSIM_CurAppt = {kNoRace, 0, 0, {0, 0, 0}, 0};
// Target and mode of the calendar walk, kept here because the callback is passed nothing but the
// appointment it is visiting.
SeasonAppointmentT _RSIM_PreprocessAppt = {kNoRace, 0, 0, {0, 0, 0}, 0};
u8 _RSIM_bInclusivePreprocessing = 0;
u8 _RSIM_bPastEventSimActive = 0;
// The real date while past events are simulated. RSIM_SimulatePastEvents rewinds the current date
// to week 0, day 0, and this copy is what brings it back.
SeasonDateC _RSIM_PastEventSimCachedDate(2004, 0, DAY_MONDAY);

// One slot of the finishing order of a full race.
struct SimCar {
  Car_t* car;
  f32 finishTime;
  f32 rating;
  s16 laps;
  u8 carIndex;
};

bool InCareer() { return flowManager.IsGroupStarted(FG_CAREER) != 0; }

// Rand32 of a bound that may have run down to 0 near the end of a short race.
s32 RandUpTo(s32 n) { return n > 0 ? Rand32(n) : 0; }

// One lap time in seconds, drawn 2 to 5 seconds slower than pole. With a pole time of 30.0 the
// result lies between 32.0 and 35.0.
f32 LapTimeDraw(f32 poleTime) { return poleTime + RangeRandF(2.0f, 5.0f); }

// A car without AI data rates 0.0. Callers multiply the rating by 100 before drawing around it.
f32 AIDriverRating(Car_t* car) {
  const AICarData_t* d = AICarGetData(car);
  return d ? d->fDrvSpeed : 0.0f;
}

u8 IsPlayerCar(const Car_t* car) { return car->cPlayerIndex >= 0 && car->cPlayerIndex <= 3; }

// A stopped car: out of the race by state, by the AI, or with no fuel cell
// or engine left.
bool IsStopped(Car_t* car, s32 i, bool checkDamage) {
  // The race state is tested before any record is read. The fuel cell and engine count only when
  // checkDamage is set, and a car with no damage record passes that test.
  if (RMOGetCarRaceState(i) == -1) return true;
  const AICarData_t* d = AICarGetData(car);
  if (d && d->bOutOfRace) return true;
  if (checkDamage && car->pDamage && (car->pDamage->uFuelCell == 0 || car->pDamage->fEngine == 0.0f)) return true;
  return false;
}

// A wreck model for the rest of a race played out; none as yet.
bool _RSIM_DidCarWreck(Car_t*, s32) { return false; }
}  // namespace

RSIMRaceInfoT _RSIMRaceInfo = {};
u8 _RSIM_bSimulationStarted = 0;
void (*_RSIM_pfnResultsReady)() = nullptr;

// ============================================================================
// [SECTION] queue
// ============================================================================

void RSIM_Init() {
  // A second call keeps the existing queue and whatever is waiting on it.
  if (_RSIM_pQueue) return;
  _RSIM_pQueue = DSNewStack(MEM_HEAP_DEFAULT, DS_QUEUE, kQueueSize, sizeof(SeasonAppointmentT), nullptr);
}

void RSIM_Shutdown() {
  if (!_RSIM_pQueue) return;
  DSDelStack(_RSIM_pQueue);
  // Cleared so that the null tests elsewhere hold and a later RSIM_Init can build a new queue.
  _RSIM_pQueue = nullptr;
}

s32 RSIM_NumApptsOnQueue() { return _RSIM_pQueue ? s32(DSGetStackStat(_RSIM_pQueue, DS_STACK_USEDNODES)) : 0; }

void RSIM_GetNextAppointment(SeasonAppointmentT* out) {
  *out = SeasonAppointmentT{};
  // Set before the peek, so the caller gets the marker when there is no queue to look at.
  out->raceId = kNoRace;
  if (_RSIM_pQueue) DSPeekStack(_RSIM_pQueue, out);
}

void RSIM_GetCurrentAppointment(SeasonAppointmentT* out) { *out = _RSIM_CurAppt; }

void RSIM_ClearQueuedAppointments() {
  if (!_RSIM_pQueue) return;
  SeasonAppointmentT appt;
  // Popping until the queue reports nothing left empties it without deleting it, so it can be
  // filled again at once.
  while (DSPopStack(_RSIM_pQueue, &appt)) {
  }
}

u8 RSIM_IsCurrentlySimulating() { return _RSIM_bSimulationStarted; }
u8 RSIM_IsSimulatingPastEvents() { return _RSIM_bPastEventSimActive; }

// Run between the stages of a simulated race, which is worked out in one long call, so that music
// and the reset check still get their turn.
void RSIM_AsyncProcessUpdate() {
  MusicProcess();
  SysCheckReset();
}

// The on and off calls form a pair around one appointment. On pops the oldest entry into
// _RSIM_CurAppt and hands it to the career or season manager; off lets the same kind of manager
// finish it. An off call with nothing started does nothing.
void RSIM_SetSimulationActivity(u8 active) {
  if (active) {
    // Raised before the manager starts the appointment, because RSTransition asks
    // RSIM_IsCurrentlySimulating when it steps the weekend session. It is lowered again if nothing
    // could be popped.
    _RSIM_bSimulationStarted = 1;
    SeasonAppointmentT appt;
    if (!_RSIM_pQueue || !DSPopStack(_RSIM_pQueue, &appt)) {
      // Nothing queued: nothing starts, and the off call has nothing to finish.
      _RSIM_CurAppt = SeasonAppointmentT{};
      _RSIM_CurAppt.raceId = kNoRace;
      _RSIM_bSimulationStarted = 0;
      return;
    }
    _RSIM_CurAppt = appt;
    if (InCareer()) {
      CareerMgrStartAppt(&_RSIM_CurAppt);
    } else {
      // Outside a career the game mode is set first, so the season manager starts the appointment
      // with season mode already in place.
      GameSetGameMode(GAMEMODE_SEASON);
      SeasonMgrStartAppt(&_RSIM_CurAppt);
    }
    return;
  }
  if (!_RSIM_bSimulationStarted) return;
  if (InCareer()) CareerMgrFinishAppt();
  else SeasonMgrFinishAppt();
  // Lowered after the manager has finished, so the finishing code still runs as part of a
  // simulation.
  _RSIM_bSimulationStarted = 0;
}

void _RSIM_QueueAppointment(const SeasonAppointmentT* appt) {
  if (_RSIM_pQueue) DSPushStack(_RSIM_pQueue, appt);
}

void _RSIM_PreprocessCallback(const SeasonAppointmentT* appt) {
  const SeasonAppointmentT& target = _RSIM_PreprocessAppt;
  // Race id and sessions must both match for the target to be left out. Another appointment of the
  // same race with different sessions is still considered.
  if (!_RSIM_bInclusivePreprocessing && appt->raceId == target.raceId && appt->sessions == target.sessions) return;
  const s32 attendance = SeasonScheduleC::GetAppointmentAttendance(appt);
  // Attendance 0 is queued in either case, attendance 1 only while no past events are being
  // simulated, and other values never.
  const bool queue = attendance == 0 || (attendance == 1 && !_RSIM_bPastEventSimActive);
  // A full queue refuses the appointment; the rest of the walk goes on.
  if (queue) _RSIM_QueueAppointment(appt);
}

void RSIM_PreprocessAppt(const SeasonAppointmentT* appt, u8 inclusive) {
  // Target and mode must be stored before the walk below, since the callback reads them for each
  // appointment.
  _RSIM_PreprocessAppt = *appt;
  _RSIM_bInclusivePreprocessing = inclusive;
  SeasonAppointmentT from;
  // The walk starts at the next appointment to attend, so the current date decides where it
  // begins. RSIM_SimulatePastEvents rewinds the date first for that reason.
  SeasonScheduleC::GetNextAppointmentToAttend(&from);
  const s32 year = SeasonDateC::GetCurYear();
  SeasonScheduleC::IterateAppointments(year, from.week, from.day, appt->week, appt->day, _RSIM_PreprocessCallback);
  // Cleared before the group starts, so a cancel left from an earlier simulation does not carry
  // over into this one.
  NGSimulation_SetCancelSimulationFlag(0);
  flowManager.StartGroup(FG_SIMULATION, FS_SIMULATION_CHECK);
}

// Saves the date, rewinds to the start of the season and looks up the latest appointment of the
// series relative to the saved date. If there is one, the walk up to and including it is queued
// and the date stays rewound until RSIM_FinishSimulatingPastEvents; if there is none, date and
// flag are restored here.
u32 RSIM_SimulatePastEvents(s32 series) {
  // Must be set before the walk, where it keeps appointments with attendance 1 off the queue.
  _RSIM_bPastEventSimActive = 1;
  SeasonDateC::GetCurDate(&_RSIM_PastEventSimCachedDate);
  SeasonDateC::SetCurWeek(0);
  SeasonDateC::SetCurDay(0);
  // Asked about the saved date, not the rewound one, and passed to the lookup along with it.
  const u8 dayActive = SeasonScheduleC::GetNumActiveAppointments(&_RSIM_PastEventSimCachedDate) != 0;
  SeasonAppointmentT appt;
  SeasonScheduleC::GetLatestAppointmentInASeries(&appt, series, &_RSIM_PastEventSimCachedDate, dayActive);
  if (appt.raceId == kNoRace) {
    SeasonDateC::SetCurDate(&_RSIM_PastEventSimCachedDate);
    _RSIM_bPastEventSimActive = 0;
    if (VuiIsStarted()) IvoxCallFunction("_global.EndSimulation", nullptr, nullptr, 0);
    return 0;
  }
  RSIM_PreprocessAppt(&appt, 1);
  SeasonAppointmentT none{};
  none.raceId = kNoRace;
  // The season manager's next appointment is emptied only after the walk has been made and the
  // simulation group started.
  SeasonMgrSetNextAppt(&none);
  if (VuiIsStarted()) IvoxCallFunction("_global.BeginSimulation", nullptr, nullptr, 0);
  return 1;
}

void RSIM_FinishSimulatingPastEvents() {
  SeasonDateC::SetCurDate(&_RSIM_PastEventSimCachedDate);
  _RSIM_bPastEventSimActive = 0;
}

// ============================================================================
// [SECTION] race set-up
// ============================================================================

u8 _RSIM_MaxWrecksForRaceLength(s32 raceLength) {
  // Keyed by the race length setting, not by a number of laps.
  switch (raceLength) {
    case 4:
    case 8: return 1;
    case 12: return 4;
    case 25: return 5;
    case 50: return 7;
    case 100: return 8;
    default: return 0;
  }
}

u8 _RSIM_DrawNumWrecks(u8 maximum, s32 cars, s32 racers, s32 localPlayers) {
  // With a maximum of 5 and 43 cars the product is about 4.89, cut to 4, so the bound is 6 and the
  // draw gives 0 to 5. The extra 2 keeps the bound above zero and leaves a wreck possible even for
  // a maximum of 0.
  const s32 bound = s32(f32(maximum) * (1.0f / 44.0f) * f32(cars)) + 1 + 1;
  s32 n = Rand32(bound);
  // Leaves at least one racer running. With no racers this gives -1, which the next line turns
  // into 0 before the cast to u8 could wrap it.
  if (n > racers - 1) n = racers - 1;
  if (n < 0 || racers <= localPlayers) n = 0;
  return u8(n);
}

void _RSIM_Init() {
  RSIMRaceInfoT& info = _RSIMRaceInfo;
  s32 trackId = 0;
  // The queries form a chain: race id to track id, track id to length and a second key, that key
  // to the caution lap times. The outputs start at zero, so a query that writes nothing leaves
  // zero for the next step.
  QDbCompilePerformOp(nullptr, kSqlRaceTrack, &trackId, u32(RMOGetRaceId()));
  f32 length = 0.0f;
  u8 physId = 0;
  QDbCompilePerformOp(nullptr, kSqlTrackLength, &length, &physId, u32(trackId));
  f32 lo = 0.0f, hi = 0.0f;
  QDbCompilePerformOp(nullptr, kSqlCautionLapTimes, &lo, &hi, u32(physId));
  s8 yellow = 0;
  QDbCompilePerformOp(nullptr, kSqlYellowFlags, &yellow);
  info.fTrackLength = length;
  info.fCautionLapTimeMin = lo;
  info.fCautionLapTimeMax = hi;
  info.bYellowFlags = yellow != 0;
  // Every setting gets its own maximum; an unlisted one none, rather than
  // whatever the previous race left.
  const u8 maximum = _RSIM_MaxWrecksForRaceLength(GameGetRaceLength());
  info.uNumWrecks = _RSIM_DrawNumWrecks(maximum, GameGetNumCars(), GameGetNumRacers(), GameGetNumPlayersLocal());
  // The last position, counted from 0: 42 for 43 racers. The floor of 0 keeps an empty field from
  // wrapping to 65535 in the u16.
  info.uNextWreckPosition = u16(std::max(GameGetNumRacers() - 1, 0));
}

// Blends the garage stats with weights that add up to 1, then maps 50 to 100 linearly onto base to
// 0.95. A blend of 75 at difficulty 1 gives 0.3 + 0.65 x 0.5 = 0.625. The clamp means stats below
// 50 cost nothing further, and a full 100 reaches 0.95 at every difficulty.
f32 _RSIM_PlayerRating(u8 career, f32 engine, f32 aero, f32 suspension, s32 difficulty) {
  if (!career) return 0.0f;
  const f32 garage = 0.5f * engine + 0.3f * aero + 0.2f * suspension;
  const f32 base = difficulty == 1 ? 0.3f : difficulty == 2 ? 0.2f : 0.4f;
  const f32 g = std::clamp(garage, 50.0f, 100.0f);
  return base + (0.95f - base) * (g - 50.0f) / 50.0f;
}

// ============================================================================
// [SECTION] laps led
// ============================================================================

void _RSIM_HandOutLapsLed(s32 lapsToGive, s32 laps, s32 racers, const u8* slotCars, u8 full) {
  // Without racers there is no slot to draw from.
  if (racers <= 0) return;
  auto carOf = [&](s32 slot) -> s32 {
    if (full) return slotCars[slot];
    Car_t* car = RMOGetCarByPosition(slot);
    return car ? CarGetIndex(car) : -1;
  };
  // Laps a car may still lead in a full race: those it ran and has not led.
  auto room = [&](s32 car) -> s32 { return car < 0 ? 0 : RMOGetLapNum(car) - s32(RMOLapsLeadGetCount(u8(car))); };
  // The laps handed out; the window and stint sizes go by the race's laps.
  s32 remaining = lapsToGive;
  bool first = true;
  while (remaining > 0) {
    // The first stint goes to slot 0. After that the draw covers the front 15 until a fifth of the
    // race's laps or fewer remain, then the whole field: in 100 laps, from 20 left on.
    const s32 window = first ? 1 : remaining <= s32(f32(laps) * 0.2f) ? racers : std::min(racers, 15);
    if (full) {
      // When nobody who may be drawn can lead another lap, the laps left were
      // never run by anyone (the whole field wrecked short of the distance).
      s32 inWindow = 0, inField = 0;
      for (s32 s = 0; s < racers; ++s) {
        const s32 r = std::max(room(carOf(s)), 0);
        inField += r;
        if (s < window) inWindow += r;
      }
      if (inField == 0) break;
      if (inWindow == 0 && !first) {
        // Only cars beyond the draw window have laps left: they lead the rest.
        for (s32 s = 0; s < racers && remaining > 0; ++s) {
          const s32 car = carOf(s);
          for (s32 n = std::min(std::max(room(car), 0), remaining); n > 0; --n, --remaining) RMOLapsLeadSetLeader(u8(car));
        }
        break;
      }
    }
    const s32 slot = first ? 0 : Rand32(window);
    first = false;
    const s32 car = carOf(slot);
    // A stint lasts up to a tenth of the race, cut down near the end. For 100 laps the draw is 0
    // to 9 with 0 raised to 1; under 10 laps every stint starts out as 1.
    s32 stint = RandUpTo(std::min(s32(f32(laps) * 0.1f), remaining - 1));
    if (stint == 0) stint = 1;
    if (full) {
      // Can come out as 0 when the drawn car has led all it ran. Nothing is handed out then and
      // the loop draws again; the window check above ensures that some car in reach still has
      // room.
      stint = std::min(stint, std::max(room(car), 0));
    } else {
      const s32 r = room(car);
      // Here a car without room keeps its stint uncapped, so a partial race still hands out the
      // laps left.
      if (r > 0) stint = std::min(stint, r);
      stint = std::min(stint, remaining);
    }
    if (car < 0) continue;
    for (s32 n = 0; n < stint; ++n) RMOLapsLeadSetLeader(u8(car));
    // Lowered by the laps actually recorded, so the total led never passes lapsToGive.
    remaining -= stint;
  }
}

// ============================================================================
// [SECTION] full race
// ============================================================================

void _RSIM_RunFullRace(const RSIMFullRaceT& race) {
  // Keeps the loops inside field, cars and afMean whatever count is passed in.
  const s32 racers = std::clamp(race.iRacers, 0, s32(CAR_MAX));
  const s32 laps = race.iLaps;
  SimCar field[CAR_MAX];
  // The first slot's finish time. 100 laps with a pole time of 30.0 give 3200 to 3500 seconds, and
  // each later slot adds 0.005 to 2.0 seconds.
  f32 t = f32(laps) * LapTimeDraw(race.fPoleTime);
  for (s32 i = 0; i < racers; ++i) {
    Car_t* car = &cars[i];
    field[i] = SimCar{car, t, 0.0f, s16(laps), u8(i)};
    RMOSetRacePosition(i, 0);
    RMOSetRaceFinishPosition(i, 0);
    const f32 mean = race.afMean[i];
    // The second argument shrinks as the mean rises: a mean of 90 passes 2, a mean of 60 passes 8.
    field[i].rating = RandStat(mean, (100.0f - mean) * 0.2f);
    t += RangeRandF(0.005f, 2.0f);
  }
  RSIM_AsyncProcessUpdate();
  // Best rating first; the times stay in their slots, so it takes the earliest.
  for (s32 i = 0; i < racers; ++i)
    for (s32 j = i + 1; j < racers; ++j)
      if (field[j].rating > field[i].rating) {
        std::swap(field[i].car, field[j].car);
        std::swap(field[i].rating, field[j].rating);
        std::swap(field[i].laps, field[j].laps);
        std::swap(field[i].carIndex, field[j].carIndex);
      }
  for (s32 w = 0; w < race.uWrecks && racers > 0; ++w) {
    // The same slot can be drawn twice, in which case the later draw replaces the earlier one, so
    // fewer cars than uWrecks may drop out.
    SimCar& s = field[Rand32(racers)];
    // Below the full distance, so a wrecked car sorts behind the cars that finished. Its time is
    // redrawn to fit the laps it ran.
    s.laps = s16(RandUpTo(laps));
    s.finishTime = f32(s.laps) * LapTimeDraw(race.fPoleTime);
  }
  // Runs after the wrecks, which might otherwise give a player car laps again.
  if (race.bCareer)
    for (s32 i = 0; i < racers; ++i)
      if (IsPlayerCar(field[i].car)) {
        field[i].laps = 0;
        field[i].finishTime = 0.0f;
      }
  // A swap needs strictly more laps, so the cars that went the full distance keep the order their
  // ratings and times gave them.
  for (s32 i = 0; i < racers; ++i)
    for (s32 j = i + 1; j < racers; ++j)
      if (field[j].laps > field[i].laps) std::swap(field[i], field[j]);
  RSIM_AsyncProcessUpdate();
  u8 slotCars[CAR_MAX];
  for (s32 i = 0; i < racers; ++i) {
    const SimCar& s = field[i];
    const s32 c = s.carIndex;
    slotCars[i] = s.carIndex;
    const f32 fastest = LapTimeDraw(race.fPoleTime);
    // Track length in miles times 3600 over the lap time is miles per hour: 1.5 miles in 30
    // seconds is 180. The cap comes before the random part, so a result can reach 202.5.
    const f32 top = std::min(race.fTrackLength * 3600.0f / fastest, 200.0f) + RangeRandF(-2.5f, 2.5f);
    RMOSetFastestLapTime(c, fastest);
    // Between 1 and the laps run; a car with no laps gets 1.
    RMOSetFastestLapNum(c, s16(RandUpTo(s.laps) + 1));
    RMOSetTopSpeed(c, top);
    RMOSetLapNum(c, s.laps);
    RMOSetAmtRaceCompleted(c, f32(s.laps));
    RMOSetRacePosition(c, i);
    RMOUpdatePositionForLeaderboard(s.car, u8(i));
    RMOForceRaceFinishTime(c, s.finishTime);
  }
  // Must follow the loop above, since the laps each car may lead come from the lap numbers stored
  // there.
  _RSIM_HandOutLapsLed(laps, laps, racers, slotCars, 1);
  if (racers > 0) CarLeader = field[0].car;
  if (race.bYellowFlags) {
    // Draws of 0, 1 and 2 all give no caution, 3 gives one and 4 gives two.
    const s32 n = std::max(Rand32(5) - 2, 0);
    for (s32 c = 0; c < n; ++c) {
      RMOIncCautionFlagsCount();
      RMOSetCautionLaps(s16(3 * c));
    }
  }
}

namespace {
// Sets up a race session without driving it, fills RSIMFullRaceT from the game state, runs it, and
// then goes through the same exit as a driven race. Set-up and shutdown calls are paired, so an
// early return in between would leave the simulation set up.
void _RSIM_SimulateFullRace() {
  RSStartRaceType(RS_RACETYPE_RACE);
  // RSStartRaceType merely queues the type; this call stores it and makes it current before the
  // race data is built.
  RSTransition();
  RSIM_AsyncProcessUpdate();
  CarInitSimulation();
  GameManagerResetData(0);
  RMORaceStatsInit();
  RMODumpPreRaceStats();
  RSIM_AsyncProcessUpdate();
  const u8 career = InCareer();
  const s32 series = GameGetActiveSeries();
  const f32 playerRating =
      career ? _RSIM_PlayerRating(1, CareerGarageMgrGetEngineStats(series), CareerGarageMgrGetAerodynamicsStats(series),
                                  CareerGarageMgrGetSuspensionStats(series), GameGetDifficultySetting())
             : 0.0f;
  _RSIM_Init();
  RSIMFullRaceT race{};
  race.iRacers = std::min(GameGetNumRacers(), s32(CAR_MAX));
  // Fields of four cars or fewer run without wrecks.
  race.uWrecks = race.iRacers > 4 ? _RSIMRaceInfo.uNumWrecks : 0;
  if (GameGetAllStarRaceType() == 1) {
    AllStarTorvaleCalcNumSegLaps(1, s16(GameGetTotalLaps()));
    race.iLaps = GameGetTotalLaps();
  } else {
    race.iLaps = GameGetNumLaps();
  }
  // Clears the way for the hand-out in _RSIM_RunFullRace, which reads the count of laps led for
  // each car.
  RMOLapsLeadInit();
  race.fPoleTime = TrackGetPoleTime();
  race.fTrackLength = _RSIMRaceInfo.fTrackLength;
  race.bYellowFlags = _RSIMRaceInfo.bYellowFlags;
  race.bCareer = career;
  for (s32 i = 0; i < race.iRacers; ++i)
    race.afMean[i] = 100.0f * (cars[i].cPlayerIndex >= 0 ? playerRating : AIDriverRating(&cars[i]));
  _RSIM_RunFullRace(race);
  if (_RSIM_pfnResultsReady) _RSIM_pfnResultsReady();
  RSIM_AsyncProcessUpdate();
  AIRPConstructor();
  AIRPUpdateDB();
  AIRPDestructor();
  RaceManagerLogicExit();
  RMORaceStatsExit();
  // Comes after the race exit, which still needs the results and the cars they belong to.
  CarShutdownSimulation();
  GameManagerStopRace();
}

void _RSIM_SimulateTestingSession() { ContractManagerC::ReportTestingResults(SpeedZoneMgrGetCachedId(), 0); }
}  // namespace

void RSIM_SimulateAppt() {
  // An appointment without the race session leaves everything untouched.
  if (!(GameGetRaceSessions() & kSessionRaceBit)) return;
  if (GameGetAllStarType() == 6) _RSIM_SimulateTestingSession();
  else _RSIM_SimulateFullRace();
}

// ============================================================================
// [SECTION] partial race
// ============================================================================

namespace {
bool IsComputer(const Car_t* car) { return car->cPlayerIndex == -1 || car->cPlayerIndex == -2; }

// Carries the field on lap by lap. Each pass moves a running computer car at most one lap, a car
// already past the pass's lap waits, and a nonzero finish time takes a car out of the loop. The
// finishing order and the laps led follow at the end.
void PartialNotCheckered(f32 now, s32 racers, s32 laps) {
  const s32 leaderLap = CarLeader ? RMOGetLapNum(CarGetIndex(CarLeader)) : 0;
  // Taken before the loop moves any lap number, so it counts the laps that nobody has led yet.
  const s32 lapsLeft = laps - leaderLap;
  s32 target[CAR_MAX];
  for (s32 i = 0; i < racers; ++i) {
    target[i] = laps - RMOGetCarLapsDown(i);
    Car_t* car = &cars[i];
    // Gives stopped cars a finish time at the start of their current lap, which keeps the passes
    // below from running them further.
    if (RMOGetLapNum(i) < laps && RMOGetRaceFinishTime(i) == 0.0f && IsStopped(car, i, true))
      RMOSetRaceFinishTime(i, RMOGetLapStartTime(i));
  }
  for (s32 lap = 1; lap <= laps; ++lap) {
    MusicProcess();
    NSndProcess();
    f32 m1 = 0.0f, m2 = 0.0f;
    for (s32 i = 0; i < racers; ++i) {
      const bool done = RMOGetLapNum(i) >= laps;
      // m1 is the latest finish time among cars that are done or still racing, m2 the latest lap
      // start among unfinished cars on this lap. Both are fixed before any car moves in this pass.
      if (done || RMOGetCarRaceState(i) != -1) m1 = std::max(m1, RMOGetRaceFinishTime(i));
      if (RMOGetLapNum(i) == lap && RMOGetRaceFinishTime(i) == 0.0f) m2 = std::max(m2, RMOGetLapStartTime(i));
    }
    for (s32 i = 0; i < racers; ++i) {
      Car_t* car = &cars[i];
      if (!IsComputer(car) || RMOGetCarRaceState(i) == -1 || RMOGetRaceFinishTime(i) != 0.0f ||
          RMOGetLapNum(i) > lap)
        continue;
      // A car laps down stops at the start of the lap past its target, so two
      // laps down means two laps short.
      if (target[i] <= RMOGetLapNum(i)) {
        RMOSetRaceFinishTime(i, RMOGetLapStartTime(i));
        continue;
      }
      const f32 p = RMOGetLapPctComplete(i);
      if (p == 0.0f && _RSIM_DidCarWreck(car, lap)) continue;
      const f32 r = AIDriverRating(car);
      // The slower the draw, the longer the lap: a draw of 90 adds 10 / 105 + 0.5, about 0.6
      // seconds, to the qualifying time.
      f32 T = CarGetQualifyingTime(car) + (100.0f - RandStat(100.0f * r, (100.0f - 100.0f * r) * 0.2f)) / 105.0f + 0.5f;
      // Cleared so the part of the lap already driven counts once; from the next pass on the car
      // runs whole laps.
      RMOSetLapPctComplete(i, 0.0f);
      if (p != 0.0f) T = (now - RMOGetLapStartTime(i)) * p + T * (1.0f - p);
      f32 start = RMOGetLapStartTime(i) + T;
      // A car that would come out level with or ahead of the latest time is put 1 to 4 percent of
      // a lap behind it, for T = 30 between 0.3 and 1.2 seconds. The m1 test runs last and has the
      // final say.
      if (m2 != 0.0f && !(start > m2)) start = m2 + T * 0.01f * f32(Rand32(4) + 1);
      if (m1 != 0.0f && !(start > m1)) start = m1 + T * 0.01f * f32(Rand32(4) + 1);
      RMOSetLapStartTime(i, start);
      const f32 top = std::min(_RSIMRaceInfo.fTrackLength / (T / 3600.0f), 200.0f) + RangeRandF(-2.499f, 2.499f);
      // The top speed reached before the player left is kept unless the new one beats it.
      if (top > RMOGetTopSpeed(i)) RMOSetTopSpeed(i, top);
      const s16 next = s16(RMOGetLapNum(i) + 1);
      RMOSetLapNum(i, next);
      RMOSetAmtRaceCompleted(i, f32(next));
      // The start of the lap after the last one is the moment the car finishes.
      if (next >= laps) RMOSetRaceFinishTime(i, start);
    }
  }
  for (s32 i = 0; i < racers; ++i) {
    // Brings lap numbers back into 0 to laps before the places are worked out from them.
    RMOSetLapNum(i, s16(std::clamp(s32(RMOGetLapNum(i)), 0, laps)));
    if (RMOGetAmtRaceCompleted(i) > f32(laps)) RMOSetAmtRaceCompleted(i, f32(laps));
  }
  RLSetCarPlace(now);
  // Looked up after the places are set; if no car holds position 0 the former leader stays.
  if (Car_t* leader = RMOGetCarByPosition(0)) CarLeader = leader;
  if (GameGetGameMode() == 5 || flowManager.IsGroupStarted(FG_SPEED_ZONE) || lapsLeft <= 0) return;
  _RSIM_HandOutLapsLed(lapsLeft, laps, racers, nullptr, 0);
}

// Finishes cars still on track after the checkered flag. Player cars are left alone unless the
// race ended on caution and they have no finish time. A stopped car ends at the start of its lap,
// and one partway round has its lap projected to the line.
void PartialCheckered(f32 now, s32 racers, s32 laps) {
  const u8 caution = RSEndedOnCaution();
  for (s32 i = 0; i < racers; ++i) {
    Car_t* car = &cars[i];
    const bool player = car->cPlayerIndex >= 0;
    if (player && !(caution && RMOGetRaceFinishTime(i) == 0.0f)) continue;
    // Damage is considered for player index -1 alone. This test comes before the finish time test,
    // so a stopped car has its time set even if it had one.
    if (IsStopped(car, i, car->cPlayerIndex == -1)) {
      RMOSetRaceFinishTime(i, RMOGetLapStartTime(i));
    } else if (RMOGetRaceFinishTime(i) != 0.0f) {
      continue;
    } else if (const f32 p = RMOGetLapPctComplete(i); p != 0.0f) {
      const f32 T = (now - RMOGetLapStartTime(i)) / p;
      const f32 start = RMOGetLapStartTime(i) + T;
      RMOSetLapStartTime(i, start);
      const s32 lap = RMOGetLapNum(i);
      RMOLapComplete(car, lap, T, start);
      // The lap number stays at the race distance for a car on its last lap, and the amount
      // completed below is read back after this step.
      if (lap < laps) RMOSetLapNum(i, s16(lap + 1));
      RMOSetRaceFinishTime(i, start);
      RMOSetAmtRaceCompleted(i, f32(RMOGetLapNum(i)));
    } else {
      RMOSetRaceFinishTime(i, RMOGetLapStartTime(i));
    }
  }
  RLSetCarPlace(now);
}
}  // namespace

void RSIM_SimulatePartialRace() {
  // Without car records there is nothing to play out.
  if (!cars) return;
  const f32 now = RLGameTime();
  RMOClampLapNums(now);
  // Needed here for the track length, from which the top speeds are worked out.
  _RSIM_Init();
  const s32 racers = std::min(GameGetNumRacers(), s32(CAR_MAX));
  const s32 laps = GameGetNumLaps();
  if (RSGetRaceFlag() != RS_FLAG_CHECKERED) PartialNotCheckered(now, racers, laps);
  else PartialCheckered(now, racers, laps);
}
