// The lightning challenge's definition: one record built from the database
// (challenge, cars, events, tasks), its accessors, the event scan and the
// task judgements.
#include <cstdio>
#include <cstring>
#include <new>
#include <algorithm>
#include <vector>

#include "game/ai/aicore.h"
#include "game/modes/lightning_local.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/scenario.h"
#include "game/race/racemonitor.h"
#include "game/race/sharedraft.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"

namespace lightning {
namespace {
// The one definition lives in static storage: a host heap reset between runs
// never leaves it dangling.
ScenarioDef_t g_storage;
// Backs the event pointer of the one definition. A new build overwrites it in place, so event
// pointers kept from an earlier challenge would then show the new one's data.
ScenarioEvent_t g_eventStorage[kMaxEvents];
ScenarioDef_t* g_def = nullptr;

// ---- the race's own answers -----------------------------------------------------
s16 RaceLap(s32 c) { return RMOGetLapNum(c); }
f32 RaceFraction(s32 c) { return RMOGetLapPctComplete(c); }
f32 RaceDistance(s32 c) { return RMOGetAmtRaceCompleted(c); }
s32 RacePos(s32 c) { return RMOGetRacePosition(c); }
// Returns -1 until a finish time is recorded, which tells the task judgement to fall back on the
// running position.
s32 FinishPos(s32 c) { return RMOGetRaceFinishTime(c) > 0.0f ? RMOGetRaceFinishPosition(c) : -1; }
u8 Damaged(s32 c) {
  Car_t* car = CarGetByIndex(c);
  return car && car->pDamage && car->pDamage->uTotal != 0 ? 1 : 0;
}
u8 OffRoad(s32 c) { return RMOGetCarIsOnRoad(c) ? 0 : 1; }
f32 Speed(s32 c) { return RMOGetCarTrackSpeed(c); }
s32 State(s32 c) { return RMOGetCarState(c); }
s32 LapsDown(s32 c) { return RMOGetCarLapsDown(c); }
// Yields a driver id, not a car index, because the share draft task compares it with an id stored
// as its value. It is -1 when there is no active partner.
s32 DraftCar() {
  Car_t* car = ShareDraftGetActiveCar(0);
  return car && car->pInfo ? car->pInfo->iCarId : -1;
}
u8 Pace(s32 c) {
  Car_t* car = CarGetByIndex(c);
  return car && car->pInfo && car->pInfo->iCarType == CAR_TYPE_PACE ? 1 : 0;
}
f32 Now() { return f32(gameData.uTime) * 0.001f; }
// The entries are matched to the table's members by position, so their order must follow the
// declaration of FieldT.
const FieldT kRaceField = {RaceLap, RaceFraction, RaceDistance, RacePos, FinishPos, Damaged, OffRoad,
                           Speed,   State,        LapsDown,     DraftCar, Pace,     Now};
const FieldT* g_field = &kRaceField;

// Clamping comes before the narrowing to s8. Without it a value of 200 would wrap to -56; here it
// becomes 100.
s8 Pct(s32 v) { return s8(v < 0 ? 0 : v > 100 ? 100 : v); }
}  // namespace

// Lets the judgements read from another source of race answers. Null brings back the real race, so
// the pointer behind Field is never null.
void SetField(const FieldT* field) { g_field = field ? field : &kRaceField; }
const FieldT& Field() { return *g_field; }
ScenarioDef_t* Def() { return g_def; }
// Nothing is released, since the record is static; clearing the pointer is what makes the
// accessors fall back to their defaults.
void FreeDefinition() { g_def = nullptr; }

// Copies the rows into the static record, dropping or clamping what does not fit. The global
// pointer is set before the copy because the reset and association at the end find the record
// through it.
void BuildDefinition(const ChallengeRowT& c, const CarRowT* cars, s32 carRows, const EventRowT* events,
                     s32 eventRows) {
  ScenarioDefKillStruct();
  g_storage = ScenarioDef_t{};
  g_def = &g_storage;
  ScenarioDef_t& d = *g_def;
  d.challengeId = c.id;
  std::memcpy(d.name, c.name, sizeof d.name);
  d.name[sizeof d.name - 1] = 0;
  d.difficulty = c.difficulty;
  d.playerCar = s8(c.playerCar);
  d.raceId = u16(c.raceId);
  d.startingLap = c.startingLap;
  d.totalLaps = c.totalLaps;
  d.speechType = s8(c.speechType);
  d.cautionRestart = c.cautionRestart ? 1 : 0;
  // A caution restart begins one lap earlier, so 10 becomes 9. The lap-down check on the next line
  // has to start from the adjusted lap.
  if (d.cautionRestart) d.startingLap -= 1;
  d.lastLapDownLapChecked = s16(d.startingLap);
  // The count stops at the first type of -1: types 2, 5, -1, 9, -1 give two tasks, and the 9 is
  // copied but not counted.
  d.taskCount = 0;
  for (s32 t = 0; t < kMaxTasks; ++t) {
    d.tasks[t].type = c.taskType[t];
    d.tasks[t].value = c.taskValue[t];
  }
  while (d.taskCount < kMaxTasks && d.tasks[d.taskCount].type != -1) ++d.taskCount;
  s32 count = c.carCount;
  if (count < 0 || count > kMaxCars) {
    std::fprintf(stderr, "lightning: challenge %d car count %d outside 0..%d, clamped\n", int(c.id), int(count),
                 int(kMaxCars));
    count = count < 0 ? 0 : kMaxCars;
  }
  // Counts the cars really stored, which can be fewer than the challenge row announces. That
  // number, not the announced one, becomes carCount.
  s32 n = 0;
  for (s32 r = 0; r < carRows; ++r) {
    if (n >= count) {
      std::fprintf(stderr, "lightning: challenge %d car row %d beyond the car count %d left out\n", int(c.id), int(r),
                   int(count));
      continue;
    }
    const CarRowT& in = cars[r];
    ScenarioDefCar_t& k = d.cars[n];
    k.carIndex = -1;
    k.listIndex = u8(n);
    k.scenarioId = s8(in.scenarioId);
    k.paint = u8(in.paint);
    k.carId = in.carId;
    for (s32 w = 0; w < 4; ++w) {
      k.tireWear[w] = Pct(in.tireWear[w]);
      k.wheelDamage[w] = Pct(in.wheelDamage[w]);
    }
    k.engineDamage = Pct(in.engineDamage);
    k.secondDamage = Pct(in.secondDamage);
    k.fuelUsed = Pct(in.fuelUsed);
    k.lineType = s8(in.lineType);
    k.lineIndex = s8(in.lineIndex);
    k.speedOffset = s8(in.speedOffset);
    k.lateralOffset = s8(in.lateralOffset);
    k.linePosition = in.linePosition;
    k.lapOffset = u16(in.lapOffset);
    k.firstEvent = -1;
    k.eventCount = 0;
    ++n;
  }
  d.carCount = s8(n);
  // The cut is made before sorting, so the events kept are the first in row order, whichever cars
  // they belong to.
  if (eventRows > kMaxEvents) {
    std::fprintf(stderr, "lightning: challenge %d has %d events, the first %d kept\n", int(c.id), int(eventRows),
                 int(kMaxEvents));
    eventRows = kMaxEvents;
  }
  if (eventRows > 0) {
    d.events = g_eventStorage;
    // By car, then by end, keeping the rows' order among equals.
    std::vector<EventRowT> sorted(events, events + eventRows);
    // Association needs each car's events side by side, and the event scan walks them from the
    // earliest end onwards.
    std::stable_sort(sorted.begin(), sorted.end(), [](const EventRowT& a, const EventRowT& b) {
      return a.car != b.car ? a.car < b.car : a.end < b.end;
    });
    for (s32 e = 0; e < eventRows; ++e) {
      const EventRowT& in = sorted[size_t(e)];
      ScenarioEvent_t& ev = d.events[d.eventCount];
      ev.car = s8(in.car);
      ev.start = in.start;
      ev.end = in.end;
      ev.type = in.type;
      ev.value1 = in.value1;
      ev.value2 = in.value2;
      ev.done = 0;
      ++d.eventCount;
    }
  }
  // The reset clears run state only; the association then builds the per-car event ranges and the
  // caution flag from the stored events.
  ScenarioDefResetStruct();
  ScenarioDefAssociateCars();
}

// Marks events whose end lies behind p as done and returns how many it walked, with *first as the
// index in the whole event array. For windows 1-2, 2-4 and 5-6 at p = 3, the first is marked done,
// the second is due and the third stops the walk, giving 2. The same call again gives 1, starting
// one later. With all events done the result is 0 and *first lies past the car's range.
s32 ScanEvents(ScenarioDefCar_t* car, f32 p, s32* first) {
  *first = -1;
  ScenarioDef_t* d = g_def;
  if (!d || !car || car->firstEvent < 0 || car->eventCount <= 0) return 0;
  ScenarioEvent_t* ev = d->events + car->firstEvent;
  s32 k = 0;
  while (k < car->eventCount && ev[k].done) ++k;
  *first = car->firstEvent + k;
  s32 walked = 0;
  for (; k < car->eventCount; ++k) {
    ScenarioEvent_t& e = ev[k];
    if (e.start > p) {
      if (e.end >= p) break;
      e.done = 1;
    } else if (e.end < p) {
      e.done = 1;
    }
    // An event that expired in this very call is counted too, so a caller has to check the done
    // mark as well as the count.
    ++walked;
  }
  return walked;
}

// Status 1 means met so far and 2 means failed; final means the verdict stands. The method does
// not look at final itself, and a failed task could be set back to 1 by a later call, so callers
// must stop judging once it is set.
void JudgeTask(ScenarioTask_t* t, s32 player, s32 partner, s32 totalLaps, s32 fieldCars) {
  const FieldT& f = Field();
  ScenarioDef_t* d = g_def;
  auto fail = [&] {
    t->status = 2;
    t->final = 1;
  };
  switch (t->type) {
    case 2:
      if (f.damaged(player)) fail(); else t->status = 1;
      break;
    case 5:
      if (f.offRoad(player)) fail(); else t->status = 1;
      break;
    case 9:
      // Judged only when the race distance is complete. A value of 5 accepts position 4 but not 5.
      // A miss leaves the status as it was and only makes it final.
      if (f.raceDistance(player) >= f32(totalLaps)) {
        const s32 pos = f.finishPosition(player) >= 0 ? f.finishPosition(player) : f.racePosition(player);
        if (f32(pos) < t->value) t->status = 1;
        t->final = 1;
      }
      break;
    case 10:
      // Positions count from 0, hence the added 1. With a value of 5, position 4 still passes and
      // position 5 fails at once.
      if (f32(f.racePosition(player) + 1) > t->value) fail(); else t->status = 1;
      break;
    case 11: {
      bool bad = false;
      // One bad car is enough and ends the search: the player moving slower than 25, or any other
      // car in AI state 9, 10 or 11.
      for (s32 c = 0; c < fieldCars && !bad; ++c) {
        if (c == player)
          bad = f.speed(c) < 25.0f;
        else {
          const s32 s = f.aiState(c);
          bad = s == 9 || s == 10 || s == 11;
        }
      }
      if (bad) fail(); else t->status = 1;
      break;
    }
    case 12:
      if (f.raceDistance(player) >= f32(totalLaps)) {
        // Without a partner the task becomes final without ever being met.
        if (partner >= 0) {
          const s32 fp = f.finishPosition(partner);
          const s32 pos = fp >= 0 ? fp : f.racePosition(partner);
          if (f32(pos) < t->value) t->status = 1;
        }
        t->final = 1;
      }
      break;
    case 13:
      // If the challenge has a forced caution, laps down are not judged until it has happened.
      if (!d || (d->cautionEventExists && !d->forcedCautionOccurred)) break;
      if (f.aiState(player) == AI_STATE_PLAYERCONTROL) {
        const s32 lap = f.lapNum(player);
        // Judged once per new lap. The last lap checked is kept in the definition, so with a
        // starting lap of 9 the first judgement falls on lap 10.
        if (lap > d->lastLapDownLapChecked) {
          d->lastLapDownLapChecked = s16(lap);
          if (f32(f.lapsDown(player)) > t->value) fail(); else t->status = 1;
        }
      }
      break;
    case 14: {
      const f32 now = f.now();
      f32& timer = ChallengeTimer();
      // Zero marks a timer not yet started. The first judgement opens ten seconds to find the
      // partner: started at 100, a lack of him passes at 110 and fails after that. The timer is
      // not restarted here while he is held, so losing him later fails at once.
      if (timer == 0.0f) timer = now;
      if (f32(f.shareDraftCarId()) == t->value)
        t->status = 1;
      else if (now - timer > 10.0f)
        fail();
      else
        t->status = 1;
      break;
    }
    default: break;  // a text but no judgement
  }
}

// Half is rounded down: 2 wins out of 5 are enough, and a tier of one opens the next with no wins.
bool TierOpensNext(s32 total, s32 won) { return won >= total / 2; }

const char* FailText(s32 type) {
  switch (type) {
    case 10: return "Failed  -  Out of Contention";
    case 2: return "Failed  -  Damage";
    case 5: return "Failed  -  Left Racing Surface";
    case 11: return "Failed  -  Reckless Driving";
    case 13: return "Failed  -  Lost Lap";
    case 14: return "Failed  -  Maintaining Share Draft";
    default: return "";
  }
}
}  // namespace lightning

