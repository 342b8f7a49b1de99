// racesim: simulates a race of the sample database (or of a database image)
// as the season simulation does, and prints the result table.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sort/sort.h"
#include "cli/cli.h"
#include "dbbuild/dbbuild.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racesim.h"
#include "game/race/racesim_local.h"
#include "game/race/racestate.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "game/world/track.h"
#include "platform/memmap.h"
#include "qdbstmt/qdbstmt.h"

namespace {

constexpr const char* kUsage =
    "usage: racesim [--race ID] [--length PCT] [--seed N] [--db FILE]\n"
    "Simulates race ID (default 18) of the sample database, or of the database image FILE, at the\n"
    "race length setting PCT (4, 8, 12, 25, 50 or 100; default 25) with the random seed N\n"
    "(default 1), as the season simulation does, and prints the finishing order.\n";

// Works in dependency order: the heaps come first because the database engine is given the DB
// heap, then the engine, then the image. The image's database is pushed as the default, so the
// statements in Main name only tables.
bool Up(const std::vector<u8>& image, std::string* error) {
  MemInitParms_t mp{};
  MemInit(&mp);
  static MemHeapDef_t main = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x800000, 128, 10};
  // The comma expression stores the message and yields false, so each failure is reported and
  // returned in one statement.
  if (MemInitHeap(&main) != 0) return *error = "no main heap", false;
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  static MemHeapDef_t db = {"DB", MEM_HEAP_DB, plat::kDbHeapAddr, plat::kDbHeapSize, 0, 0};
  if (MemInitHeap(&db) != 0) return *error = "no database heap", false;
  QDbExtInit(&db);
  QDbInitParms_t p;
  QDbSetDefaultInitParms(&p);
  p.uMaxMem = plat::kDbHeapSize;
  if (QDbInit(&p) != QDB_ERROR_NONE || QDbSQLInit(5, 1270, 400, 30, 150) != QDB_ERROR_NONE)
    return *error = "the database engine did not start", false;
  SortInit();
  if (QDbCreate(DB_VRDB, plat::kDbHeapSize) != QDB_ERROR_NONE ||
      QDbExtLoadFromMemory(DB_VRDB, const_cast<u8*>(image.data()), u32(image.size()), QDB_LOADTYPE_REPLACE) !=
          QDB_ERROR_NONE ||
      QDbTblDefaultDbPush(DB_VRDB, nullptr, nullptr) != QDB_ERROR_NONE)
    return *error = "the database image was refused", false;
  return true;
}

// Arguments pass straight through and must match the placeholders in order and type. That is why
// callers cast to u32 or write 1u, and hand over a pointer for an "into" placeholder.
template <class... A>
QDbErrorE Run(const std::string& readable, A... args) {
  return QDbCompilePerformOp(nullptr, QDbStmt(readable).c_str(), args...);
}

