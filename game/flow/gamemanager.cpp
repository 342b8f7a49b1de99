// Game manager: the race set-up record, its construction from the database
// and the accessors every race component reads.
//
// [SECTION] Statements
// [SECTION] Module state and tables
// [SECTION] Database look-ups
// [SECTION] Init and shutdown
// [SECTION] Rules for the race type
// [SECTION] Race id, gameplay settings, stop
// [SECTION] Assists and controllers
// [SECTION] Accessors
#include "game/flow/gamemanager.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Source/Common/glib/glib.h"
#include "game/flow/gamemanager_local.h"
#include "game/flow/movie.h"
#include "game/flow/gsflow.h"
#include "game/modes/allstar.h"
#include "game/modes/scenario.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/replay.h"
#include "game/world/track.h"
#include "game/render/effects.h"
#include "game/render/ibl.h"
#include "ui/host/uiservices.h"

// ---- [SECTION] Statements ----------------------------------------------------
namespace {
// select 'LPMN' into :u8 and 'LLPN' into :u8 from 'FNIG'
constexpr char kSqlFnigPlayers[] = "\x91"" 'LPMN' \x97"" \x83"" \xB8"" 'LLPN' \x97"" \x83"" \x96"" 'FNIG'";
// select 'DIAR' into :u16 from 'FNIG'
constexpr char kSqlFnigRace[] = "\x91"" 'DIAR' \x97"" \x84"" \x96"" 'FNIG'";
// select 'SRES' into :i8 from 'FNIG'
constexpr char kSqlFnigSeries[] = "\x91"" 'SRES' \x97"" \x80"" \x96"" 'FNIG'";
// update 'FNIG' set 'SRES' = :i32
constexpr char kSqlFnigSetSeries[] = "\x9C"" 'FNIG' \x9E"" 'SRES' = \x82""";
// update 'FNIG' set 'LPMN' = :u32
constexpr char kSqlFnigSetPlayers[] = "\x9C"" 'FNIG' \x9E"" 'LPMN' = \x85""";
// update 'FNIG' set 'LLPN' = :u32
constexpr char kSqlFnigSetLocal[] = "\x9C"" 'FNIG' \x9E"" 'LLPN' = \x85""";
// update 'FNIG' set 'DIAR' = :u32 and 'DIRT' = :i32
constexpr char kSqlFnigSetRace[] = "\x9C"" 'FNIG' \x9E"" 'DIAR' = \x85"" \xB8"" 'DIRT' = \x82""";
// select 'DIRT' into :i32 from 'ECAR' where 'DIAR' = :u32
constexpr char kSqlRaceTrack[] = "\x91"" 'DIRT' \x97"" \x82"" \x96"" 'ECAR' \x94"" 'DIAR' = \x85""";
// select 'SRES' into :i8 from 'ECAR' where 'DIAR' = :u32
constexpr char kSqlRaceSeries[] = "\x91"" 'SRES' \x97"" \x80"" \x96"" 'ECAR' \x94"" 'DIAR' = \x85""";
// select 'YTSA' into :i8 from 'ECAR' where 'DIAR' = :u32
constexpr char kSqlRaceAllStar[] = "\x91"" 'YTSA' \x97"" \x80"" \x96"" 'ECAR' \x94"" 'DIAR' = \x85""";
// select 'PALR' into :i16 from 'ECAR' where 'DIAR' = :u32
constexpr char kSqlRaceLaps[] = "\x91"" 'PALR' \x97"" \x81"" \x96"" 'ECAR' \x94"" 'DIAR' = \x85""";
// select 'RMUN' into :i32 from 'LESR' where 'SRES' = :i32
constexpr char kSqlSeriesMaxRacers[] = "\x91"" 'RMUN' \x97"" \x82"" \x96"" 'LESR' \x94"" 'SRES' = \x82""";
// select 'FIDS' into :i8 and 'NLRS' into :u8 and 'TIPS' into :i8 and 'MADS' into :i8 and 'LEYS' into :i8 and 'PMCS' into :u8 and 'CIAM' into :u8 from 'LPGC'
constexpr char kSqlSettings[] = "\x91"" 'FIDS' \x97"" \x80"" \xB8"" 'NLRS' \x97"" \x83"" \xB8"" 'TIPS' \x97"" \x80"" \xB8"" 'MADS' \x97"" \x80"" \xB8"" 'LEYS' \x97"" \x80"" \xB8"" 'PMCS' \x97"" \x83"" \xB8"" 'CIAM' \x97"" \x83"" \x96"" 'LPGC'";
// select 'FFID' into :i8 from 'LPGC'
constexpr char kSqlSettingsPreset[] = "\x91"" 'FFID' \x97"" \x80"" \x96"" 'LPGC'";
// select 'FIDS' into :i8 and 'MADS' into :i8 and 'TIPS' into :i8 and 'LEYS' into :i8 from 'FFID' where 'FFID' = :i32
constexpr char kSqlPresetRules[] = "\x91"" 'FIDS' \x97"" \x80"" \xB8"" 'MADS' \x97"" \x80"" \xB8"" 'TIPS' \x97"" \x80"" \xB8"" 'LEYS' \x97"" \x80"" \x96"" 'FFID' \x94"" 'FFID' = \x82""";
// select 'CIAM' into :u8 from 'LPGC'
constexpr char kSqlSettingsAi[] = "\x91"" 'CIAM' \x97"" \x83"" \x96"" 'LPGC'";
// select 'TCPG' into :i32 from 'MIRG' where 'NLRS' = :i32
constexpr char kSqlGrime[] = "\x91"" 'TCPG' \x97"" \x82"" \x96"" 'MIRG' \x94"" 'NLRS' = \x82""";
// select 'SEBS' into :u8 and 'HTAS' into :u8 from 'SAEC' where 'DILP' = :i32
constexpr char kSqlAssists[] = "\x91"" 'SEBS' \x97"" \x83"" \xB8"" 'HTAS' \x97"" \x83"" \x96"" 'SAEC' \x94"" 'DILP' = \x82""";
// select 'ISSA' into :u8 from 'LPGC'
constexpr char kSqlAssistOverride[] = "\x91"" 'ISSA' \x97"" \x83"" \x96"" 'LPGC'";
// select 'FFID' into :i8 from 'PPGS'
constexpr char kSqlPlayPreset[] = "\x91"" 'FFID' \x97"" \x80"" \x96"" 'PPGS'";
// select 'HTAS' into :u8 from 'FFID' where 'FFID' = :i32
constexpr char kSqlPresetAssist[] = "\x91"" 'HTAS' \x97"" \x83"" \x96"" 'FFID' \x94"" 'FFID' = \x82""";
// update 'SAEC' set 'SEBS' = :u32 where 'DILP' = :i32
constexpr char kSqlSetLine[] = "\x9C"" 'SAEC' \x9E"" 'SEBS' = \x85"" \x94"" 'DILP' = \x82""";
// update 'SAEC' set 'HTAS' = :u32 where 'DILP' = :i32
constexpr char kSqlSetLevel[] = "\x9C"" 'SAEC' \x9E"" 'HTAS' = \x85"" \x94"" 'DILP' = \x82""";
// select 'GFCC' into :u8 and 'BIVS' into :u8 from 'NOCC' where 'NAHC' = :u32
constexpr char kSqlController[] = "\x91"" 'GFCC' \x97"" \x83"" \xB8"" 'BIVS' \x97"" \x83"" \x96"" 'NOCC' \x94"" 'NAHC' = \x85""";
// select 'SCDS' into :u8 from 'SIDC' where 'DILP' = 0
constexpr char kSqlCameraShake[] = "\x91"" 'SCDS' \x97"" \x83"" \x96"" 'SIDC' \x94"" 'DILP' = 0";
// delete from :ref
constexpr char kSqlDeleteAll[] = "\x95"" \x96"" \x8C""";
// insert into :ref * select * from :ref
constexpr char kSqlCopyAll[] = "\x92"" \x97"" \x8C"" * \x91"" * \x96"" \x8C""";
// select 'FIDS' into :i8 from :ref
constexpr char kSqlSourceDifficulty[] = "\x91"" 'FIDS' \x97"" \x80"" \x96"" \x8C""";
// insert into 'SIAC' * select * from 'SIAD' where 'LVLS' = :i32
constexpr char kSqlCopyAiLevel[] = "\x92"" \x97"" 'SIAC' * \x91"" * \x96"" 'SIAD' \x94"" 'LVLS' = \x82""";
// select 'SRAC'.'LDMC' into :i8 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'DILP' = 0 and 'SRAC'.'SRES' = 4
constexpr char kSqlProductionModel[] = "\x91"" 'SRAC'.'LDMC' \x97"" \x80"" \x96"" 'PMRC' \x98"" \x99"" 'SRAC' \x9D"" 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94"" 'PMRC'.'DILP' = 0 \xB8"" 'SRAC'.'SRES' = 4";
// select count(*) into :u32 from 'SQRD' inner join 'PMRC' on 'PMRC'.'DIRD' = 'SQRD'.'DIRD' where 'PMRC'.'DILP' >= 0 and 'PMRC'.'DILP' <= 1
constexpr char kSqlPlayersHoldResults[] = "\x91"" \xAB""(*) \x97"" \x85"" \x96"" 'SQRD' \x98"" \x99"" 'PMRC' \x9D"" 'PMRC'.'DIRD' = 'SQRD'.'DIRD' \x94"" 'PMRC'.'DILP' >= 0 \xB8"" 'PMRC'.'DILP' <= 1";
// delete from 'SQRD'
constexpr char kSqlClearResults[] = "\x95"" \x96"" 'SQRD'";

// Rates by race length: tyre wear and fuel of FRTP, then the column of the
// three AI tables (given as :ref).
struct RateColumnsT {
  u8 pct;
  const char* frtp;
  const char* ai;
};
// select 'WT40' into :f32 and 'RF40' into :f32 from 'FRTP' where 'DIAR' = :u32
constexpr char kSqlRate4[] = "\x91"" 'WT40' \x97"" \x86"" \xB8"" 'RF40' \x97"" \x86"" \x96"" 'FRTP' \x94"" 'DIAR' = \x85""";
// select 'WT80' into :f32 and 'RF80' into :f32 from 'FRTP' where 'DIAR' = :u32
constexpr char kSqlRate8[] = "\x91"" 'WT80' \x97"" \x86"" \xB8"" 'RF80' \x97"" \x86"" \x96"" 'FRTP' \x94"" 'DIAR' = \x85""";
// select 'WT21' into :f32 and 'RF21' into :f32 from 'FRTP' where 'DIAR' = :u32
constexpr char kSqlRate12[] = "\x91"" 'WT21' \x97"" \x86"" \xB8"" 'RF21' \x97"" \x86"" \x96"" 'FRTP' \x94"" 'DIAR' = \x85""";
// select 'WT52' into :f32 and 'RF52' into :f32 from 'FRTP' where 'DIAR' = :u32
constexpr char kSqlRate25[] = "\x91"" 'WT52' \x97"" \x86"" \xB8"" 'RF52' \x97"" \x86"" \x96"" 'FRTP' \x94"" 'DIAR' = \x85""";
// select 'WT05' into :f32 and 'RF05' into :f32 from 'FRTP' where 'DIAR' = :u32
constexpr char kSqlRate50[] = "\x91"" 'WT05' \x97"" \x86"" \xB8"" 'RF05' \x97"" \x86"" \x96"" 'FRTP' \x94"" 'DIAR' = \x85""";
// select 'T001' into :f32 and 'F001' into :f32 from 'FRTP' where 'DIAR' = :u32
constexpr char kSqlRate100[] = "\x91"" 'T001' \x97"" \x86"" \xB8"" 'F001' \x97"" \x86"" \x96"" 'FRTP' \x94"" 'DIAR' = \x85""";
// select '40SW' into :f32 from :ref where 'DIAR' = :u32
constexpr char kSqlAi4[] = "\x91"" '40SW' \x97"" \x86"" \x96"" \x8C"" \x94"" 'DIAR' = \x85""";
// select '80SW' into :f32 from :ref where 'DIAR' = :u32
constexpr char kSqlAi8[] = "\x91"" '80SW' \x97"" \x86"" \x96"" \x8C"" \x94"" 'DIAR' = \x85""";
// select '21SW' into :f32 from :ref where 'DIAR' = :u32
constexpr char kSqlAi12[] = "\x91"" '21SW' \x97"" \x86"" \x96"" \x8C"" \x94"" 'DIAR' = \x85""";
// select '52SW' into :f32 from :ref where 'DIAR' = :u32
constexpr char kSqlAi25[] = "\x91"" '52SW' \x97"" \x86"" \x96"" \x8C"" \x94"" 'DIAR' = \x85""";
// select '05SW' into :f32 from :ref where 'DIAR' = :u32
constexpr char kSqlAi50[] = "\x91"" '05SW' \x97"" \x86"" \x96"" \x8C"" \x94"" 'DIAR' = \x85""";
// select '00SW' into :f32 from :ref where 'DIAR' = :u32
constexpr char kSqlAi100[] = "\x91"" '00SW' \x97"" \x86"" \x96"" \x8C"" \x94"" 'DIAR' = \x85""";
constexpr RateColumnsT kRateColumns[] = {
    {4, kSqlRate4, kSqlAi4},     {8, kSqlRate8, kSqlAi8},     {12, kSqlRate12, kSqlAi12},
    {25, kSqlRate25, kSqlAi25}, {50, kSqlRate50, kSqlAi50}, {100, kSqlRate100, kSqlAi100},
};

constexpr u32 Id(const char (&s)[5]) {
  return (u32(u8(s[0])) << 24) | (u32(u8(s[1])) << 16) | (u32(u8(s[2])) << 8) | u32(u8(s[3]));
}
constexpr u32 kTableSWIA = Id("SWIA");
constexpr u32 kTableWTIA = Id("WTIA");
constexpr u32 kTableWFIA = Id("WFIA");
constexpr u32 kTableLPGC = Id("LPGC");
constexpr u32 kTableSIAC = Id("SIAC");
constexpr u32 kTablePPGS = Id("PPGS");
constexpr u32 kTablePGSO = Id("PGSO");

// Look-up defaults when the race or series has no row.
constexpr s32 kDefaultMaxRacers = 43;
constexpr s32 kDefaultSeries = 0;
constexpr s16 kDefaultLaps = 100;
// Cars of a race: 43 racers and the pace car.
constexpr s32 kMaxCars = 44;
}  // namespace