using namespace lightning;

// ---- database build ----------------------------------------------------------------
namespace {
// Output order here must match the argument list in ScenarioDefSetupStruct, where \x88 pairs with
// a character buffer, \x82 with an s32 and \x86 with an f32.
constexpr auto kSqlChallenge = modesdb::Tokenise(
    "select 'MNHC' into \x88 and 'LVLS' into \x82 and 'NICP' into \x82 and 'DIAR' into \x82 and 'UNLS' into \x82 "
    "and 'PALN' into \x82 and 'TPSC' into \x82 and 'RCSI' into \x82 and 'SRCN' into \x82 from 'LAHC' where 'DILC' = "
    "\x82");
constexpr auto kSqlTasks = modesdb::Tokenise(
    "select '1STC' into \x82 and '1VTC' into \x86 and '2STC' into \x82 and '2VTC' into \x86 and '3STC' into \x82 and "
    "'3VTC' into \x86 and '4STC' into \x82 and '4VTC' into \x86 and '5STC' into \x82 and '5VTC' into \x86 from "
    "'LAHC' where 'DILC' = \x82");
constexpr auto kSqlCars = modesdb::Tokenise("declare \x8A cursor for select * from 'CAHC' where 'DILC' = \x82");
constexpr auto kSqlFetchCarId = modesdb::Tokenise("fetch next \x8A 'DNIC' into \x82");
constexpr auto kSqlCar1 = modesdb::Tokenise(
    "select 'DIRC' into \x82 and 'NXTC' into \x82 and 'FLWT' into \x82 and 'FRWT' into \x82 and 'RLWT' into \x82 and "
    "'RRWT' into \x82 and 'FLDT' into \x82 and 'FRDT' into \x82 and 'RLDT' into \x82 and 'RRDT' into \x82 from 'CAHC' "
    "where 'DILC' = \x82 and 'DNIC' = \x82");
constexpr auto kSqlCar2 = modesdb::Tokenise(
    "select 'MDNE' into \x82 and 'MDDR' into \x82 and 'LEUF' into \x82 and 'NLIA' into \x82 and 'ILIA' into \x82 and "
    "'PPAL' into \x86 and 'DPAL' into \x82 and 'DHPM' into \x86 and 'FOOI' into \x86 from 'CAHC' where 'DILC' = \x82 "
    "and 'DNIC' = \x82");
constexpr auto kSqlEvents = modesdb::Tokenise("declare \x8A cursor for select * from 'VEHC' where 'DILC' = \x82");
constexpr auto kSqlFetchEvent = modesdb::Tokenise(
    "fetch next \x8A 'DNIC' into \x82 and 'PPAL' into \x86 and 'ECPL' into \x86 and 'PTEC' into \x82 and 'VTEC' into "
    "\x86 and '2VEC' into \x86");
}  // namespace