int Main(int argc, char** argv) {
  u64 race = 18, length = 25, seed = 1;
  std::string dbPath;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    // The limit keeps the ID within the u16 it is cast to later. A missing or unparsable value
    // fails the whole condition and ends in the refusal below.
    if (a == "--race" && hasValue && cli::ParseDecimal(argv[i + 1], 0xFFFE, &race)) ++i;
    else if (a == "--length" && hasValue && cli::ParseDecimal(argv[i + 1], 100, &length)) ++i;
    else if (a == "--seed" && hasValue && cli::ParseNumber(argv[i + 1], 0xFFFFFFFFu, &seed)) ++i;
    else if (a == "--db" && hasValue) dbPath = argv[++i];
    else {
      return cli::Refuse("bad argument \"" + a + "\"");
    }
  }
  std::vector<u8> image;
  std::string error;
  if (!dbPath.empty()) {
    if (!cli::ReadFile(dbPath, &image, &error)) {
      std::fprintf(stderr, "racesim: %s\n", error.c_str());
      return 1;
    }
  } else if (!dbbuild::WithEngine([&] { return dbbuild::BuildImage(dbbuild::kVeltraSource, &image, &error); })) {
    std::fprintf(stderr, "racesim: sample database: %s\n", error.c_str());
    return 1;
  }
  if (!Up(image, &error)) {
    std::fprintf(stderr, "racesim: %s\n", error.c_str());
    return 1;
  }
  // Starts at 0 and the result of Run is not looked at, so a statement that stores nothing is also
  // reported as an unknown race.
  u32 known = 0;
  Run("select count(*) into :u32 from 'ECAR' where 'DIAR' = :u32", &known, u32(race));
  if (known == 0) {
    std::fprintf(stderr, "racesim: no race %u in the database\n", unsigned(race));
    return 1;
  }
  Run("update 'FNIG' set 'DIAR' = :u32 and 'LPMN' = :u32 and 'LLPN' = :u32", u32(race), 1u, 1u);
  Run("update 'LPGC' set 'NLRS' = :u32", u32(length));
  InitRand(u32(seed));
  GameSetGameMode(GAMEMODE_SEASON);
  GameManagerInit();
  // Nobody drives: the player's car races as a computer car would.
  RSIM_Init();
  TrackInit();
  // Adds the bit to the sessions already set instead of replacing them. The appointment below
  // carries the same 0x20, so change both together.
  GameSetRaceSessions(u16(GameGetRaceSessions() | 0x20));
  RMOSetRaceId(u16(race));
  SeasonAppointmentT appt{};
  appt.raceId = u16(race);
  appt.sessions = 0x20;
  _RSIM_QueueAppointment(&appt);
  RSIM_SetSimulationActivity(1);
  const s32 racers = GameGetNumRacers();
  s32 laps = 0;
  // Maps a finishing position to a racer index: if racer 7 has position 0, order[0] is 7 and
  // prints as place 1. A place that stays -1 is skipped when printing.
  std::vector<s32> order(racers, -1);
  struct Row {
    // Longer names are cut by snprintf to 39 characters and the terminating zero.
    char name[40];
  };
  std::vector<Row> rows(racers);
  // Static because the results hook is a lambda without captures and can reach this only as a
  // static. It refers to locals of Main, so it must not be called after Main returns.
  static std::function<void()> grab;
  grab = [&] {
    // Runs inside the results hook, where the lap count, names and positions are copied out. The
    // laps, times and speeds of the table are read after the simulation has returned.
    laps = GameGetNumLaps();
    for (s32 i = 0; i < racers; ++i) {
      const Car_t* car = &cars[i];
      std::snprintf(rows[i].name, sizeof rows[i].name, "%s %s", car->pInfo->szFirstName, car->pInfo->szLastName);
      const s32 p = RMOGetRacePosition(i);
      // Positions outside the table are dropped. If two racers reported the same one, the higher
      // racer index would stay.
      if (p >= 0 && p < racers) order[p] = i;
    }
  };
  _RSIM_pfnResultsReady = [] { grab(); };
  RSIM_SimulateAppt();
  // Cleared once the appointment is done, so nothing calls grab after the locals it refers to are
  // gone.
  _RSIM_pfnResultsReady = nullptr;
  RSIM_SetSimulationActivity(0);
  std::printf("race %u, %d laps of %.3f miles, %d racers, seed %llu\n", unsigned(race), laps,
              double(_RSIMRaceInfo.fTrackLength), racers, static_cast<unsigned long long>(seed));
  std::printf("%-4s %-30s %5s %5s %10s %8s %7s\n", "pos", "driver", "laps", "led", "time", "fastest", "mph");
  for (s32 p = 0; p < racers; ++p) {
    const s32 i = order[p];
    if (i < 0) continue;
    std::printf("%-4d %-30s %5d %5u %10.3f %8.3f %7.2f\n", p + 1, rows[i].name, RMOGetLapNum(i),
                unsigned(RMOLapsLeadGetCount(u8(i))), double(RMOGetRaceFinishTime(i)), double(RMOGetFastestLapTime(i)),
                double(RMOGetTopSpeed(i)));
  }
  std::printf("cautions %d, lead changes %d\n", RMOCalculateNumCautionFlags(), RMOCalculateNumLeadChanges());
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("racesim", kUsage, Main, argc, argv); }
