// Race speech entry points: each turns one race situation into a speech
// event with a few coded parameters, after the gate allows it.
#include <cmath>
#include <cstdio>

#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sound/snd.h"
#include "Source/Common/speech/Speech.h"
#include "game/ai/ai.h"
#include "game/ai/aicore.h"
#include "game/ai/aimaneuver.h"
#include "game/ai/airespect.h"
#include "game/audio/music.h"
#include "game/audio/nsnd_local.h"
#include "game/audio/nsound.h"
#include "game/audio/voice.h"
#include "game/flow/gamemanager.h"
#include "game/modes/lightning.h"
#include "game/modes/racemodes.h"
#include "game/modes/scenario.h"
#include "game/modes/seasonmgr.h"
#include "game/race/pitmanager.h"
#include "game/race/quickcaution.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/track.h"

// Indexed by a car's cPlayerIndex, which is why callers test Local() first. A position change is
// handled in two steps: NSpeechPlayChangedRacePos marks it here, and
// _NSpeechActuallyPlayChangedRacePos later reads and clears the marks. halfwaySaid is a separate
// latch that lap counts and the halfway call share, so the two cannot both announce it.
NSpeechPlayerStatus_t _NSpeechPlayerStatus[4];

namespace {
constexpr f32 kMph = 0.6818182f;  // miles per hour in a foot per second
// Zero cannot serve as the empty value because position 0 is the leader. Statics start at zero, so
// _NSpeechResetPlayers must run before the pit reference positions can be trusted to read as
// unset.
constexpr s32 kNoPosition = -1;

// Pit reference position per car, taken at the start of its stop.
s16 _NSpeechPitRefPos[CAR_MAX];

s32 Idx(const Car_t* c) { return c ? c->iCarIndex : -1; }
s8 Slot(const Car_t* c) { return c ? c->cPlayerIndex : s8(CAR_PLAYER_NONE); }
// Passing this test also proves the slot is in 0..3, the range of the per-player arrays indexed
// further down.
bool Local(const Car_t* c) { return c && c->cPlayerIndex >= 0 && c->cPlayerIndex < 4; }
bool Human(const Car_t* c) { return Local(c) && CarIsHuman(c); }
// Car setup leaves a missing speech id at -1: it names nothing.
s32 Id(s16 v) { return v < 0 ? NSPEECH_NONE : s32(v); }
s32 Disn(const Car_t* c) { return c ? Id(c->sNumberSpeechId) : NSPEECH_NONE; }
s32 Mand(const Car_t* c) { return c ? Id(c->sNameSpeechId) : NSPEECH_NONE; }
s32 Disd(const Car_t* c) { return c ? Id(c->sDriverSpeechId) : NSPEECH_NONE; }
s32 Diss(const Car_t* c) { return c ? Id(c->sSponsorSpeechId) : NSPEECH_NONE; }
s32 State(const Car_t* c) { return c ? RMOGetCarState(c->iCarIndex) : AI_STATE_NONE; }
// Goes by the car's AI state, while InPits asks the race monitor. The two are separate tests, and
// some entry points use both. A null car reads as AI_STATE_NONE, so it does not count as pitting.
bool PitState(const Car_t* c) {
  const s32 s = State(c);
  return s == AI_STATE_PITDRIVING || s == AI_STATE_PITWAIT || s == AI_STATE_PACECAROUT || s == AI_STATE_QCPIT;
}
bool InPits(const Car_t* c) { return c && RMOGetCarIsInPits(c->iCarIndex); }
s32 Position(const Car_t* c) { return c ? RMOGetRacePosition(c->iCarIndex) : 0; }
f32 AILap(const Car_t* c) { return c ? RMOGetCarAILap(c->iCarIndex) : 0.0f; }
f32 PitEntryLap(const Car_t* c) { return c ? f32(AICarGetLastPitLap(c)) : 0.0f; }
f32 Speed(const Car_t* c) { return c ? RMOGetCarTrackSpeed(c->iCarIndex) : 0.0f; }
f32 Mph(const Car_t* c) { return Speed(c) * kMph; }
// A speed difference in whole feet per second, unsigned; a difference that is
// not a number counts as none (no integer cast: any float is safe).
f32 WholeFps(f32 diff) { return diff == diff ? std::fabs(std::trunc(diff)) : 0.0f; }
s32 Flag() { return RSGetRaceFlag(); }
// Flags under which the lap and halfway lines stay silent.
bool NoLineFlag() { const s32 f = Flag(); return f == RS_FLAG_CHECKERED || f == RS_FLAG_NONE || f == RS_FLAG_YELLOW; }
// A missing car, missing damage record or unhandled zone reads 0, the same as no wear. The fuel
// zone holds fuel used, so a higher value means an emptier tank.
f32 Zone(const Car_t* c, s32 zone) {
  if (!c || !c->pDamage) return 0.0f;
  if (zone >= DZ_TIRE0 && zone < DZ_TIRE0 + 4) return c->pDamage->afTire[zone - DZ_TIRE0];
  if (zone == DZ_ENGINE) return c->pDamage->fEngine;
  if (zone == DZ_FUEL) return c->pDamage->fFuelUsed;
  return 0.0f;
}
bool Finished(const Car_t* c) { return c && RMOGetRaceFinishTime(c->iCarIndex) > 0.0f; }
bool WrongWay(const Car_t* c) { return c && c->pPlayerInfo && c->pPlayerInfo->aFlags[0]; }

// Tells the speech event which of two cars' ids are usable. Callers pass number, driver and
// sponsor of the first car, then the same of the second, but the bits are not in argument order. A
// first car with a number and sponsor but no driver gives 2 | 4 = 6.
s32 ValidFlags(s32 a, s32 b, s32 c, s32 d, s32 e, s32 f) {
  return (a != NSPEECH_NONE ? 2 : 0) | (b != NSPEECH_NONE ? 1 : 0) | (c != NSPEECH_NONE ? 4 : 0) |
         (d != NSPEECH_NONE ? 16 : 0) | (e != NSPEECH_NONE ? 8 : 0) | (f != NSPEECH_NONE ? 32 : 0);
}
// Bit 8 is set in every result; models 0, 1 and 2 add 1, 2 or 4 to it. A car without setup data
// gets the plain 8.
s32 MakeFlags(const Car_t* c) {
  if (!c || !c->pSetup) return 8;
  switch (c->pSetup->uCarModel) {
    case 0: return 9;
    case 1: return 10;
    case 2: return 12;
    default: return 8;
  }
}

// ---- position classes (positions from 0) ----
s32 HalfwayClass(s32 pos) {
  if (pos == 0) return 1;
  if (pos >= 1 && pos <= 4) return 2;
  if (pos >= 5 && pos <= 9) return 4;
  // Reached from position 10 on, as earlier tests took the front. In a field of 43 this catches
  // positions 28 and up, and 10 to 27 get 0, no class.
  if (pos > GameGetNumRacers() - 16) return 8;
  return 0;
}
s32 FinishClass(s32 pos) {
  const s32 n = GameGetNumRacers();
  if (pos == 0) return 1;
  if (pos == 1) return 64;
  if (pos == 2) return 128;
  // The classes for 3..4 and 5..9 need more than 20 racers. In a smaller field those positions
  // fall through to the proportional tests below.
  if (n > 20 && pos >= 3 && pos <= 4) return 2;
  if (n > 20 && pos >= 5 && pos <= 9) return 4;
  // The cuts scale with the field and truncate. With 40 racers they are 18 and 27, so positions
  // 10..17 give 8, 18..26 give 16 and 27 up give 32. With 10 racers they are 4 and 6, so position
  // 3 gives 8.
  if (pos < s32(f32(n) * 0.46511626f)) return 8;
  if (pos >= s32(f32(n) * 0.6976744f)) return 32;
  return 16;
}
s32 QualifyClass(s32 pos) {
  const s32 m = GameGetNumSelectedCars();
  if (pos == 0) return 1;
  if (pos == 1) return 2;
  if (pos >= 2 && pos <= 9) return 4;
  // Integer cuts scaled from a 43-car field. With 43 selected cars they come to 21 and 36, so
  // positions 10..19 give 8, 20..34 give 16 and 35 up give 32.
  if (pos + 1 < (m * 22 - 1) / 43) return 8;
  if (pos + 1 >= (m * 37 - 1) / 43) return 32;
  return 16;
}
s32 GainedClass(s32 pos) {
  // Classes exist just for certain places, counted from 1. The result 64 means no special place,
  // and _NSpeechActuallyPlayChangedRacePos tests for it to choose a more general line.
  switch (pos + 1) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 5: return 8;
    case 10: return 16;
    case 20: return GameGetNumRacers() == 43 ? 32 : 64;
    default: return 64;
  }
}
s32 LostClass(s32 pos) {
  // Each case is the place just behind a notable one: falling to 6th, for example, means leaving
  // the top five. Other places give the general class 1.
  switch (pos + 1) {
    case 2: return 2;
    case 3: return 4;
    case 4: return 8;
    case 6: return 16;
    default: return 1;
  }
}

}  // namespace