// Gathers the challenge, its cars and its events into plain rows and leaves checking and storing
// to BuildDefinition.
void ScenarioDefSetupStruct(s32 id) {
  ChallengeRowT c{};
  c.id = id;
  // A type of -1 ends the task list, so a challenge whose task query writes nothing has no tasks
  // instead of five of type 0.
  for (s32& t : c.taskType) t = -1;
  char name[292] = {};
  modesdb::Run(kSqlChallenge, name, &c.difficulty, &c.playerCar, &c.raceId, &c.startingLap, &c.totalLaps,
               &c.speechType, &c.cautionRestart, &c.carCount, id);
  std::memcpy(c.name, name, sizeof c.name - 1);
  c.name[sizeof c.name - 1] = 0;
  modesdb::Run(kSqlTasks, &c.taskType[0], &c.taskValue[0], &c.taskType[1], &c.taskValue[1], &c.taskType[2],
               &c.taskValue[2], &c.taskType[3], &c.taskValue[3], &c.taskType[4], &c.taskValue[4], id);
  // Ids are collected first and the cursor's scope closed before the per-car queries run. Sorting
  // them makes a car's list index independent of the order in which the rows arrive.
  std::vector<s32> ids;
  {
    modesdb::Cursor cur(kSqlCars, id);
    s32 dnic = 0;
    while (cur.Fetch(kSqlFetchCarId, &dnic)) ids.push_back(dnic);
  }
  std::stable_sort(ids.begin(), ids.end());
  std::vector<CarRowT> cars;
  for (s32 dnic : ids) {
    CarRowT r{};
    r.scenarioId = dnic;
    modesdb::Run(kSqlCar1, &r.carId, &r.paint, &r.tireWear[0], &r.tireWear[1], &r.tireWear[2], &r.tireWear[3],
                 &r.wheelDamage[0], &r.wheelDamage[1], &r.wheelDamage[2], &r.wheelDamage[3], id, dnic);
    modesdb::Run(kSqlCar2, &r.engineDamage, &r.secondDamage, &r.fuelUsed, &r.lineType, &r.lineIndex,
                 &r.linePosition, &r.lapOffset, &r.speedOffset, &r.lateralOffset, id, dnic);
    cars.push_back(r);
  }
  std::vector<EventRowT> events;
  {
    modesdb::Cursor cur(kSqlEvents, id);
    EventRowT e{};
    while (cur.Fetch(kSqlFetchEvent, &e.car, &e.start, &e.end, &e.type, &e.value1, &e.value2)) events.push_back(e);
  }
  BuildDefinition(c, cars.data(), s32(cars.size()), events.data(), s32(events.size()));
}

