// Flow modules: database and save data.
#include <cstdio>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/NGC/main/platform_main.h"
#include "platform/memmap.h"
#include "game/race/racecamera.h"
#include "Source/Common/MemoryCard/memcard.h"
#include "game/db/dbutil.h"
#include "game/db/memcardgroup.h"
#include "game/db/savefile.h"
#include "game/db/userfile.h"
#include "game/modes/seasonmgr.h"
#include "game/flow/fmmodules.h"

// Whether FMSpeedZone loaded the speed-zone database.
static u8 _FMSpeedZoneLoaded;

// ---- FMDB
// Brings up the engine, the statement compiler and vrdb loaded from
// "veltra.db". A failed step undoes the earlier ones and leaves a message
// for start-up, which stops the program instead of running without data.
namespace {
// One size serves both as the engine's memory limit and as the size asked for DB_VRDB.
constexpr u32 kDbMemory = plat::kDbHeapSize;
constexpr u8 kPlayerCount = 4;
// delete from 'TSCC'
constexpr char kSqlClearCarSetups[] = "\x95 \x96 'TSCC'";
// insert into 'TSCC' * select * from 'TSCD'
constexpr char kSqlCopyDefaultSetups[] = "\x92 \x97 'TSCC' * \x91 * \x96 'TSCD'";
// update 'TSCC' set 'DILP' = :i32 where 'DILP' = :i32
constexpr char kSqlClaimSetups[] = "\x9C 'TSCC' \x9E 'DILP' = \x82 \x94 'DILP' = \x82";
// delete from :ref
constexpr char kSqlDeleteAll[] = "\x95 \x96 \x8C";
// insert into :ref * select * from :ref
constexpr char kSqlCopyAll[] = "\x92 \x97 \x8C * \x91 * \x96 \x8C";

u8 _FMDBUp;
char _FMDBError[160];

// Gives each of the four players an own copy of the default setups. Each pass copies the defaults
// and then changes DILP from -1 to the player number, so pass 1 leaves the rows marked 0 alone and
// claims only fresh ones. Copy and claim must alternate: two copies in a row would both go to one
// player. This relies on the default rows carrying -1.
void nmDBSetDefaultCarSetup() {
  QDbCompilePerformOp(nullptr, kSqlClearCarSetups);
  for (s32 player = 0; player < kPlayerCount; ++player) {
    QDbCompilePerformOp(nullptr, kSqlCopyDefaultSetups);
    QDbCompilePerformOp(nullptr, kSqlClaimSetups, player, -1);
  }
}

// Walks a list of lists: a null pointer ends the outer one and a pair with backup 0 ends each
// inner one. Each backup table is emptied before the copy, so running this again replaces the rows
// and doesn't double them.
void nmDBSetDefaultBackupTables() {
  for (const DbUtilTablePair_t* const* list = aDbUtilBackupLists; *list; ++list) {
    for (const DbUtilTablePair_t* p = *list; p->backup != 0; ++p) {
      QDbCompilePerformOp(nullptr, kSqlDeleteAll, p->backup);
      QDbCompilePerformOp(nullptr, kSqlCopyAll, p->backup, p->source);
    }
  }
}

// Mode 1 gives 16:9, about 1.78, and any other mode 4:3, about 1.33.
void nmDBDefaultWidescreen() { VptManagerSetAspectRatio(GlibGetWidescreenMode() == 1 ? 16.0f / 9.0f : 4.0f / 3.0f); }

// Codes without a text of their own share the default one; _FMDBFail prints the number beside it,
// so they can still be told apart.
const char* _FMDBErrorText(int err) {
  switch (err) {
    case -1: return "missing or unreadable";
    case QDB_ERROR_NOMEM: return "out of database memory";
    case QDB_ERROR_IO_FAILED: return "not a whole database image";
    case QDB_ERROR_VERSION_MISMATCH: return "database image of another version";
    case QDB_ERROR_IO_CRC: return "database image checksum mismatch";
    case QDB_ERROR_IO_BADSTREAM: return "damaged database image";
    default: return "database error";
  }
}

void _FMDBFail(const char* step, int err) {
  // A missing file coded -1 reads "veltra.db: missing or unreadable (code -1)". Longer messages
  // are cut to 159 characters and stay terminated.
  std::snprintf(_FMDBError, sizeof _FMDBError, "%s: %s (code %d)", step, _FMDBErrorText(err), err);
}

// Undoes the start as far as it went.
void _FMDBTearDown(u8 created, u8 sql, u8 engine) {
  // The flags mirror how far the start came, from 0, 0, 0 when the engine failed to 1, 1, 1 when
  // loading veltra.db failed. Parts are released in reverse order of creation.
  if (created) QDbDestroy(DB_VRDB);
  if (sql) QDbSQLShutdown();
  if (engine) QDbShutdown();
  // Needed for the first two failures, which leave the start while the override is still
  // MEM_HEAP_MAIN.
  QDbExtMemSetOverrideHeapID(0);
  QDbExtShutdown();
}
}  // namespace