// ---- [SECTION] Module state and tables -------------------------------------------
const GMgrDrivingAssist_t GMGR_DrivingAssists[4] = {{0, 0}, {0, 1}, {1, 2}, {0, 0}};
const s32 _GameManager_MaxCars[4] = {44, 20, 10, 10};
GameManagerData_t _gmData = {};

namespace {
u8 _gmInit = 0;
s32 _GameManager_eGameMode = GAMEMODE_NONE;
u8 _GameManager_bMarketing = 0;
u16 _GameManager_uRaceSessions = 0;

bool GroupRuns(int group) { return flowManager.IsInitialized() && flowManager.IsGroupStarted(group); }
bool SpeedZoneRuns() { return GroupRuns(FG_SPEED_ZONE); }

// A count the set-up record keeps in a signed byte, kept within the field.
s8 ClampCount(s32 n, const char* what) {
  if (n >= 0 && n <= kMaxCars) return s8(n);
  gm::Log("game: %s %d is outside 0..%d; clamped", what, int(n), int(kMaxCars));
  return s8(n < 0 ? 0 : kMaxCars);
}

// The field counts from the selected cars.
void FieldCounts() {
  _gmData.numCars = _gmData.numSelectedCars;
  _gmData.numRacers = s8(_gmData.numSelectedCars - 1);
  _gmData.numAI = s8(_gmData.numRacers - _gmData.numPlayers);
}

const char* ModeName(s32 mode) {
  static const char* const kNames[] = {"quick race", "season", "career",  "demo",   "lightning",
                                       "marketing reel", "speed zone", "prologue", "play-off"};
  return mode >= 0 && mode <= 8 ? kNames[mode] : "none";
}
}  // namespace