void ScenarioDefKillStruct() { lightning::FreeDefinition(); }

// Prepares the same challenge for another run. Cars, event ranges and the caution-exists flag are
// kept, as they follow from the rows and not from the run.
void ScenarioDefResetStruct() {
  ScenarioDef_t* d = Def();
  if (!d) return;
  for (ScenarioTask_t& t : d->tasks) t.status = t.final = 0;
  for (s32 e = 0; e < d->eventCount; ++e) d->events[e].done = 0;
  d->playerWon = 0;
  d->cautionEventPending = d->forcedCautionOccurred = 0;
  d->active = 0;
  d->lastLapDownLapChecked = s16(d->startingLap);
}

void ScenarioDefReloadCars() { ScenarioDefAssociateCars(); }

// Each run of one car's events becomes that car's list; a forced caution
// anywhere marks the challenge.
void ScenarioDefAssociateCars() {
  ScenarioDef_t* d = Def();
  if (!d) return;
  d->cautionEventExists = 0;
  for (s32 k = 0; k < d->carCount; ++k) {
    d->cars[k].firstEvent = -1;
    d->cars[k].eventCount = 0;
  }
  // Relies on the events being sorted by car. Events of cars 3, 3, 7 give car 3 the range starting
  // at 0 with two events and car 7 the one starting at 2 with one.
  for (s32 e = 0; e < d->eventCount;) {
    s32 end = e;
    while (end < d->eventCount && d->events[end].car == d->events[e].car) ++end;
    if (ScenarioDefCar_t* car = ScenarioDefGetCarWithScenarioID(d->events[e].car)) {
      if (car->firstEvent < 0) {
        car->firstEvent = e;
        car->eventCount = end - e;
      }
    } else {
      std::fprintf(stderr, "lightning: events of scenario car %d, not in the field, ignored\n", int(d->events[e].car));
    }
    e = end;
  }
  // Looks at all stored events, including those whose car is not in the field.
  for (s32 e = 0; e < d->eventCount; ++e)
    if (d->events[e].type == 128) d->cautionEventExists = 1;
}