s32 _NSpeechHalfwayClass(s32 pos) { return HalfwayClass(pos); }
s32 _NSpeechFinishClass(s32 pos) { return FinishClass(pos); }
s32 _NSpeechQualifyClass(s32 pos) { return QualifyClass(pos); }
s32 _NSpeechGainedClass(s32 pos) { return GainedClass(pos); }
s32 _NSpeechLostClass(s32 pos) { return LostClass(pos); }

namespace {
// The bits do not follow the series numbers, so a new series needs its own case; without one it
// gets 8.
s32 SeriesFlag() {
  switch (GameGetActiveSeries()) {
    case 1: return 16;
    case 2: return 32;
    case 3: return 4;
    case 4: return 1;
    default: return 8;
  }
}

void StopMusic() {
  if (MusicIsPlaying()) {
    MusicEnable(0);
    MusicStop();
  }
}

Car_t* FirstLocalCar() { return gPlayerCars[0]; }
s8 FirstLocalSlot() { return Slot(FirstLocalCar()); }

// ---- database reads; a missing row reads 0 ----
// select 'NIWN' into :i32 from 'SSRD' where 'DIRD' = :i32 and 'RAEY' = :i32 and 'SRES' = :i32
constexpr char kSqlWins[] = "\x91 'NIWN' \x97 \x82 \x96 'SSRD' \x94 'DIRD' = \x82 \xB8 'RAEY' = \x82 \xB8 'SRES' = \x82";
// select 'RAEY' into :i32 and 'SRES' into :i32 from 'FNIG'
constexpr char kSqlGameYear[] = "\x91 'RAEY' \x97 \x82 \xB8 'SRES' \x97 \x82 \x96 'FNIG'";
// select 'DISR' into :i32 from 'ECAR' where 'DIAR' = :u32
constexpr char kSqlRaceSpeech[] = "\x91 'DISR' \x97 \x82 \x96 'ECAR' \x94 'DIAR' = \x85";
// select 'TINR' into :i32 from 'ECAR' where 'DIAR' = :u32
constexpr char kSqlRaceNight[] = "\x91 'TINR' \x97 \x82 \x96 'ECAR' \x94 'DIAR' = \x85";
// select 'KNRC' into :i32 and 'KRCP' into :i32 and 'TNPC' into :i32 from 'SSRD' where 'DIRD' = :i32 and 'RAEY' = :i32 and 'SRES' = :i32
constexpr char kSqlDriverRank[] =
    "\x91 'KNRC' \x97 \x82 \xB8 'KRCP' \x97 \x82 \xB8 'TNPC' \x97 \x82 \x96 'SSRD' \x94 'DIRD' = \x82 \xB8 'RAEY' = \x82 "
    "\xB8 'SRES' = \x82";
// select 'KRCP' into :i32 and 'TNPC' into :i32 from 'SSRD' where 'KNRC' = :i32 and 'RAEY' = :i32 and 'SRES' = :i32
constexpr char kSqlRankRow[] =
    "\x91 'KRCP' \x97 \x82 \xB8 'TNPC' \x97 \x82 \x96 'SSRD' \x94 'KNRC' = \x82 \xB8 'RAEY' = \x82 \xB8 'SRES' = \x82";

// Arguments follow the order of the placeholders in the statement: pointers for the values read,
// then the values to match, each of the type its placeholder names. True means the operation
// reported no error. Callers start their outputs at 0 so that a failed read has a known value.
template <class... A>
bool Select(const char* sql, A... args) {
  return QDbCompilePerformOp(nullptr, sql, args...) == QDB_ERROR_NONE;
}
}  // namespace

void _NSpeechResetPlayers() {
  for (NSpeechPlayerStatus_t& p : _NSpeechPlayerStatus) p = {};
  for (s16& p : _NSpeechPitRefPos) p = s16(kNoPosition);
  // NSpeechPlayBonus uses this pointer as its once-per-race latch for the laps-led bonus. Left
  // set, it would keep that line silent in the next race.
  RMOStatus = nullptr;
}

s32 _NSpeechGetRaceNumFlag() {
  s32 value = 0, night = 0;
  const u32 race = GameGetRaceId();
  if (!Select(kSqlRaceSpeech, &value, race)) value = 0;
  if (!Select(kSqlRaceNight, &night, race)) night = 0;
  // Speech values other than 1 and 2 become the general 4, and the night bit is added to that one
  // alone. The possible results are therefore 1, 2, 4 and 12.
  s32 flag = value == 1 || value == 2 ? value : 4;
  if (night == 1 && (flag & 4)) flag |= 8;
  return flag;
}

// ---- start of the race ----
void NSpeechPlayRaceIntro() {
  NSndTracef("NSpeechPlayRaceIntro");
  const s32 special = GameGetAllStarType();
  if (RaceIsCharityEvent(GameGetRaceId()) || special == 5 || special == 6) return;
  // The gate takes the event's time when it says yes, so it is asked after the cheap refusals
  // above. Event 88 is asked only once event 1 has passed.
  if (!_NSpeechCanPlay(1, 0) || !_NSpeechCanPlay(88, 0)) return;
  StopMusic();
  const s32 series = SeriesFlag(), broadcast = _NSpeechGetTrackBroadcastType();
  // Types other than 0 and 3 get event 88 in place of the normal track intro: type 2 sends 1, the
  // rest send 2.
  if (special != 0 && special != 3) {
    _NSpeechPlay(88, 3, special == 2 ? 1 : 2, broadcast, series);
    return;
  }
  const s32 track = TrackGetSpeechId();
  if (track < 0) return;
  s32 flag = _NSpeechGetRaceNumFlag();
  // Track 20 is given the same flag as a night race, but just when the race has no speech value of
  // its own.
  if (flag == 4 && track == 20) flag = 12;
  _NSpeechPlay(1, 4, track, flag, broadcast, series);
}

void NSpeechPlayStartingLineup() {
  NSndTracef("NSpeechPlayStartingLineup");
  if (_NSpeechCanPlay(49, 0)) _NSpeechPlay(49, 1, _NSpeechGetTrackBroadcastType());
}

// Takes the grid place counted from 1. Places 1 to 10 each have a bit, so 5th gives 16; 11 to 19,
// 20 to 29 and everything else share one bit per group.
static void _NSpeechPlayPointsLeader(Car_t* car, s32 grid) {
  if (!_NSpeechCanPlay(9, 0)) return;
  s32 flag = 4096;
  if (grid >= 1 && grid <= 10) flag = 1 << (grid - 1);
  else if (grid >= 11 && grid <= 19) flag = 1024;
  else if (grid >= 20 && grid <= 29) flag = 2048;
  _NSpeechPlay(9, 7, flag, Disn(car), Disd(car), Diss(car),
               ValidFlags(Disn(car), Disd(car), Diss(car), NSPEECH_NONE, NSPEECH_NONE, NSPEECH_NONE), MakeFlags(car),
               _NSpeechGetTrackBroadcastType());
}