// Null means the last start left no error. The text lives in a static buffer that the next start
// overwrites, so callers shouldn't keep the pointer.
const char* FMDBGetStartError() { return _FMDBError[0] ? _FMDBError : nullptr; }

static const FlowModuleListEntryT _FMDBDependencies[] = {{&FMResource}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleDBC, FMDB, "DB", _FMDBDependencies, nullptr)
u32 FlowModuleDBC::GSStart() {
  _FMDBError[0] = '\0';
  QDbInitParms_t parms;
  QDbSetDefaultInitParms(&parms);
  parms.uMaxMem = kDbMemory;
  QDbExtInit(&_VeltraMainInit_DBHeap);
  // Covers the engine, the compiler and the creation of the database, and ends before veltra.db is
  // loaded.
  QDbExtMemSetOverrideHeapID(MEM_HEAP_MAIN);
  int err = int(QDbInit(&parms));
  if (err != QDB_ERROR_NONE) {
    _FMDBFail("database engine", err);
    _FMDBTearDown(0, 0, 0);
    // A failure also returns 1. It shows only through FMDBGetStartError, and _FMDBUp stays 0 so
    // that the stop won't tear down a second time.
    return 1;
  }
  err = int(QDbSQLInit(5, 1270, 400, 30, 150));
  if (err != QDB_ERROR_NONE) {
    _FMDBFail("statement compiler", err);
    _FMDBTearDown(0, 0, 1);
    return 1;
  }
  err = int(QDbCreate(DB_VRDB, kDbMemory));
  // Cleared before err is looked at, so success and failure alike go on without the override.
  QDbExtMemSetOverrideHeapID(0);
  if (err != QDB_ERROR_NONE) {
    _FMDBFail("game database", err);
    _FMDBTearDown(0, 1, 1);
    return 1;
  }
  err = DbUtilLoadPrimaryDB();
  if (err != QDB_ERROR_NONE) {
    _FMDBFail("veltra.db", err);
    _FMDBTearDown(1, 1, 1);
    return 1;
  }
  // Pushed only after the load has succeeded, so no failure path has to pop it and the one pop in
  // GSStop matches.
  QDbTblDefaultDbPush(DB_VRDB, nullptr, nullptr);
  nmDBSetDefaultCarSetup();
  // Follows the car setup step, so the backups are taken from the tables as that step left them.
  nmDBSetDefaultBackupTables();
  nmDBDefaultWidescreen();
  UnlockRefresh();
  _FMDBUp = 1;
  return 1;
}
u32 FlowModuleDBC::GSStop() {
  // After a failed start _FMDBTearDown has already released everything, so there is nothing left
  // to stop.
  if (!_FMDBUp) return 1;
  QDbTblDefaultDbPop();
  QDbDestroy(DB_VRDB);
  QDbSQLShutdown();
  QDbShutdown();
  QDbExtShutdown();
  _FMDBUp = 0;
  return 1;
}

// ---- FMDBConst
static const FlowModuleListEntryT _FMDBConstDependencies[] = {{&FMDB}, {&FMSort}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleDBConstC, FMDBConst, "DB Constants", _FMDBConstDependencies, nullptr)
u32 FlowModuleDBConstC::GSStart() {
  DBCInit();
  return 1;
}
u32 FlowModuleDBConstC::GSStop() {
  DBCShutdown();
  return 1;
}

