// Database utilities: the constants buffer, the loads of the game and mode
// databases, table resets, mode backups, the favourite driver, enum display
// texts, the demo race and the size-counting image backend.
//
// Everything works on the game database vrdb through the default-database
// statements, on the main thread.
#pragma once
#include "Source/Common/q7db/q7db.h"
#include "platform/types.h"

// The game database's id.
inline constexpr u32 DB_VRDB = 0x76726462u;  // 'vrdb'

// [SECTION] Constants buffer
inline constexpr u32 DBC_BUFFER_BYTES = 704;  // 176 four-byte slots
inline constexpr u32 DBC_MAX_TABLES = 199;
inline constexpr u32 DBC_MAX_COLUMNS = 200;
// 176 big-endian slots of the constant tables' numbers; null until the first
// refresh, rewritten in place by later ones.
extern u8* DBC_Buffer;
// Same as DBCRefresh.
int DBCInit();
// Flattens the constant tables into DBC_Buffer; 0 or the code of the last
// database call that failed. A failed catalogue query leaves the buffer as it was.
int DBCRefresh();
// Frees DBC_Buffer and sets it to null; the heap's result.
int DBCShutdown();
// Sort callback for 32-bit ids: the value at b minus the value at a, so a
// descending sort call orders ids upward.
int DbUtilCompareRefs(const void* a, const void* b);

// [SECTION] Loads and resets
// Reads "veltra.db" whole and loads it into vrdb, replacing its contents.
// Returns 0, or the file layer's (negative) or the database's error, so that
// start-up can stop instead of running on a half-loaded database.
int DbUtilLoadPrimaryDB();
// Loads a mode database (resource 0 lightning, 1 career, 2 speed zone,
// 3 credits of "gmodedb.dat") into vrdb, replacing the tables it holds.
// Returns 0, or QDB_ERROR_IO_FAILED when the file or entry cannot be read,
// or the database's error.
int DbUtilLoadGameModeDB(u8 index);
// Empties or destroys the tables listed in SRDC, reloads the emptied ones
// from "veltra.db" and rebuilds the unlocked content.
void DbUtilResetDB();

// [SECTION] Mode backups
// {backup table, working table}, ended by a pair whose first id is 0.
struct DbUtilTablePair_t {
  u32 backup;
  u32 source;
};
extern const DbUtilTablePair_t aCareerTables[];
extern const DbUtilTablePair_t aSeasonTables[];
extern const DbUtilTablePair_t aDravinTables[];
extern const DbUtilTablePair_t aQuickRaceTables[];
// The four lists, null-terminated: career, season, play-off, quick race.
extern const DbUtilTablePair_t* const aDbUtilBackupLists[];
// Copies a mode's working tables into its backups (group 3 quick race,
// 4 season, 5 career, 13 play-off; others do nothing); unless noQuickRace,
// the quick-race working state comes back afterwards.
void DbUtilBackupData(s32 group, u8 noQuickRace);
// Copies a mode's backups into the working tables; unless noQuickRace, the
// quick-race working state is parked first.
void DbUtilRestoreData(s32 group, u8 noQuickRace);

// [SECTION] Favourite driver and display texts
int FavoriteDriverSet(int driverId, int series);
int FavoriteDriverClear();
// True only when a favourite is chosen; a failed read counts as none.
bool FavoriteDriverGet(int* driverId, int* series);
// Copies the SIDE text of the table's row whose LAVE is value into out
// (empty when there is none); the single-row query's result.
int DbGetEnumDisplay(u32 tableId, int value, char* out);

// [SECTION] Demo race
// Picks an attract-mode race weighted by HCDR and sets the field up for it;
// sets game mode 3 and the race id.
void DbUtilStartDemoRace();
// The demo race on a given race id (its own series); returns that series, -1
// for a race id with no row.
int DbUtilStartDemoRaceOn(u16 race);

// [SECTION] Size-counting backend
// The location is the caller's u32 counter: opening zeroes it, each write
// adds its length; reads fail and no padding is added.
extern const QDbIOCallback_t qdb_SizeCalcCallback;