// Rows count from 0, so row 3 holds grid places 7 and 8. A points leader in either seat replaces
// the row line with the leader's own line, and the rest of the row is then not announced.
void NSpeechPlayStartingLineupRow(s32 row, Car_t* first, Car_t* second) {
  NSndTracef("NSpeechPlayStartingLineupRow", "%d %d %d", int(row), int(Idx(first)), int(Idx(second)));
  if (!first) return;
  const s32 series = GameGetActiveSeries();
  if (first->pInfo && SeasonMgrIsPointsLeader(first->pInfo->iDriverId, series)) {
    _NSpeechPlayPointsLeader(first, row * 2 + 1);
    return;
  }
  if (second && second->pInfo && SeasonMgrIsPointsLeader(second->pInfo->iDriverId, series)) {
    _NSpeechPlayPointsLeader(second, row * 2 + 2);
    return;
  }
  if (!_NSpeechCanPlay(8, 0)) return;
  s32 flag = row >= 0 && row <= 21 ? 1 << row : 0;
  // Marks the last row. With 40 racers, row 19 gives 20 * 2 = 40 and adds the bit to its own; with
  // 43, row 21 is last and its own bit is already this one. Row 0 is excluded so that a very small
  // field still opens as the front row.
  if (row > 0 && (row + 1) * 2 >= GameGetNumRacers()) flag |= 0x200000;
  // An empty second seat is sent as ids that name nothing, so ValidFlags leaves its bits clear.
  const s32 d2 = second ? Disn(second) : NSPEECH_NONE, s2 = second ? Diss(second) : NSPEECH_NONE;
  const s32 dd2 = second ? Disd(second) : NSPEECH_NONE;
  _NSpeechPlay(8, 9, flag, Disn(first), Diss(first), d2, s2, ValidFlags(Disn(first), Disd(first), Diss(first), d2, dd2, s2),
               MakeFlags(first), second ? MakeFlags(second) : 8, _NSpeechGetTrackBroadcastType());
}

void NSpeechPlayPreGreen() {
  NSndTracef("NSpeechPlayPreGreen");
  const s32 segment = GameGetAllStarRaceType();
  if (segment == 2 || segment == 3) return;
  const s32 players = GameGetNumPlayersLocal();
  // One local player is drawn at random to be addressed; the mask keeps the index within the four
  // slots. With no local player the car stays null and the gate is asked with no slot.
  Car_t* car = players > 0 ? gPlayerCars[_NSpeechRand(players) & 3] : nullptr;
  if (!_NSpeechCanPlay(34, Slot(car))) return;
  if (RSGetRaceType() == RS_RACETYPE_RACE) _NSpeechPlay(34, 1, 32);
  else _NSpeechPlay(45, 1, 32);
}

void NSpeechPlayLightningStart() {
  NSndTracef("NSpeechPlayLightningStart");
  if (!_NSpeechCanPlay(90, 0)) return;
  // Types 2 and 3 have a fixed situation. The others go on to have it worked out from the first
  // local car.
  switch (ScenarioDefGetSpeechTypeId()) {
    case 2: _NSpeechPlay(90, 2, 2, 32); return;
    case 3: _NSpeechPlay(90, 2, 4, 256); return;
    default: break;
  }
  Car_t* car = FirstLocalCar();
  s32 situation = 32;
  bool worn = false;
  // One tire at or below 0.9 condition is enough to count as worn.
  for (s32 t = 0; car && car->pTires && t < 4; ++t) worn = worn || car->pTires[t].fCondition <= 0.9f;
  // The order sets the priority: low fuel hides worn tires, and both hide the position. Positions
  // 0 to 4 map to 1, 2, 4, 8 and 16, and anything further back gives 32.
  if (Zone(car, DZ_FUEL) >= 0.9f) situation = 64;
  else if (worn) situation = 128;
  else {
    static const s32 kByPos[5] = {1, 2, 4, 8, 16};
    const s32 pos = Position(car);
    situation = pos >= 0 && pos < 5 ? kByPos[pos] : 32;
  }
  _NSpeechPlay(90, 2, 1, situation);
}

void NSpeechPlayPaceCar(s32 situation, s32 player) {
  NSndTracef("NSpeechPlayPaceCar", "%d %d", int(situation), int(player));
  s8 slot = s8(player);
  // Situation 1 belongs to no particular player, so the slot passed in is replaced by a random
  // local one, or by 0 if there are none.
  if (situation == 1) {
    const s32 n = GameGetNumPlayersLocal();
    slot = n > 0 ? s8(_NSpeechRand(n)) : 0;
  }
  if (_NSpeechCanPlay(35, slot)) _NSpeechPlay(35, 1, situation);
}

void NSpeechPlayFlagEvent() {
  NSndTracef("NSpeechPlayFlagEvent");
  // Event 45 is asked only when 34 refuses, so a yes from either lets the call go on. Which event
  // is really queued depends on the race type below, not on which gate answered.
  if (!_NSpeechCanPlay(34, 0) && !_NSpeechCanPlay(45, 0)) return;
  const s32 type = RSGetRaceType(), flag = Flag();
  s32 code = 0, detail = 0;
  if (flag == RS_FLAG_GREEN) code = 2, detail = 1;
  else if (flag == RS_FLAG_WHITE && type == RS_RACETYPE_QUALIFY) code = 16, detail = 2;
  else return;
  if (type == RS_RACETYPE_RACE || type == RS_RACETYPE_LIGHTNING) _NSpeechPlay(34, 1, code);
  else _NSpeechPlay(45, 2, code, detail);
}

// ---- laps, times and positions ----
void NSpeechPlayLapCounts(Car_t* car) {
  NSndTracef("NSpeechPlayLapCounts", "%d", int(Idx(car)));
  if (!Local(car)) return;
  const s32 lap = RMOGetLapNum(car->iCarIndex), pos = Position(car), type = RSGetRaceType();
  if (!_NSpeechCanPlay(26, Slot(car)) && !_NSpeechCanPlay(45, Slot(car))) return;
  if ((lap == 0 || lap == 1) && type != RS_RACETYPE_QUALIFY) return;
  s32 flags = 0, cls = 0;
  // Laps run and laps to go are independent sets of bits and can add up. Lap 100 of 119 is also 20
  // to go, giving 2 + 64 = 66.
  switch (lap) {
    case 50: flags = 1; break;
    case 100: flags = 2; break;
    case 200: flags = 4; break;
    case 300: flags = 8; break;
    case 400: flags = 16; break;
    default: break;
  }
  const s32 laps = GameGetNumLaps();
  if (lap > 0) {
    // The current lap counts as still to run: in a 200-lap race, lap 181 gives 20 and the last lap
    // gives 1.
    switch (laps - lap + 1) {
      case 20: flags += 64; break;
      case 10: flags += 128; break;
      case 5: flags += 256; break;
      case 2: flags += 512; break;
      case 1: flags += 1024; break;
      default: break;
    }
  }
  NSpeechPlayerStatus_t& st = _NSpeechPlayerStatus[car->cPlayerIndex];
  // Halfway is announced at the start of the second half, so lap 101 of 200, and an odd lap count
  // never matches here. It overwrites any milestone found above and sets the latch that
  // NSpeechPlayHalfway checks.
  if (!st.halfwaySaid && laps % 2 == 0 && lap == laps / 2 + 1 && type != RS_RACETYPE_QUALIFY) {
    flags = 32;
    st.halfwaySaid = 1;
    cls = HalfwayClass(pos);
    // A lightning race keeps just the leader and 2nd-to-5th classes.
    if (type == RS_RACETYPE_LIGHTNING && (cls == 4 || cls == 8)) cls = 0;
  }
  if (type == RS_RACETYPE_QUALIFY) {
    flags = 2048;
    // Qualifying replaces whatever was collected. The last lap from provisional first place goes
    // on to event 26; any other lap queues event 45 with the lap number and returns, skipping the
    // flag test and the flush.
    if (lap == laps && CarGetQualifyingPosition(car) == 0) {
      cls = 1;
    } else {
      _NSpeechPlay(45, 2, 0, lap);
      return;
    }
  }
  if (flags == 0 || NoLineFlag()) return;
  _NSpeechPlay(26, 2, flags, cls);
  _NSpeechFlush();
}