namespace gm {
void Log(const char* fmt, ...) {
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  GSLog("%s", line);
}
}  // namespace gm

// ---- [SECTION] Database look-ups ---------------------------------------------------
s32 GameGetMaxNumRacersForSeriesPointsRace(s32 series) {
  s32 n = kDefaultMaxRacers;
  gm::Run(kSqlSeriesMaxRacers, &n, series);
  return n;
}

s32 GameGetSeriesFromRaceId(u16 raceId) {
  s8 series = kDefaultSeries;
  gm::Run(kSqlRaceSeries, &series, u32(raceId));
  return series;
}

u8 GameRaceIdHasRow(u16 raceId) {
  s8 series = kDefaultSeries;
  return gm::Run(kSqlRaceSeries, &series, u32(raceId)) == QDB_ERROR_NONE ? 1 : 0;
}

s32 GameGetAllStarTypeFromRaceId(u16 raceId) {
  s8 type = 0;
  gm::Run(kSqlRaceAllStar, &type, u32(raceId));
  return type;
}

namespace {
u16 FnigRaceId() {
  u16 race = 0xFFFF;
  gm::Run(kSqlFnigRace, &race);
  return race;
}
s16 FullDistanceLaps() {
  s16 laps = kDefaultLaps;
  gm::Run(kSqlRaceLaps, &laps, u32(FnigRaceId()));
  return laps;
}
// The player counts of the game info; a failed read leaves the record's.
void ReadFnigPlayers() {
  u8 players = u8(_gmData.numPlayers), local = u8(_gmData.numPlayersLocal);
  gm::Run(kSqlFnigPlayers, &players, &local);
  _gmData.numPlayers = ClampCount(players, "player count");
  _gmData.numPlayersLocal = ClampCount(local, "local player count");
}

void CacheDisplaySettings() {
  u8 shake = _gmData.cameraShake[0];
  gm::Run(kSqlCameraShake, &shake);
  for (u8& s : _gmData.cameraShake) s = shake;
}

// The normal race's target number of selected cars.
s8 NormalRaceMaxCars() {
  s32 points = GameGetMaxNumRacersForSeriesPointsRace(_gmData.series);
  if (points < 0 || points > kMaxCars - 1) {
    // The limit was kept in a byte and wrapped; a bad row now gives the full field.
    gm::Log("game: series %d allows %d racers; clamped to %d", int(_gmData.series), int(points), int(kMaxCars - 1));
    points = points < 0 ? 0 : kMaxCars - 1;
  }
  const s32 limit = points + 1;
  u8 ciam = 0;
  gm::Run(kSqlSettingsAi, &ciam);
  _gmData.aiInMultiplayer = ciam != 0;
  if (_gmData.numPlayersLocal <= 1) return s8(limit < kMaxCars ? limit : kMaxCars);
  if (!_gmData.aiInMultiplayer) return ClampCount(_gmData.numPlayers + 1, "selected cars");
  s32 players = _gmData.numPlayers;
  if (players < 1 || players > 4) {
    gm::Log("game: %d players cannot index the car limits; using %d", int(players), players < 1 ? 1 : 4);
    players = players < 1 ? 1 : 4;
  }
  const s32 cap = _GameManager_MaxCars[players - 1];
  return s8(limit < cap ? limit : cap);
}

s32 RaceSessionLaps();

void LogSetUp() {
  // A weekend starts at its first session; the line tells the laps of its race.
  const s32 type = RSGetRaceType();
  const bool practiceFirst = (type == 0 || type == 1 || type == 2) && (_GameManager_uRaceSessions & RACESESSION_RACE);
  const s32 laps = practiceFirst ? RaceSessionLaps() : _gmData.numLaps;
  gm::Log("game: set-up mode %d (%s) race %u series %d players %d/%d field %d racers %d ai %d laps %d length %d%% "
          "sessions 0x%02X",
          int(_GameManager_eGameMode), ModeName(_GameManager_eGameMode), unsigned(_gmData.raceId),
          int(_gmData.series), int(_gmData.numPlayers), int(_gmData.numPlayersLocal), int(_gmData.numSelectedCars),
          int(_gmData.numRacers), int(_gmData.numAI), int(laps), int(_gmData.raceLengthPct),
          unsigned(_GameManager_uRaceSessions));
  char text[200] = {};
  size_t used = 0;
  static const struct {
    u16 bit;
    const char* name;
  } kBits[] = {{RACESESSION_PRACTICE, "practice"}, {RACESESSION_QUALIFY, "qualifying"},
               {RACESESSION_HEAT, "heat race"},    {RACESESSION_HAPPY_HOUR, "happy hour"},
               {RACESESSION_RACE, "race"}};
  for (const auto& b : kBits)
    if (_GameManager_uRaceSessions & b.bit)
      used += size_t(std::snprintf(text + used, sizeof text - used, "%s%s", used ? ", " : "", b.name));
  gm::Log("game: sessions %s", used ? text : "none");
  // The car the first player takes into the weekend, as the car table gives it.
  // select 'DIRC' into :u16 from 'PMRC' where 'DILP' = 0
  static constexpr char kSqlPlayerCar[] = "\x91"" 'DIRC' \x97"" \x84"" \x96"" 'PMRC' \x94"" 'DILP' = 0";
  // select 'MUNC' into :i32 from 'SRAC' where 'DIRC' = :u32
  static constexpr char kSqlCarNumber[] = "\x91"" 'MUNC' \x97"" \x82"" \x96"" 'SRAC' \x94"" 'DIRC' = \x85""";
  u16 car = 0;
  if (gm::Run(kSqlPlayerCar, &car) != QDB_ERROR_NONE) {
    gm::Log("game: player 1 car none");
    return;
  }
  s32 number = -1;
  gm::Run(kSqlCarNumber, &number, u32(car));
  char first[160] = {}, last[160] = {};
  const s32 driver = DriverGetId(car);
  if (driver >= 0) DriverGetName(driver, first, last);
  gm::Log("game: player 1 car %u #%d %s%s%s", unsigned(car), int(number), first, first[0] && last[0] ? " " : "", last);
}
}  // namespace