// ---- FMLightning
static const FlowModuleListEntryT _FMLightningDependencies[] = {{&FMDB}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLightningC, FMLightning, "Lightning Module", _FMLightningDependencies, nullptr)
u32 FlowModuleLightningC::GSStart() {
  DbUtilLoadGameModeDB(0);
  // Repeats the refresh made at the end of the FMDB start, now with the game-mode data loaded.
  UnlockRefresh();
  return 1;
}
u32 FlowModuleLightningC::GSStop() {
  DbUtilResetDB();
  return 1;
}

// ---- FMMemoryCard
static const FlowModuleListEntryT _FMMemoryCardDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMemoryCardC, FMMemoryCard, "MemoryCard", _FMMemoryCardDependencies, nullptr)
u32 FlowModuleMemoryCardC::GSStart() {
  MemCInit();
  MemCSetDeviceChangeCallback(DbUserFileDeviceStatusCallback);
  LLmcOpenIconResource();
  return 1;
}
u32 FlowModuleMemoryCardC::GSStop() {
  // The icon resource was opened last and is closed first, while the memory card code is still up.
  LLmcCloseIconResource();
  MemCShutdown();
  return 1;
}

// ---- FMMemoryCardVeltra
static const FlowModuleListEntryT _FMMemoryCardVeltraDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMMemoryCardVeltraAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMemoryCardVeltraC, FMMemoryCardVeltra, "MemoryCardVELTRA", _FMMemoryCardVeltraDependencies, _FMMemoryCardVeltraAntiDependencies)
u32 FlowModuleMemoryCardVeltraC::GSStart() {
  MemoryCardStartGroup();
  MemoryCardSetPort(MEMC_PORT_1);
  MemoryCardSetPollingType(79);
  // Polling is switched on last, once the port and the polling type are set.
  MemoryCardEnablePolling(1);
  return 1;
}
u32 FlowModuleMemoryCardVeltraC::GSStop() {
  MemoryCardStopGroup();
  return 1;
}

// ---- FMSpeedZone
static const FlowModuleListEntryT _FMSpeedZoneDependencies[] = {{&FMDB}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSpeedZoneC, FMSpeedZone, "SpeedZone Module", _FMSpeedZoneDependencies, nullptr)
u32 FlowModuleSpeedZoneC::GSStart() {
  // Started again at stop time when the career group's state changed.
  _FMSpeedZoneLoaded = flowManager.IsGroupStarted(FG_CAREER) ? 0 : 1;
  // Skipped while the career group is started; the flag then stays 0 and the stop doesn't reset a
  // database that this module never loaded.
  if (_FMSpeedZoneLoaded) DbUtilLoadGameModeDB(2);
  return 1;
}
u32 FlowModuleSpeedZoneC::GSStop() {
  if (_FMSpeedZoneLoaded) DbUtilResetDB();
  _FMSpeedZoneLoaded = 0;
  return 1;
}

// ---- FMUserFiles
static const FlowModuleListEntryT _FMUserFilesDependencies[] = {{&FMUserProfiles}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleUserFilesC, FMUserFiles, "User Files", _FMUserFilesDependencies, nullptr)
u32 FlowModuleUserFilesC::GSStart() {
  DbUserFileInit();
  return 1;
}
u32 FlowModuleUserFilesC::GSStop() {
  DbUserFileShutdown();
  return 1;
}

// ---- FMUserProfiles
static const FlowModuleListEntryT _FMUserProfilesDependencies[] = {{&FMDB}, {&FMDBConst}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleUserProfilesC, FMUserProfiles, "User Profiles", _FMUserProfilesDependencies, nullptr)
u32 FlowModuleUserProfilesC::GSStart() { return 1; }
u32 FlowModuleUserProfilesC::GSStop() { return 1; }

// ---- FMUserProfilesInGame
static const FlowModuleListEntryT _FMUserProfilesInGameDependencies[] = {{&FMUserProfiles}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleUserProfilesInGameC, FMUserProfilesInGame, "User Profiles (in-game)", _FMUserProfilesInGameDependencies, nullptr)
u32 FlowModuleUserProfilesInGameC::GSStart() { return 1; }
u32 FlowModuleUserProfilesInGameC::GSStop() { return 1; }