void NSpeechPlayHalfway(Car_t* car) {
  NSndTracef("NSpeechPlayHalfway", "%d", int(Idx(car)));
  if (!Local(car)) return;
  NSpeechPlayerStatus_t& st = _NSpeechPlayerStatus[car->cPlayerIndex];
  if (!_NSpeechCanPlay(26, Slot(car)) || st.halfwaySaid) return;
  // Set before the flag test, so if a yellow is out at this moment the halfway line is given up
  // for the rest of the race rather than said late.
  st.halfwaySaid = 1;
  if (NoLineFlag()) return;
  _NSpeechPlay(26, 2, 32, HalfwayClass(Position(car)));
}

void NSpeechPlayLapTimeCommentary(Car_t* car) {
  NSndTracef("NSpeechPlayLapTimeCommentary", "%d", int(Idx(car)));
  if (!Local(car) || !_NSpeechCanPlay(23, Slot(car))) return;
  // The lap number is the lap being run, so one is taken off to get the laps completed.
  const s32 i = car->iCarIndex, completed = RMOGetLapNum(i) - 1, laps = GameGetNumLaps(), type = RSGetRaceType();
  const f32 engine = Zone(car, DZ_ENGINE);
  // Little is said of the pace while in the pits, in the opening laps, after the checkered flag or
  // with light engine damage above 0 and below 0.2.
  if (InPits(car) || completed <= 1 || Flag() == RS_FLAG_CHECKERED || (engine > 0.0f && engine < 0.2f) ||
      PitState(car))
    return;
  if (type != RS_RACETYPE_PRACTICE && type != RS_RACETYPE_HAPPYHOUR && completed >= laps) return;
  const f32 p = RMOGetPrevLapTime(i), a = RMOGetAvgLapTime(i), f = RMOGetFastestLapTime(i), t = TrackGetPoleTime();
  // Positions 1 to 9 only: the leader is left out and has his own line below.
  const bool top = type == RS_RACETYPE_RACE && Position(car) >= 1 && Position(car) <= 9;
  s32 code = 0;
  // Tested best first. Matching or beating the fastest lap counts once a quarter of the race is
  // done; before that it falls through to the average test. With a 30 second pole time, a lap
  // better than average must be under 33 to be praised, and a slower one under 45 to be remarked
  // on, and then only more than two laps after the last pit entry.
  if (p <= f && completed > laps / 4) code = 4;
  else if (p < a && p < 1.1f * t) code = top ? 2 : 1;
  else if (p > a && p < 1.5f * t && !InPits(car) && AILap(car) > PitEntryLap(car) + 2.0f) code = top ? 16 : 8;
  // A slow lap by the leader swaps event 23 for event 24. The leader is never in the top group, so
  // his slow lap always arrives as 8.
  if (Position(car) == 0 && type == RS_RACETYPE_RACE && code == 8) _NSpeechPlay(24, 0);
  else if (code) _NSpeechPlay(23, 1, code);
  _NSpeechFlush();
}

void NSpeechPlayLapTime(Car_t* car, s32 seconds, s32 hundredths) {
  NSndTracef("NSpeechPlayLapTime", "%d %d %d", int(Idx(car)), int(seconds), int(hundredths));
  if (!car || !_NSpeechCanPlay(71, Slot(car)) || InPits(car)) return;
  // With the lap-time voice on, the time is read and the commentary follows. With it off, about a
  // quarter of calls read the time and stop, and the rest give the commentary alone.
  if (_NSpeechVoiceFlags & NSPEECH_VOICE_LAPTIME) {
    _NSpeechPlay(71, 2, seconds, hundredths);
    _NSpeechFlush();
  } else if (_NSpeechRandF() < 0.25f) {
    _NSpeechPlay(71, 2, seconds, hundredths);
    _NSpeechFlush();
    return;
  }
  NSpeechPlayLapTimeCommentary(car);
}

void NSpeechPlayInterval(Car_t* car) {
  NSndTracef("NSpeechPlayInterval", "%d", int(Idx(car)));
  if (!car || !_NSpeechCanPlay(65, Slot(car))) return;
  if (Flag() == RS_FLAG_CHECKERED || PitState(car) || car == CarLeader || !CarLeader || Mph(CarLeader) < 60.0f) return;
  f32 gap = 0.0f;
  // Written as a negated comparison so that a gap that is not a number is refused too.
  if (RMOGetInterval(CarLeader, car, &gap) != 1 || !(gap < 11.0f)) return;
  static const f32 kBounds[15] = {0.75f, 1.25f, 1.75f, 2.25f, 2.75f, 3.25f, 3.75f, 4.25f,
                                  4.75f, 5.5f,  6.5f,  7.5f,  8.5f,  9.5f,  11.0f};
  // The first bound above the gap picks the bit. A gap of 2.0 seconds passes 0.75, 1.25 and 1.75
  // and stops at 2.25, sending 1 << 3 = 8.
  for (s32 k = 0; k < 15; ++k) {
    if (gap < kBounds[k]) {
      _NSpeechPlay(65, 1, 1 << k);
      break;
    }
  }
  _NSpeechFlush();
}

void NSpeechPlayBonus(Car_t* car) {
  NSndTracef("NSpeechPlayBonus", "%d", int(Idx(car)));
  if (!car || !_NSpeechCanPlay(11, Slot(car))) return;
  if (GameGetAllStarRaceType() != -1 || RaceIsCharityEvent(GameGetRaceId())) return;
  const s32 lap = RMOGetLapNum(car->iCarIndex), laps = GameGetNumLaps();
  if (lap < 2) return;
  s32 code = 0;
  // Said for the first lap this car has led, and only in modes with several races.
  if (RMOLapsLeadGetLeaderIndex() == car->iCarIndex && RSGameModeHasMultipleRaces() &&
      RMOLapsLeadGetCount(u8(car->iCarIndex)) == 1)
    code = 1;
  // RMOStatus stays null until someone has clinched the most laps led, so this search runs from
  // half distance until it succeeds once.
  if (!RMOStatus && lap > laps / 2) {
    const u8 top = RMOLapsLeadGetTotalLeaderIndex(), second = RMOLapsLeadGetTotalRunnerUpIndex();
    // The lead is out of reach when it exceeds the laps left. On lap 150 of 200, 50 remain, so 90
    // laps led against 39 is enough because 90 > 89. The latch is set whichever car it is; the
    // line needs it to be this one, and it replaces code 1.
    if (s32(RMOLapsLeadGetCount(top)) > s32(RMOLapsLeadGetCount(second)) + laps - lap) {
      RMOStatus = CarGetByIndex(top);
      if (top == car->iCarIndex) code = 2;
    }
  }
  if (code) _NSpeechPlay(11, 1, code);
  _NSpeechFlush();
}

void NSpeechPlayPassing(Car_t* car, Car_t* other) {
  NSndTracef("NSpeechPlayPassing", "%d %d", int(Idx(car)), int(Idx(other)));
}