// ---- [SECTION] Init and shutdown -----------------------------------------------------
void GameSetMarketingSetting(u8 on) { _GameManager_bMarketing = on ? 1 : 0; }
u8 GameGetMarketingSetting() { return _GameManager_bMarketing; }

void GameManagerInit() {
  RSInit();
  SetMarketingMode(_GameManager_bMarketing);
  if (_GameManager_eGameMode != GAMEMODE_MARKETING_REEL && !SpeedZoneRuns()) AllStarInit();

  _gmData.raceId = FnigRaceId();
  ReadFnigPlayers();
  _gmData.series = GameGetSeriesFromRaceId(_gmData.raceId);
  _gmData.allStarType = AllStarGetCurRaceAllStarType();
  _gmData.restarted = 0;

  if (_GameManager_eGameMode == GAMEMODE_CAREER && _gmData.numPlayers >= 1 && !SpeedZoneRuns()) {
    const s32 car = _gmData.allStarType == 5 ? ShowdownGetPlayerCarId(ShowdownGetShowdownId(_gmData.raceId))
                                             : CareerMgrGetPlayerCarId(_gmData.series);
    DriverRequest(0, car, 0);
  }

  const s32 mode = _GameManager_eGameMode;
  const s32 type = _gmData.allStarType;
  if (mode == GAMEMODE_LIGHTNING) {
    _gmData.maxSelectedCars = ClampCount(ScenarioGetNumCars(), "challenge cars");
    ScenarioSelectCars();
    GameManagerResetData();
  } else if (mode == GAMEMODE_PROLOGUE) {
    _gmData.numSelectedCars = _gmData.maxSelectedCars = 3;
    PrologueSelectDrivers();
    _gmData.numPlayers = _gmData.numPlayersLocal = 1;
    _SelectPaceCar();
    _GameSelectAISkins();
    GameManagerResetData();
  } else if (SpeedZoneRuns()) {
    if (RSIM_IsCurrentlySimulating()) {
      _gmData.numSelectedCars = _gmData.maxSelectedCars = 1;
      RSStartRaceType(RS_RACETYPE_SPEEDZONE);
    } else {
      ScenarioCarMgrC* mgr = SZScn_pObj ? SZScn_pObj->GetCarMgr() : nullptr;
      _gmData.maxSelectedCars = ClampCount(mgr ? mgr->m_iNumCars : 1, "speed-zone cars");
      if (mgr) mgr->SelectCars();
    }
    GameManagerResetData();
  } else if (mode == GAMEMODE_MARKETING_REEL) {
    // The marketing reel keeps the field it was recorded with.
  } else if (type == 2 || type == 4 || type == 1) {
    s8 players = _gmData.numPlayers;
    const s32 ai = type == 2   ? AllStarSelectShootoutCars(&players)
                   : type == 4 ? AllStarSelectTorvaleOpenCars(&players)
                               : AllStarSelectTorvaleCars(&players);
    _gmData.numPlayers = players;
    _gmData.numSelectedCars = _gmData.maxSelectedCars = ClampCount(ai + 1, "special-format cars");
    ReadFnigPlayers();
    GameManagerResetData();
  } else if (RaceIsCharityEvent(_gmData.raceId)) {
    _gmData.numSelectedCars = _gmData.maxSelectedCars =
        ClampCount(CharityEventSelectDrivers(_gmData.raceId) + 1, "charity cars");
    _SelectPaceCar();
    _GameSelectAISkins();
    GameManagerResetData();
  } else if (type == 5) {
    const s32 n = _gmData.numPlayers + 1 + ShowdownSelectAIDriver(_gmData.raceId);
    _gmData.numSelectedCars = _gmData.maxSelectedCars = ClampCount(n, "showdown cars");
    _SelectPaceCar();
    _GameSelectAISkins();
    GameManagerResetData();
  } else {
    _gmData.maxSelectedCars = NormalRaceMaxCars();
    _GameManagerSelectAIDrivers();
    _GameSelectAISkins();
    GameManagerResetData();
    if (mode == GAMEMODE_DEMO) {
      SetMarketingMode(0);
      RSStartRaceType(4);
      RSTransition();
      GameManagerResetData();
    }
  }

  const bool careerSkipsQualify = mode == GAMEMODE_CAREER && !(_GameManager_uRaceSessions & RACESESSION_QUALIFY) &&
                                  !RaceIsCharityEvent(_gmData.raceId) && type == 0;
  if (!careerSkipsQualify) QualifyInit(s8(_gmData.allStarType), _gmData.numSelectedCars);
  if (mode == GAMEMODE_PROLOGUE) RSStartRaceType(3);
  CacheDisplaySettings();
  _gmInit = 1;
  LogSetUp();
}