// ---- accessors -----------------------------------------------------------------------
s32 ScenarioDefGetNumCars() { return Def() ? Def()->carCount : 0; }
s32 ScenarioDefGetTotalLaps() { return Def() ? Def()->totalLaps : 0; }
s32 ScenarioDefGetSpeechTypeId() { return Def() ? Def()->speechType : 0; }
s32 ScenarioDefGetStartingLapNum() { return Def() ? Def()->startingLap : 0; }
s32 ScenarioDefGetLastLapDownLapChecked() { return Def() ? Def()->lastLapDownLapChecked : 0; }
void ScenarioDefSetLastLapDownLapChecked(s32 lap) {
  if (Def()) Def()->lastLapDownLapChecked = s16(lap);
}
u8 ScenarioDefGetIsCautionRestart() { return Def() ? Def()->cautionRestart : 0; }
u8 ScenarioDefGetDoesCautionEventExist() { return Def() ? Def()->cautionEventExists : 0; }
void ScenarioDefSetHasForceCautionEventOccurred(u8 on) {
  if (Def()) Def()->forcedCautionOccurred = on ? 1 : 0;
}
u8 ScenarioDefGetHasForceCautionEventOccurred() { return Def() ? Def()->forcedCautionOccurred : 0; }
void ScenarioDefSetIsCautionEventPending(u8 on) {
  if (Def()) Def()->cautionEventPending = on ? 1 : 0;
}
u8 ScenarioDefGetIsCautionEventPending() { return Def() ? Def()->cautionEventPending : 0; }
s32 ScenarioDefGetChallengeID() { return Def() ? Def()->challengeId : -1; }
// A bad index gives id -1 and not the player. The definition is read only after a car was found,
// which implies that it exists.
void ScenarioDefGetCarInfo(s8 index, s32* carId, u8* isPlayer) {
  ScenarioDefCar_t* car = ScenarioDefGetCarAtIndex(index);
  if (carId) *carId = car ? car->carId : -1;
  if (isPlayer) *isPlayer = car && car->scenarioId == Def()->playerCar ? 1 : 0;
}
s8 ScenarioDefGetStartingPosition(s8 index) { return index; }
ScenarioTask_t* ScenarioDefGetTasks() { return Def() ? Def()->tasks : nullptr; }
// Out-of-range numbers and a missing definition both read as 0, the same as a task not yet judged.
s32 ScenarioDefGetTaskStatus(s32 task) {
  return Def() && task >= 0 && task < kMaxTasks ? Def()->tasks[task].status : 0;
}
void ScenarioDefSetPlayerWins(u8 won) {
  if (Def()) Def()->playerWon = won ? 1 : 0;
}
u8 ScenarioDefDidPlayerWin() { return Def() ? Def()->playerWon : 0; }
// The pointer leads into the static record, so its contents change with the next build.
// Out-of-range calls are logged only while a definition exists.
ScenarioDefCar_t* ScenarioDefGetCarAtIndex(s32 index) {
  ScenarioDef_t* d = Def();
  if (!d || index < 0 || index >= d->carCount) {
    if (d) std::fprintf(stderr, "lightning: car index %d outside the field of %d\n", int(index), int(d->carCount));
    return nullptr;
  }
  return &d->cars[index];
}
ScenarioDefCar_t* ScenarioDefGetCarWithCarID(s32 carId) {
  ScenarioDef_t* d = Def();
  for (s32 k = 0; d && k < d->carCount; ++k)
    if (d->cars[k].carId == carId) return &d->cars[k];
  return nullptr;
}
ScenarioDefCar_t* ScenarioDefGetCarWithScenarioID(s32 id) {
  ScenarioDef_t* d = Def();
  for (s32 k = 0; d && k < d->carCount; ++k)
    if (d->cars[k].scenarioId == id) return &d->cars[k];
  return nullptr;
}
ScenarioDefCar_t* ScenarioDefGetPlayerCar() { return Def() ? ScenarioDefGetCarWithScenarioID(Def()->playerCar) : nullptr; }
// The partner is the car whose scenario id follows the player's, whatever its list index; null if
// the field has no such car.
ScenarioDefCar_t* ScenarioDefGetPartnerCar() {
  return Def() ? ScenarioDefGetCarWithScenarioID(Def()->playerCar + 1) : nullptr;
}
// Falls back to 1 without a definition, unlike the accessors that give 0.
s32 ScenarioDefGetDifficulty() { return Def() ? Def()->difficulty : 1; }
void ScenarioSetActive(u8 on) {
  if (Def()) Def()->active = on ? 1 : 0;
}
u8 ScenarioIsActive() { return Def() ? Def()->active : 0; }