// Queues nothing: it just records the change for _NSpeechActuallyPlayChangedRacePos. Changes made
// while slow, wrecked, out of fuel, broken down or pointing well off the track direction are
// ignored, as are those where the car behind is pitting.
void NSpeechPlayChangedRacePos(Car_t* car, s32 newPlace, s32 oldPlace) {
  NSndTracef("NSpeechPlayChangedRacePos", "%d %d %d", int(Idx(car)), int(newPlace), int(oldPlace));
  if (!Local(car) || PitState(RMOTrafficGetCarBehind(car->iCarIndex))) return;
  if (Mph(car) < 60.0f || CarIsWrecked(car) || Zone(car, DZ_FUEL) == 1.0f || AIBDIsActive(car)) return;
  if (!(AICarHeadingDotTrack(car->iCarIndex) > 0.75f)) return;
  NSpeechPlayerStatus_t& st = _NSpeechPlayerStatus[car->cPlayerIndex];
  st.position = newPlace;
  // netChange counts calls, not places: going from 10th to 7th in one call adds 1. The gained and
  // lost marks hold the latest direction only.
  if (newPlace < oldPlace) st.gained = 1, st.lost = 0, st.netChange = s8(st.netChange + 1);
  else if (newPlace > oldPlace) st.gained = 0, st.lost = 1, st.netChange = s8(st.netChange - 1);
  else st.gained = st.lost = 0;
}

void _NSpeechActuallyPlayChangedRacePos(s32 slot) {
  if (slot < 0 || slot > 3) return;
  Car_t* car = gPlayerCars[slot];
  NSpeechPlayerStatus_t& st = _NSpeechPlayerStatus[slot];
  if (!car || PitState(car)) return;
  const bool gained = st.gained != 0;
  Car_t* other = gained ? RMOTrafficGetCarBehind(car->iCarIndex) : RMOTrafficGetCarAhead(car->iCarIndex);
  // Returns before the marks are cleared, so while the other car is still alongside the change
  // stays pending and can be tried again on a later call.
  if (other && AIManeuverIsCarFlanked(car, other)) return;
  // Copied before the reset because the choice of line below needs it.
  const s32 net = st.netChange;
  st.netChange = 0;
  // Cleared before the gate is asked, so a refused change is dropped instead of being announced
  // late.
  st.gained = st.lost = 0;
  if (!_NSpeechCanPlay(2, s8(slot)) || !_NSpeechCanPlay(30, s8(slot))) return;
  // The position is read again, since it may have moved on since the change was recorded.
  st.position = Position(car);
  // The car now ahead; the leader has none.
  Car_t* ahead = st.position > 0 ? RMOGetCarByPosition(st.position - 1) : nullptr;
  if (gained) {
    const s32 cls = GainedClass(st.position);
    // A notable place names itself. Otherwise more than one net gain gives the general event 24,
    // and a single gain sends class 64 with the car ahead.
    if (cls != 64) _NSpeechPlay(2, 3, cls, Disn(ahead), Mand(ahead));
    else if (net > 1) _NSpeechPlay(24, 0);
    else _NSpeechPlay(2, 3, 64, Disn(ahead), Mand(ahead));
  } else if (AILap(car) > PitEntryLap(car) + 1.0f) {
    // A loss is reported only when more than a lap has passed since the last pit entry, so places
    // given up by stopping are not commented on.
    _NSpeechPlay(30, 5, LostClass(st.position), 1, Disn(ahead), Diss(ahead), Mand(ahead));
  }
}

// ---- the spotter's traffic ----
u32 NSpeechPlayNeighbor(Car_t* neighbour, Car_t* player, u32 a, u32 b) {
  NSndTracef("NSpeechPlayNeighbor", "%d %#x %#x", int(Idx(neighbour)), unsigned(a), unsigned(b));
  if (!neighbour || !player) return 0;
  const s32 lap = RMOGetLapNum(neighbour->iCarIndex);
  if (lap < 1 || (lap == 1 && RMOGetPrevLapTime(neighbour->iCarIndex) < 5.0f)) return 0;
  if (Mph(player) < 20.0f) return 0;
  // Cars closing or parting at over 30 mph are skipped. The difference is cut to whole feet per
  // second first: 43.9 counts as 43, about 29.3 mph, and passes, while 45 is about 30.7 and does
  // not.
  if (WholeFps(Speed(player) - Speed(neighbour)) * kMph > 30.0f) return 0;
  if (PitState(neighbour) || CarIsWreckedOrOutOfGas(neighbour) || AIBDIsActive(neighbour) || WrongWay(player)) return 0;
  // Asked last because a yes uses up the event's time, which a neighbour rejected above must not
  // do. The result 1 tells the caller that a line was queued.
  if (!_NSpeechCanPlay(37, Slot(player))) return 0;
  _NSpeechPlay(37, 4, s32(a), s32(b), Disn(neighbour), Mand(neighbour));
  return 1;
}

void NSpeechPlayRaceWarnings(Car_t* car) {
  NSndTracef("NSpeechPlayRaceWarnings", "%d", int(Idx(car)));
  if (!car) return;
  // The AI paces its calls by this lap, whether or not a line follows; it
  // feeds only speech, never the race.
  if (Local(car)) AI_Globals.fLastWarningLap[car->cPlayerIndex] = AILap(car);
  s32 kind = 16, count = 0;
  bool found = false;
  Car_t* at = car;
  Car_t* stopAt = nullptr;
  const s32 n = GameGetNumCars();
  const f32 target = car->ai.fTargetSpeed;
  // Walks forward car by car from the player. It ends when the chain runs out, comes back to the
  // player or leaves the 0.125 distance window; the count of cars bounds it in any case.
  for (s32 k = 0; k < n; ++k) {
    Car_t* o = RMOTrafficGetCarAhead(at->iCarIndex);
    if (!o || o == car) break;
    at = o;
    const f32 d = RMOTrafficGetRelativeDist(u8(car->iCarIndex), u8(o->iCarIndex));
    if (!(d >= 0.0f && d <= 0.125f)) break;
    // at has already moved on to this car, so skipping it still lets the walk carry on past it.
    if (AICarIsOutOfRace(o->iCarIndex) || PitState(o) || o == CarPace || (o->pInfo && o->pInfo->iCarType == CAR_TYPE_PACE) ||
        Local(o))
      continue;
    if (!(Speed(car) > 0.0f)) continue;
    const s32 line = o->ai.iLineType;
    const f32 s = Speed(o);
    // A stopped car takes over from any other kind found so far. Further stopped cars add to the
    // count, so two in a row end as kind 16, count 2.
    if (s <= 0.0f) {
      if (found && kind == 16) ++count;
      else kind = 16, count = 1;
    } else if (s < 0.1f * target) {
      // A car under a tenth of the player's target speed starts kind 4, adds to it, or replaces
      // kind 8. It does not displace a stopped car.
      if (!found) kind = 4, count = 1;
      else if (kind == 4) ++count;
      else if (kind == 8) kind = 4, count = 1;
    } else if (line == 2 && found && kind != 2) {
      // Needs an earlier find, so the first car noticed can never start this kind.
      kind = 8, count = 1;
    } else if (line >= 3 && line <= 5 && !found) {
      kind = 2, count = 1;
    } else if (line >= 6 && line <= 8 && AILap(car) > PitEntryLap(car) + 1.0f) {
      // Cars on these line types count only when the player is more than a lap past his own last
      // pit entry.
      if (kind == 1 && found) ++count;
      else kind = 1, count = 1;
    } else {
      continue;
    }
    found = true;
    // The last car that matched supplies the number spoken, so it may be further ahead than the
    // one that set the kind.
    stopAt = o;
  }
  if (!found) return;
  if (!_NSpeechCanPlay(39, Slot(car))) return;
  _NSpeechPlay(39, 4, Disn(stopAt), kind, count == 1 ? 1 : 2, Mand(car));
}

void NSpeechPlayGainer(Car_t* gainer, Car_t* player, u32 a, u32 b) {
  NSndTracef("NSpeechPlayGainer", "%u %#x", unsigned(a), unsigned(b));
  if (!gainer || !player) return;
  // A car whose speed differs by more than 20 mph is not reported as gaining.
  if (WholeFps(Speed(gainer) - Speed(player)) * kMph > 20.0f) return;
  if (_NSpeechCanPlay(40, Slot(player))) _NSpeechPlay(40, 4, Disn(gainer), s32(a), s32(b), Mand(gainer));
}