void GameManagerShutdown() {
  _GameDeselectAISkins();
  RSShutdown();
  _gmInit = 0;
  _GameManager_uRaceSessions = 0;
}

// ---- [SECTION] Rules for the race type -----------------------------------------------
namespace {
struct SettingsT {
  s8 difficulty = 0;
  u8 length = 100;
  s8 pit = 1;
  s8 damage = 1;
  s8 yellow = 1;
  u8 speedComp = 0;
  u8 ai = 1;
};

SettingsT ReadSettings() {
  SettingsT s;
  gm::Run(kSqlSettings, &s.difficulty, &s.length, &s.pit, &s.damage, &s.yellow, &s.speedComp, &s.ai);
  if (GroupRuns(FG_QUICK_RACE)) {
    s8 preset = 4;
    gm::Run(kSqlSettingsPreset, &preset);
    if (preset != 4) gm::Run(kSqlPresetRules, &s.difficulty, &s.damage, &s.pit, &s.yellow, s32(preset));
  }
  return s;
}

void Rules(const SettingsT& s) {
  if (GroupRuns(FG_LIGHTNING)) {
    _gmData.difficulty = ScenarioGetDifficulty();
    _gmData.raceLengthPct = 100;
    _gmData.pitMode = 1;
    _gmData.damage = 2;
    _gmData.useYellowFlags = (ScenarioDefGetIsCautionRestart() || ScenarioDefGetDoesCautionEventExist()) ? 1 : 0;
    _gmData.speedCompensation = 0;
    _gmData.aiInMultiplayer = 1;
  } else if (SpeedZoneRuns() && !RSIM_IsCurrentlySimulating()) {
    _gmData.difficulty = SZScn_pObj ? SZScn_pObj->GetSkillLevel() : 1;
    _gmData.raceLengthPct = 100;
    _gmData.pitMode = 0;
    _gmData.damage = GroupRuns(FG_CAREER) ? s.damage : 2;
    _gmData.useYellowFlags = 0;
    _gmData.aiInMultiplayer = 1;
    _gmData.speedCompensation = 0;
  } else {
    const s32 series = GameGetSeriesFromRaceId(FnigRaceId());
    s8 pit = s.pit;
    if (series == 4 || (series == 3 && !GroupRuns(FG_CAREER))) pit = 0;
    _gmData.difficulty = s.difficulty;
    _gmData.raceLengthPct = s.length;
    _gmData.pitMode = pit;
    _gmData.damage = s.damage;
    _gmData.useYellowFlags = u8(s.yellow);
    _gmData.speedCompensation = s.speedComp != 0;
    _gmData.aiInMultiplayer = s.ai != 0;
  }
}

void Assists() {
  if (SpeedZoneRuns() && !GroupRuns(FG_CAREER)) {
    u8 brake = _gmData.autoBrake[0], line = 0;
    s32 stability = _gmData.stabilityControl[0];
    if (SZScn_pObj) SZScn_pObj->GetAssistSettings(&brake, &stability, &line);
    _gmData.autoBrake[0] = brake;
    _gmData.stabilityControl[0] = stability;
    IBLSetEnable(0, line);
  } else if (_GameManager_eGameMode == GAMEMODE_PROLOGUE) {
    _gmData.autoBrake[0] = 1;
    _gmData.stabilityControl[0] = 2;
    _gmData.difficulty = 0;
  } else if (GameAllowAssists()) {
    s32 local = _gmData.numPlayersLocal;
    if (local > kPlayerMax) {
      gm::Log("game: %d local players; assists for the first %d", int(local), int(kPlayerMax));
      local = kPlayerMax;
    }
    for (s32 p = 0; p < local; ++p) {
      u8 line = 0, level = 0;
      GameManagerGetAssists(p, &line, &level);
      GameManagerSetAssists(p, &line, &level);
      if (level > 3) {
        gm::Log("game: player %d assist level %u is outside 0..3; no assists", int(p), unsigned(level));
        level = 0;
      }
      _gmData.autoBrake[p] = GMGR_DrivingAssists[level].autoBrake;
      _gmData.stabilityControl[p] = GMGR_DrivingAssists[level].stabilityControl;
    }
    IBLRefreshShowStatusBasedOnDB();
  } else {
    for (s32 p = 0; p < kPlayerMax; ++p) {
      _gmData.autoBrake[p] = 0;
      _gmData.stabilityControl[p] = 0;
      IBLSetEnable(p, 0);
    }
  }
}

// Laps a race (race type 3) runs in place of its share of the distance; 0 none.
std::atomic<s32> _GameManager_iLapsOverride{0};

void RaceLaps(s32 n) {
  const s32 pct = _gmData.raceLengthPct;
  const bool shortRace = pct == 4 || pct == 8;
  const bool quarter = pct == 4 || pct == 8 || pct == 12;
  _gmData.numLaps = s16((_gmData.allStarType == 5 || _GameManager_eGameMode == GAMEMODE_PROLOGUE) ? n : n * pct / 100);
  switch (s8(_gmData.allStarType)) {
    case 2:
      _gmData.numLaps = s16(shortRace ? n * 12 / 100 : n * pct / 100);
      _gmData.allStarRaceType = 0;
      break;
    case 1:
      _gmData.totalLaps = s16(quarter ? n / 4 : n * pct / 100);
      _gmData.numLaps =
          RSIM_IsCurrentlySimulating() ? _gmData.totalLaps : AllStarTorvaleCalcNumSegLaps(1, _gmData.totalLaps);
      _gmData.allStarRaceType = 1;
      break;
    case 4:
      _gmData.numLaps = s16(quarter ? n / 4 : n * pct / 100);
      _gmData.allStarRaceType = 4;
      break;
    case 3:
      if (!GroupRuns(FG_SIMULATION) && _GameManager_eGameMode != GAMEMODE_DEMO && !AllStarSorvicComplete()) {
        // The duels always count from 50 laps, whatever the race's own distance.
        _gmData.numLaps = s16(shortRace ? 6 : pct * 50 / 100);
        _gmData.allStarRaceType = 5;
        _gmData.numSelectedCars = ClampCount(AllStarSelectSorvicCars() + 1, "duel cars");
      } else {
        _gmData.allStarRaceType = -1;
      }
      break;
    default: _gmData.allStarRaceType = -1; break;
  }
  if (GameManagerAICarsPresent()) {
    FieldCounts();
  } else {
    _gmData.numAI = 0;
    _gmData.numRacers = _gmData.numPlayers;
    _gmData.numCars = s8(_gmData.numPlayers + 1);
  }
}

// The laps the race session of this set-up will run, as RaceLaps and the laps
// override give them, without setting anything up (the duels' count is left
// to their own set-up).
s32 RaceSessionLaps() {
  if (const s32 laps = _GameManager_iLapsOverride.load(); laps > 0) return laps;
  const s32 n = FullDistanceLaps();
  const s32 pct = _gmData.raceLengthPct;
  const bool shortRace = pct == 4 || pct == 8;
  const bool quarter = pct == 4 || pct == 8 || pct == 12;
  if (_gmData.allStarType == 5 || _GameManager_eGameMode == GAMEMODE_PROLOGUE) return n;
  switch (s8(_gmData.allStarType)) {
    case 2: return shortRace ? n * 12 / 100 : n * pct / 100;
    case 1:
    case 4: return quarter ? n / 4 : n * pct / 100;
    default: return n * pct / 100;
  }
}

void CountsAndLaps() {
  const s32 raceType = RSGetRaceType();
  const s32 n = raceType == 6 ? 0 : FullDistanceLaps();
  switch (raceType) {
    case 0:
    case 2:
      _gmData.numLaps = 1;
      _gmData.useYellowFlags = 0;
      _gmData.speedCompensation = 0;
      _gmData.allStarRaceType = -1;
      FieldCounts();
      break;
    case 1:
      _gmData.useYellowFlags = 0;
      _gmData.numLaps = 2;
      _gmData.allStarRaceType = -1;
      FieldCounts();
      break;
    case 3:
      RaceLaps(n);
      if (const s32 laps = _GameManager_iLapsOverride.load(); laps > 0) {
        _gmData.numLaps = s16(laps);
        // An all-star race splits the laps asked for into its segments.
        if (_gmData.allStarRaceType == 1) {
          _gmData.totalLaps = s16(laps);
          if (!RSIM_IsCurrentlySimulating()) _gmData.numLaps = AllStarTorvaleCalcNumSegLaps(1, s16(laps));
        }
      }
      break;
    case 4:
      _gmData.difficulty = 1;
      _gmData.numLaps = s16(n / 20);
      FieldCounts();
      _gmData.useYellowFlags = 0;
      _gmData.allStarRaceType = -1;
      _gmData.pitMode = 0;
      _gmData.speedCompensation = 0;
      break;
    case 5:
      _gmData.numRacers = ClampCount(ScenarioGetNumCars(), "challenge racers");
      _gmData.numCars = s8(_gmData.numRacers + 1);
      _gmData.numAI = s8(_gmData.numRacers - 1);
      _gmData.allStarRaceType = ScenarioGetAllStarRaceType();
      _gmData.numLaps = s16(ScenarioGetTotalLaps());
      break;
    case 6: break;
    case 7:
      if (RSIM_IsCurrentlySimulating()) {
        _gmData.numAI = 0;
        _gmData.numRacers = 1;
        _gmData.numCars = 1;
      } else {
        ScenarioCarMgrC* mgr = SZScn_pObj ? SZScn_pObj->GetCarMgr() : nullptr;
        _gmData.numRacers = ClampCount(mgr ? mgr->m_iNumCars : 1, "speed-zone racers");
        _gmData.numAI = s8(_gmData.numRacers - 1);
        _gmData.numCars = s8(_gmData.numRacers + 1);
      }
      _gmData.numLaps = s16(n);
      _gmData.allStarRaceType = -1;
      break;
    default: break;
  }
}

void Rates() {
  const u32 race = _gmData.raceId;
  for (const RateColumnsT& c : kRateColumns) {
    if (c.pct != _gmData.raceLengthPct) continue;
    gm::Run(c.frtp, &_gmData.tireWear, &_gmData.fuelRate, race);
    gm::Run(c.ai, &_gmData.aiWearScale, kTableSWIA, race);
    gm::Run(c.ai, &_gmData.aiTireWearPerLap, kTableWTIA, race);
    gm::Run(c.ai, &_gmData.aiFuelWearPerLap, kTableWFIA, race);
  }
  s32 grime = s32(_gmData.grimeModifier * 100.0f + 0.5f);
  gm::Run(kSqlGrime, &grime, s32(_gmData.raceLengthPct));
  _gmData.grimeModifier = f32(grime) * 0.01f;
}
}  // namespace

void GameManagerResetData(u8) {
  RSTransition();
  const SettingsT settings = ReadSettings();
  _gmData.allStarType = AllStarGetCurRaceAllStarType();
  Rules(settings);
  Assists();
  CountsAndLaps();
  _gmData.raceId = FnigRaceId();
  Rates();
  if (!GameManagerIsPittingForFuelAndTiresAllowed()) _gmData.useYellowFlags = 0;
}

// ---- [SECTION] Race id, gameplay settings, stop ---------------------------------------
void GameSetRaceId(u16 raceId) {
  s32 track = -1;
  gm::Run(kSqlRaceTrack, &track, u32(raceId));
  gm::Run(kSqlFnigSetRace, u32(raceId), track);

  u16 mask = 0x20;
  switch (_GameManager_eGameMode) {
    case GAMEMODE_QUICK_RACE: {
      const s32 type = AllStarGetTypeByRaceId(raceId);
      mask = type == 0 ? 0x33 : type == 3 ? 0x37 : 0x20;
      break;
    }
    case GAMEMODE_SEASON: {
      SeasonAppointmentT appt{};
      SeasonMgrGetCurrentAppt(&appt);
      mask = appt.sessions;
      u32 held = 0;
      gm::Run(kSqlPlayersHoldResults, &held);
      // A weekend being resumed keeps its results and skips the sessions run.
      if (held > 0)
        mask &= 0xFFF8;
      else
        gm::Run(kSqlClearResults);
      break;
    }
    case GAMEMODE_CAREER:
    case GAMEMODE_PLAYOFF: {
      SeasonAppointmentT appt{};
      SeasonMgrGetCurrentAppt(&appt);
      mask = appt.sessions;
      break;
    }
    default: break;
  }
  GameSetRaceSessions(mask);
  const s32 series = GameGetSeriesFromRaceId(raceId);
  GameSetActiveSeries(series);
  BakeableCarC::SetSeriesAll(series);
}