void NSpeechPlayLeaderPitting() {
  NSndTracef("NSpeechPlayLeaderPitting");
  if (!_NSpeechCanPlay(66, 0) || PitState(FirstLocalCar())) return;
  _NSpeechPlay(66, 3, 1, -1, -1);
}

void NSpeechPlayCautionReordering(Car_t* car) {
  NSndTracef("NSpeechPlayCautionReordering", "%d", int(Idx(car)));
  if (!car || !_NSpeechCanPlay(98, Slot(car))) return;
  const s32 racers = GameGetNumRacers();
  // The lines below depend on counts of a full field, so smaller ones get none.
  if (racers < 43) return;
  const s32 pitted = QCGetNumPittingCars(), left = racers - pitted;
  // Rounds the number of cars that did not pit up to the group that has a line. With 43 racers and
  // 25 pitting, 18 are left, which falls in the 20 group.
  const s32 group = left >= 1 && left <= 5 ? 5 : left >= 6 && left <= 20 ? 20 : left >= 21 && left <= 41 ? 41 : 0;
  s32 code = 0;
  // The first match wins: a penalty for pit order comes before being a lap down, and that before
  // the gains from pitting. A car that stayed out gets a line only if at most five did so.
  if (RMOGetCarCautionIllegalPitOrder(car->iCarIndex)) code = 1;
  else if (CarLeader && RMOGetLapNum(car->iCarIndex) < RMOGetLapNum(CarLeader->iCarIndex)) code = 2;
  else if (QCGetCarPittedLastCaution(car->iCarIndex)) code = pitted == 1 ? 32 : group == 5 ? 4 : group == 20 ? 8 : group == 41 ? 16 : 0;
  else if (group == 5) code = 64;
  if (code) _NSpeechPlay(98, 1, code);
}

void NSpeechPlayCarReturning(Car_t* car) {
  NSndTracef("NSpeechPlayCarReturning", "%d", int(Idx(car)));
  if (_NSpeechCanPlay(100, 0)) _NSpeechPlay(100, 2, Disn(car), Mand(car));
}

// ---- car condition and incidents ----
void NSpeechPlayTireStatus(Car_t* car, u32 a, u32 b) {
  NSndTracef("NSpeechPlayTireStatus", "%d %d %d", int(Idx(car)), int(a), int(b));
  if (!Local(car) || GameGetPitMode() == 0 || InPits(car)) return;
  const f32 z13 = Zone(car, 13), z14 = Zone(car, 14);
  if (b == 128 && z13 == 0.2f && z14 == 0.2f) return;
  // On the last two laps these two codes are not worth saying.
  if ((b == 8 || b == 256) && RMOGetLapNum(car->iCarIndex) >= GameGetNumLaps() - 1) return;
  // Changes the shared gate row, so it must come before the gate is asked. More wear means a
  // longer wait: readings of 0.1 and 0.15 give 10 + 200 * 0.25 = 60 seconds. The value stays in
  // force for NSpeechPlayBlownTire, which uses the same event.
  _speechValid[53].interval = b == 128 ? 10.0f + 200.0f * (z13 + z14) : 10.0f;
  if (b == 128) {
    // This code is dropped if either of the last two tires is on a surface outside the list.
    // Missing tire data reads as 0, which is in it.
    for (s32 t = 2; t < 4; ++t) {
      const u32 s = car->pTires ? car->pTires[t].uSurface : 0;
      if (!(s == 0 || s == 3 || s == 4 || s == 6 || s == 7)) return;
    }
  }
  if (_NSpeechCanPlay(53, Slot(car))) _NSpeechPlay(53, 3, 2, s32(a), s32(b));
}

void NSpeechPlayBlownTire(s32 zone, s32 player) {
  NSndTracef("NSpeechPlayBlownTire", "%d %d", int(zone), int(player));
  if (!_NSpeechCanPlay(53, s8(player))) return;
  // Zones 11 to 14 become bits 1, 2, 4 and 8; any other zone sends 0.
  const s32 code = zone >= 11 && zone <= 14 ? 1 << (zone - 11) : 0;
  _NSpeechPlay(53, 3, 2, code, 4);
}

void NSpeechPlayDamageStatus(Car_t* car, u32 a, u32 b) {
  NSndTracef("NSpeechPlayDamageStatus", "%d %d %d", int(Idx(car)), int(a), int(b));
  if (car && _NSpeechCanPlay(27, Slot(car))) _NSpeechPlay(27, 3, 1, s32(a), s32(b));
}

void NSpeechPlayFuelStatus(Car_t* car, u32 a) {
  NSndTracef("NSpeechPlayFuelStatus", "%d %d", int(Idx(car)), int(a));
  if (!car || InPits(car) || RMOGetLapNum(car->iCarIndex) == GameGetNumLaps() || Flag() == RS_FLAG_CHECKERED) return;
  if (_NSpeechCanPlay(27, Slot(car))) _NSpeechPlay(27, 3, 4, 64, s32(a));
}

void NSpeechPlayOutOfRace(Car_t* car, s32 kind, s32 cause) {
  NSndTracef("NSpeechPlayOutOfRace", "%d %d %d", int(Idx(car)), int(kind), int(cause));
  if (!car || !_NSpeechCanPlay(13, Slot(car))) return;
  if (kind >= 0 && kind <= 4) _NSpeechPlay(13, 1, 1 << kind);
}

void NSpeechPlayCrashOccurred(Car_t* car, s32 cause) {
  NSndTracef("NSpeechPlayCrashOccurred", "%d %d", int(Idx(car)), int(cause));
  if (cause != 2 && cause != 3) return;
  if (_NSpeechCanPlay(119, 0)) _NSpeechPlay(119, 0);
}

void NSpeechPlayBreakdown(s32 disn, f32 severity) {
  NSndTracef("NSpeechPlayBreakdown", "%d", int(disn));
  if (!_NSpeechCanPlay(64, 0)) return;
  // An exact comparison, so callers must pass this very constant to get kind 3; 0.91 or 0.89 gives
  // 0.
  const s32 kind = severity == 0.9f ? 3 : 0;
  // Two events are queued in order, but the gate for 64 decides for both.
  _NSpeechPlay(70, 3, disn < 0 ? NSPEECH_NONE : disn, kind, -1);
  _NSpeechPlay(64, 1, kind);
}

void NSpeechPlayWallContact(Car_t* car) {
  NSndTracef("NSpeechPlayWallContact", "%d", int(Idx(car)));
  if (!Local(car) || !_NSpeechCanPlay(31, Slot(car))) return;
  // Stays silent when the AI or a pit sequence is driving the car.
  if (State(car) == AI_STATE_PLAYERCONTROL) _NSpeechPlay(31, 1, 2);
}

void NSpeechPlayCarContact(Car_t* a, Car_t* b, s32 kind) {
  NSndTracef("NSpeechPlayCarContact", "%d %d %d", int(Idx(a)), int(Idx(b)), int(kind));
  if (!a || !b) return;
  // If both cars are driven by humans, the first one listens. Contact between two AI cars ends
  // here.
  Car_t* listener = Human(a) ? a : Human(b) ? b : nullptr;
  if (!listener) return;
  Car_t* other = listener == a ? b : a;
  // Drops about one in five of these calls when the listener is the first car.
  if (listener == a && kind == 1 && _NSpeechRandF() > 0.8f) return;
  // Touching a wreck or the pace car is spoken of as hitting a wall, so no car is named.
  if (CarIsWreckedOrOutOfGas(other) || other == CarPace || (other->pInfo && other->pInfo->iCarType == CAR_TYPE_PACE)) {
    NSpeechPlayWallContact(listener);
    return;
  }
  if (!_NSpeechCanPlay(0, Slot(listener))) return;
  // The other car's ids fill the first half of the validity bits and the listener's the second
  // half.
  _NSpeechPlay(0, 5, kind, Disn(other),
               ValidFlags(Disn(other), Disd(other), Diss(other), Disn(listener), Disd(listener), Diss(listener)),
               listener == a ? 6 : 5, Mand(b));
}