void GameStartQuickRace(u8 players, u8 localPlayers) {
  if (players != 0) gm::Run(kSqlFnigSetPlayers, u32(players));
  gm::Run(kSqlFnigSetLocal, u32(localPlayers));
  flowManager.StartGroup(FG_QUICK_RACE, -1);
}

void GameManagerUseGameplaySettings(u8 useAlternate) {
  gm::Run(kSqlDeleteAll, kTableLPGC);
  gm::Run(kSqlDeleteAll, kTableSIAC);
  const u32 source = useAlternate ? kTablePGSO : kTablePPGS;
  gm::Run(kSqlCopyAll, kTableLPGC, source);
  s8 difficulty = 0;
  gm::Run(kSqlSourceDifficulty, &difficulty, source);
  gm::Run(kSqlCopyAiLevel, s32(difficulty));
}

void GameManagerStopRace() {
  GlibSyncFrame();
  if (_GameManager_eGameMode != GAMEMODE_MARKETING_REEL && !SpeedZoneRuns()) AllStarShutdown();
  if (GroupRuns(FG_DRAVIN)) {
    SeasonStatMgrWipeDriverQualifyingStatsPerSeries(0);
  } else if (!GroupRuns(FG_SEASON) && !GroupRuns(FG_CAREER)) {
    for (s32 s = 0; s <= 3; ++s) SeasonStatMgrWipeDriverQualifyingStatsPerSeries(s);
  }
  if (!GroupRuns(FG_SIMULATION) && GroupRuns(FG_RACE)) flowManager.StopGroup(FG_RACE);
}

// ---- [SECTION] Assists and controllers ---------------------------------------------------
void GameManagerGetAssists(PlayerIdE player, u8* lineFlag, u8* level) {
  u8 line = lineFlag ? *lineFlag : 0;
  u8 own = level ? *level : 0;
  gm::Run(kSqlAssists, &line, &own, s32(player));
  u8 override = 3;
  gm::Run(kSqlAssistOverride, &override);
  u8 result = override == 3 ? own : override;
  if (GroupRuns(FG_QUICK_RACE)) {
    s8 preset = 4;
    gm::Run(kSqlPlayPreset, &preset);
    if (preset == 4) {
      result = own;
    } else {
      u8 presetLevel = result;
      gm::Run(kSqlPresetAssist, &presetLevel, s32(preset));
      result = presetLevel;
    }
  }
  if (SpeedZoneRuns() && !GroupRuns(FG_CAREER) && SZScn_pObj) {
    u8 brake = 0;
    s32 stability = result;
    SZScn_pObj->GetAssistSettings(&brake, &stability, &line);
    result = u8(stability);
  }
  if (GroupRuns(FG_LIGHTNING)) result = own;
  if (_gmData.series == 4 && result == 0) result = 1;
  if (lineFlag) *lineFlag = line;
  if (level) *level = result;
}

void GameManagerSetAssists(PlayerIdE player, u8* lineFlag, u8* level) {
  if (lineFlag) gm::Run(kSqlSetLine, u32(*lineFlag), s32(player));
  if (level) gm::Run(kSqlSetLevel, u32(*level), s32(player));
}

void GameManagerGetController(u8 channel, u8* config, u8* vibration) {
  gm::Run(kSqlController, config, vibration, u32(channel));
  if (GroupRuns(FG_PROLOGUE) && vibration) *vibration = 0;
}

// ---- [SECTION] Accessors ----------------------------------------------------------------
void GameSetGameMode(s32 mode) { _GameManager_eGameMode = mode; }
s32 GameGetGameMode() { return _GameManager_eGameMode; }
void GameSetRaceSessions(u16 mask) { _GameManager_uRaceSessions = mask; }
u16 GameGetRaceSessions() { return _GameManager_uRaceSessions; }

void GameSetActiveSeries(s32 series) {
  gm::Run(kSqlFnigSetSeries, series);
  if (_gmInit) _gmData.series = series;
}
s32 GameGetActiveSeries() {
  if (_gmInit) return _gmData.series;
  s8 series = s8(_gmData.series);
  gm::Run(kSqlFnigSeries, &series);
  return series;
}

void GameSetNumRacers(s8 n) {
  const s32 max = _gmData.numSelectedCars - 1;
  _gmData.numRacers = s8(n < max ? n : max);
  _gmData.numCars = s8(_gmData.numRacers + 1);
  _gmData.numAI = s8(_gmData.numRacers - _gmData.numPlayers);
}
void GameSetNumLaps(s32 laps) { _gmData.numLaps = s16(laps); }
void GameSetLapsOverride(s32 laps) { _GameManager_iLapsOverride = laps > 0 ? laps : 0; }
void GameSetNumSelectedCars(s8 n) { _gmData.numSelectedCars = n; }
void GameSetRestart(u8 restarted) { _gmData.restarted = restarted; }
void GameSetAllStarRaceType(s32 type) { _gmData.allStarRaceType = type; }

namespace {
bool PlayerSlot(s8 player, const char* what) {
  if (player >= 0 && player < kPlayerMax) return true;
  gm::Log("game: %s for player %d refused", what, int(player));
  return false;
}
}  // namespace

void GameSetAutoBrakeControl(u8 on, s8 player) {
  if (PlayerSlot(player, "auto-brake")) _gmData.autoBrake[player] = on;
}
void GameSetStabilityControlType(GMgrStabilityControlTypeT type, s8 player) {
  if (PlayerSlot(player, "stability control")) _gmData.stabilityControl[player] = type;
}
void GameSetCameraShakeEnabled(s8 player, u8 on) {
  _gmData.cameraShake[player >= 0 && player < kPlayerMax ? player : 0] = on;
}

u8 GameIsStarted() { return _gmInit; }
s32 GameGetNumPlayers() {
  if (_gmInit) return _gmData.numPlayers;
  u8 players = u8(_gmData.numPlayers), local = u8(_gmData.numPlayersLocal);
  gm::Run(kSqlFnigPlayers, &players, &local);
  return players;
}
s32 GameGetNumPlayersLocal() {
  if (_gmInit) return _gmData.numPlayersLocal;
  u8 players = u8(_gmData.numPlayers), local = u8(_gmData.numPlayersLocal);
  gm::Run(kSqlFnigPlayers, &players, &local);
  return local;
}
s32 GameGetNumPlayersRemote() { return GameGetNumPlayers() - GameGetNumPlayersLocal(); }
s32 GameGetNumAI() { return _gmData.numAI; }
s32 GameGetNumRacers() { return _gmData.numRacers; }
s32 GameGetNumCars() { return _gmData.numCars; }
s32 GameGetNumSelectedCars() { return _gmData.numSelectedCars; }
s32 GameGetNumLaps() { return _gmData.numLaps; }
s32 GameGetTotalLaps() { return _gmData.totalLaps; }
f32 GameGetAvgRaceSpeed(f32 seconds) {
  return TrackGetTrackLength() * f32(_gmData.numLaps) / (seconds * 0.00027777778f);
}
s32 GameGetDifficultySetting() { return _gmData.difficulty; }
s32 GameGetPitMode() { return _gmData.pitMode; }
s32 GameGetDamageSetting() { return _gmData.damage; }
s32 GameGetSpeedCompensation() { return _gmData.speedCompensation; }
u16 GameGetRaceId() { return _gmData.raceId; }
u8 GameGetRaceLength() { return _gmData.raceLengthPct; }
f32 GameGetTireWear() { return _gmData.tireWear; }
f32 GameGetFuelRate() { return _gmData.fuelRate; }
f32 GameGetAIWearScale() { return _gmData.aiWearScale; }
f32 GameGetAITireWearPerLap() { return _gmData.aiTireWearPerLap; }
f32 GameGetAIFuelWearPerLap() { return _gmData.aiFuelWearPerLap; }
f32 GameGetGrimeModifier() { return _gmData.grimeModifier; }
u8 GameUseYellowFlags() { return _gmData.useYellowFlags; }
u8 GameDidRestart() { return _gmData.restarted; }
u8 GameIsAutoBrakeEnabled(s8 player) {
  return player >= 0 && player < kPlayerMax ? _gmData.autoBrake[player] : 0;
}
GMgrStabilityControlTypeT GameGetStabilityControlType(s8 player) {
  return player >= 0 && player < kPlayerMax ? _gmData.stabilityControl[player] : 0;
}
u8 GameIsCameraShakeEnabled(s8 player) {
  return _gmData.cameraShake[player >= 0 && player < kPlayerMax ? player : 0];
}
u8 GameIsAutoBrakePermitted() { return TrackGetTrackType() != 2; }
u8 GameAllowAssists() {
  const s32 m = _GameManager_eGameMode;
  return (m >= 0 && m <= 8 && m != GAMEMODE_DEMO) ? 1 : 0;
}
u8 GameManagerAICarsPresent() { return _gmData.numPlayers < 2 ? 1 : _gmData.aiInMultiplayer; }
u8 GameManagerIsPittingForFuelAndTiresAllowed() { return _gmData.series != 3 && _gmData.series != 4; }
s32 GameGetAllStarRaceType() { return _gmData.allStarRaceType; }
s32 GameGetAllStarType() { return _gmData.allStarType; }
s32 GameGetActiveProductionCarModel() {
  if (GameGetActiveSeries() != 4) return -1;
  s8 model = -1;
  gm::Run(kSqlProductionModel, &model);
  return model;
}
u8 GameIsOnline() { return 0; }
u8 GameIsOnlineServer() { return 0; }
u8 GameIsOnlineClient() { return 0; }