void NSpeechPlayWrongWay(Car_t* car) {
  NSndTracef("NSpeechPlayWrongWay", "%d", int(Idx(car)));
  if (!Local(car) || Finished(car) || !_NSpeechCanPlay(31, Slot(car))) return;
  if (State(car) == AI_STATE_PLAYERCONTROL) _NSpeechPlay(31, 1, 1);
}

void NSpeechPlayCamper(Car_t* car) {
  NSndTracef("NSpeechPlayCamper", "%d", int(Idx(car)));
  if (!Local(car) || State(car) != AI_STATE_PLAYERCONTROL || Finished(car)) return;
  if (_NSpeechCanPlay(31, Slot(car))) _NSpeechPlay(31, 1, 4);
}

void NSpeechPlayBlackFlagWarning(s32 offence, s32 first) {
  NSndTracef("NSpeechPlayBlackFlagWarning", "%d %d", int(offence), int(first));
  if (!_NSpeechCanPlay(99, FirstLocalSlot())) return;
  s32 code = 0;
  // The offence numbers do not run in the order of the codes. An offence without a line leaves
  // here, after the gate has already been asked.
  switch (offence) {
    case 1: code = 1; break;
    case 6: code = 4; break;
    case 7: code = 8; break;
    case 8: code = 2; break;
    default: return;
  }
  _NSpeechPlay(99, 2, code, first ? 1 : 2);
}

void NSpeechPlayTooFastInPits(Car_t* car) {
  NSndTracef("NSpeechPlayTooFastInPits", "%d", int(Idx(car)));
  if (car && _NSpeechCanPlay(69, Slot(car))) _NSpeechPlay(69, 0);
}

// ---- pit stops ----
void NSpeechPlayPitLocation(Car_t* car) {
  NSndTracef("NSpeechPlayPitLocation", "%d", int(Idx(car)));
  if (!car || !_NSpeechCanPlay(15, Slot(car))) return;
  // The back row of stalls begins past the track's first-row stall count.
  _NSpeechPlay(15, 1, car->iPitRow > 0 ? 2 : 1);
}

void NSpeechPlayPitsOpen(Car_t* car) {
  NSndTracef("NSpeechPlayPitsOpen", "%d", int(Idx(car)));
  if (!car || !_NSpeechCanPlay(28, Slot(car)) || PitState(car)) return;
  f32 tire = 0.0f;
  // The worst of the four tires decides.
  for (s32 z = 11; z <= 14; ++z) tire = Zone(car, z) > tire ? Zone(car, z) : tire;
  const f32 fuel = Zone(car, DZ_FUEL);
  // Soon after a stop the bar is higher. Fuel used of 0.6 calls for a stop when over a lap has
  // passed since the last one, but not within that lap, where it must exceed 0.75.
  const bool due = AILap(car) > PitEntryLap(car) + 1.0f ? fuel > 0.5f || tire > 0.1f : fuel > 0.75f || tire > 0.2f;
  if (due) _NSpeechPlay(28, 4, 8, 256, Disn(car), Mand(car));
}

void NSpeechPlayPitService(Car_t* car, const PitManagerOptions_t* o) {
  NSndTracef("NSpeechPlayPitService", "%d", int(Idx(car)));
  if (!car || !o) return;
  // Stored before the gate is asked, because NSpeechPlayExitPitStall compares against it even if
  // no line is spoken here.
  if (car->iCarIndex >= 0 && car->iCarIndex < CAR_MAX) _NSpeechPitRefPos[car->iCarIndex] = s16(Position(car));
  if (Slot(car) == -1 || !_NSpeechCanPlay(28, Slot(car))) return;
  // Collects the kinds of work ordered and speaks about one picked at random. With tires and fuel
  // ordered, each has an even chance.
  s32 cand[4], k = 0;
  if (o->uLeftTires || o->uRightTires) cand[k++] = 0;
  if (o->fFuel > 0.0f) cand[k++] = 1;
  if (o->fWedge != 0.0f) cand[k++] = 2;
  if (o->uRepair & 0xFF) cand[k++] = 3;
  if (!k) return;
  switch (cand[_NSpeechRand(k)]) {
    case 0: {
      // Both sides give 32, left only 64 and right only 128. The 4 covers tire requests with
      // values other than 1.
      const s32 d = o->uLeftTires == 1 && o->uRightTires == 1 ? 32 : o->uLeftTires == 1 ? 64 : o->uRightTires == 1 ? 128 : 4;
      _NSpeechPlay(28, 4, 16, d, Disn(car), Mand(car));
      break;
    }
    case 1: _NSpeechPlay(28, 4, 4, 1, Disn(car), Mand(car)); break;
    case 2: {
      // The ordered wedge is compared with the car's current setup to tell its direction; an
      // unchanged value says nothing.
      const f32 now = car->pInfo ? car->pInfo->setup.fWedgeTurns : 0.0f;
      if (o->fWedge > now) _NSpeechPlay(28, 4, 32, 1, Disn(car), Mand(car));
      else if (o->fWedge < now) _NSpeechPlay(28, 4, 32, 2, Disn(car), Mand(car));
      break;
    }
    default: _NSpeechPlay(28, 4, 2, 4, Disn(car), Mand(car)); break;
  }
}

void NSpeechPlayExitPitStall(Car_t* car, u32 grade) {
  NSndTracef("NSpeechPlayExitPitStall", "%d %u", int(Idx(car)), unsigned(grade));
  if (!Local(car) || !_NSpeechCanPlay(29, Slot(car))) return;
  // A fumble by the crew counts as a poor stop whatever grade the caller gives.
  s32 code = grade == 2 || PitManagerPlayerHasFumble(car->cPlayerIndex) ? 2 : 1;
  const s32 ref = car->iCarIndex < CAR_MAX ? _NSpeechPitRefPos[car->iCarIndex] : kNoPosition;
  if (ref != kNoPosition) {
    // A lower number is a better place. In at 8 and out at 5 after a good stop gives 1 | 4 = 5; an
    // unchanged place adds no bit.
    if (Position(car) < ref) code |= 4;
    else if (Position(car) > ref) code |= 8;
  }
  _NSpeechPlay(29, 1, code);
}

void NSpeechPlayExitPitRow(Car_t* car) {
  NSndTracef("NSpeechPlayExitPitRow", "%d", int(Idx(car)));
  if (!car || !_NSpeechCanPlay(36, Slot(car)) || Flag() == RS_FLAG_YELLOW) return;
  s32 traffic = 1;
  const f32 mine = RMOGetLapPctComplete(car->iCarIndex);
  for (s32 p = 0, n = GameGetNumRacers(); p < n && traffic == 1; ++p) {
    Car_t* o = RMOGetCarByPosition(p);
    if (!o || o == car || PitState(o)) continue;
    // Gives how far the other car is behind, as a fraction of a lap; adding 1 and dropping the
    // whole part wraps it over the line. At 0.02 with another car at 0.95 the result is 0.07, so
    // there is traffic. A car just ahead comes out near 1 and does not count.
    f32 d = mine - RMOGetLapPctComplete(o->iCarIndex) + 1.0f;
    d -= f32(s32(d));
    if (d < 0.15f) traffic = 2;
  }
  _NSpeechPlay(36, 2, 16, traffic);
}

void NSpeechPlayAIExitPitRow(Car_t* car) {
  NSndTracef("NSpeechPlayAIExitPitRow", "%d", int(Idx(car)));
  // Uses the race-warning event with its kind 1, the one for cars on line types 6 to 8, and a
  // count of 0.
  if (car && _NSpeechCanPlay(39, Slot(car))) _NSpeechPlay(39, 4, Disn(car), 1, 0, Mand(car));
}

void NSpeechPlayPitFumble(s32 a, s32 b) {
  NSndTracef("NSpeechPlayPitFumble", "%d %d", int(a), int(b));
  if (_NSpeechCanPlay(67, 0)) _NSpeechPlay(67, 2, a, b);
}

// ---- finish ----
void NSpeechPlayRaceFinish(Car_t* car) {
  NSndTracef("NSpeechPlayRaceFinish", "%d", int(Idx(car)));
  if (!car || !_NSpeechCanPlay(20, Slot(car))) return;
  const s32 segment = GameGetAllStarRaceType();
  if (segment >= 1 && segment <= 3) return;
  const s32 pos = Position(car);
  s32 result = 1024;
  // A mode with a single race gets this result for every place, win or not.
  if (RSGameModeHasSingleRace()) {
    result = 4096;
  } else if (pos != 0) {
    result = 2048;
  } else {
    s32 wins = 0, year = 0, series = 0;
    Select(kSqlGameYear, &year, &series);
    if (!Select(kSqlWins, &wins, car->pInfo ? car->pInfo->iDriverId : -1, year, series)) wins = 0;
    // The stored wins are taken as not yet including this one, so the first win has wins = 0 and
    // sends bit 1, and the third sends 4. Wins 11, 12 and past 13 have no number of their own and
    // send 1024.
    const s32 w = wins + 1;
    result = w >= 1 && w <= 10 ? 1 << wins : w == 13 ? 8192 : 1024;
  }
  _NSpeechPlay(20, 4, FinishClass(pos), Disn(car), result,
               ValidFlags(Disn(car), Disd(car), Diss(car), NSPEECH_NONE, NSPEECH_NONE, NSPEECH_NONE));
}

void NSpeechPlayQualifyFinish(Car_t* car) {
  NSndTracef("NSpeechPlayQualifyFinish", "%d", int(Idx(car)));
  if (car && _NSpeechCanPlay(32, Slot(car))) _NSpeechPlay(32, 1, QualifyClass(CarGetQualifyingPosition(car)));
}

// ---- lightning challenge, rivals, career and the highlight show ----
void NSpeechPlayLightningDisqualify(s32 task) {
  NSndTracef("NSpeechPlayLightningDisqualify", "%d", int(task));
  if (!_NSpeechCanPlay(92, FirstLocalSlot())) return;
  // Tasks outside these four have no line.
  const s32 code = task == 2 ? 8 : task == 5 ? 1 : task == 10 ? 4 : task == 11 ? 2 : 0;
  if (code) _NSpeechPlay(92, 1, code);
}

void NSpeechPlayLightningEvent(s32 a, s32 b, s32 c) {
  NSndTracef("NSpeechPlayLightningEvent", "%d %d %d", int(a), int(b), int(c));
  if (_NSpeechCanPlay(93, FirstLocalSlot())) _NSpeechPlay(93, 3, a, b, c);
}

void NSpeechPlayLightningFinish(Car_t* car) {
  NSndTracef("NSpeechPlayLightningFinish", "%d", int(Idx(car)));
  if (!_NSpeechCanPlay(86, Slot(car))) return;
  ScenarioMonitorTasks();
  s32 outcome = 4;
  f32 gap = 0.0f;
  // 1 is a win. 2 is a near miss, less than a second behind the leader in a scenario that did not
  // end at once. Everything else is 4.
  if (ScenarioDidPlayerWin()) outcome = 1;
  else if (!ScenarioEndImmediately() && car && CarLeader && RMOGetInterval(CarLeader, car, &gap) == 1 && gap < 1.0f)
    outcome = 2;
  _NSpeechPlay(91, 1, outcome);
}

void NSpeechPlayRespectChange(u8 oldRating, u8 newRating) {
  NSndTracef("NSpeechPlayRespectChange", "%d %d", int(oldRating), int(newRating));
  if (!_NSpeechCanPlay(96, FirstLocalSlot()) || InPits(FirstLocalCar())) return;
  const s32 level = AIRPGetLevelFromRating(newRating);
  // Only a change of level is worth a line, not each change of rating.
  if (AIRPGetLevelFromRating(oldRating) == level || level < 0 || level > 6) return;
  // Levels are sent as a group and a bit within it. Levels 0 to 3 are group 1 and 4 to 6 group 2,
  // so level 5 sends 2 and 1 << 1 = 2.
  _NSpeechPlay(96, 2, level < 4 ? 1 : 2, 1 << (level & 3));
}

void NSpeechPlayRivalAction(Car_t* rival, u32 a, u32 b) {
  NSndTracef("NSpeechPlayRivalAction", "%d %d %d", int(Idx(rival)), int(a), int(b));
  if (!_NSpeechCanPlay(97, FirstLocalSlot()) || InPits(FirstLocalCar()) || a == 0 || b == 0) return;
  _NSpeechPlay(97, 4, s32(a), s32(b), Disn(rival), Mand(rival));
}

void NSpeechPlayPhoneMessage(s32 message) {
  NSndTracef("NSpeechPlayPhoneMessage", "%d", int(message));
  // No gate is asked here; a message is simply skipped while other speech is playing. If the
  // speech library is active, the message is started at once.
  if (NSpeechIsPlaying()) return;
  _NSpeechPlay(120, 1, message);
  if (SpchIsActive()) SPCH_Play(0);
}

void NSpeechPlayDravinCommentary() {
  NSndTracef("NSpeechPlayDravinCommentary");
  const s32 year = SeasonDateC::GetCurYear(), series = GameGetActiveSeries();
  // Ranks and points start at 0: a missing row says nothing.
  s32 rank = 0, prev = 0, points = 0;
  Select(kSqlDriverRank, &rank, &prev, &points, PlayerGetDriverId(PlayerIdE(0)), year, series);
  s32 leaderPrev = 0, leaderPoints = 0, secondPrev = 0, secondPoints = 0;
  Select(kSqlRankRow, &leaderPrev, &leaderPoints, 1, year, series);
  Select(kSqlRankRow, &secondPrev, &secondPoints, 2, year, series);
  s32 code = 0;
  // A driver who was 6th and is now 1st collects both bits, 16 for entering the top four and 64
  // for taking the lead.
  if (rank <= 4 && prev > 4) code |= 16;
  if (rank == 1 && prev != 1) code |= 64;
  s32 moved = 0;
  // Counts how many of the top ten hold a different rank than before. More than four is a
  // shake-up, none at all is a standstill, and one to four adds no bit.
  for (s32 r = 1; r < 11; ++r) {
    s32 p = 0, pts = 0;
    if (Select(kSqlRankRow, &p, &pts, r, year, series) && p != r) ++moved;
  }
  if (moved > 4) code |= 8;
  else if (moved == 0) code |= 4;
  if (leaderPrev != 1) code |= 2;
  if (leaderPoints - secondPoints > 200) code |= 1;
  if (rank != 1 && leaderPoints - points <= 49) code |= 32;
  if (SeasonScheduleC::GetPctComplete(series) == 100) code |= 128;
  // The gate is asked after the facts are gathered; the database reads above have no effect on it.
  if (!_NSpeechCanPlay(121, 0)) return;
  _NSpeechPlay(121, 3, s32(TrackGetTrackID()), _NSpeechGetRaceNumFlag(), code);
}

void NSpeechPlayDravinSignoff() {
  NSndTracef("NSpeechPlayDravinSignoff");
  if (!_NSpeechCanPlay(122, 0)) return;
  // Music is stopped only once the gate has agreed, so a refused sign-off leaves it playing.
  StopMusic();
  _NSpeechPlay(122, 2, s32(TrackGetTrackID()), _NSpeechGetRaceNumFlag());
}
