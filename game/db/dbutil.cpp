// Database utilities.
//
// [SECTION] Statements and ids
// [SECTION] Loads and resets
// [SECTION] Mode backups
// [SECTION] Favourite driver and display texts
// [SECTION] Demo race
// [SECTION] Size-counting backend
#include "game/db/dbutil.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/audio/music.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/seasonmgr.h"
#include "game/time/gamerand.h"

// ---- [SECTION] Statements and ids --------------------------------------------------
namespace {
constexpr u32 Id(const char (&s)[5]) {
  return (u32(u8(s[0])) << 24) | (u32(u8(s[1])) << 16) | (u32(u8(s[2])) << 8) | u32(u8(s[3]));
}

// Stored statement texts: keywords and markers are single token bytes.
// delete from :ref
constexpr char kSqlDeleteAll[] = "\x95 \x96 \x8C";
// insert into :ref * select * from :ref
constexpr char kSqlCopyAll[] = "\x92 \x97 \x8C * \x91 * \x96 \x8C";
// declare :cursor cursor for select * from 'SRDC'
constexpr char kSqlResetList[] = "\xA4 \x8A \xA7 \xA9 \x91 * \x96 'SRDC'";
// fetch next :cursor 'MANT' into :str and 'TLED' into :u8
constexpr char kSqlResetFetch[] = "\x93 next \x8A 'MANT' \x97 \x88 \xB8 'TLED' \x97 \x83";
// update 'CDVF' set 'DIRD' = :i32 and 'SRES' = :i32 and 'CLES' = :u32
constexpr char kSqlFavSet[] = "\x9C 'CDVF' \x9E 'DIRD' = \x82 \xB8 'SRES' = \x82 \xB8 'CLES' = \x85";
// select 'DIRD' into :i32 and 'SRES' into :i8 and 'CLES' into :u8 from 'CDVF'
constexpr char kSqlFavGet[] = "\x91 'DIRD' \x97 \x82 \xB8 'SRES' \x97 \x80 \xB8 'CLES' \x97 \x83 \x96 'CDVF'";
// select 'SIDE' into :str from :ref where 'LAVE' = :i32
constexpr char kSqlEnumDisplay[] = "\x91 'SIDE' \x97 \x88 \x96 \x8C \x94 'LAVE' = \x82";
// declare :cursor cursor for select * from 'ECAR' where 'HCDR' > 0 and 'SRES' = :i32
constexpr char kSqlDemoRaces[] = "\xA4 \x8A \xA7 \xA9 \x91 * \x96 'ECAR' \x94 'HCDR' > 0 \xB8 'SRES' = \x82";
// fetch next :cursor 'HCDR' into :i8 and 'DIAR' into :u16
constexpr char kSqlDemoRaceFetch[] = "\x93 next \x8A 'HCDR' \x97 \x80 \xB8 'DIAR' \x97 \x84";
// update 'FNIG' set 'LPMN' = 1 and 'LLPN' = 1 and 'PYTR' = 4
constexpr char kSqlDemoSettings[] = "\x9C 'FNIG' \x9E 'LPMN' = 1 \xB8 'LLPN' = 1 \xB8 'PYTR' = 4";
// update 'PMRC' set 'DILP' = -1
constexpr char kSqlNoPlayerCars[] = "\x9C 'PMRC' \x9E 'DILP' = -1";
// declare :cursor cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC'
//   where 'SRAC'.'CRCC' = 1 and 'SRAC'.'SRES' = :i32 and 'SRAC'.'PYTC' != 3 and 'SRAC'.'TACD' = 0
constexpr char kSqlPlayerCars[] =
    "\xA4 \x8A \xA7 \xA9 \x91 * \x96 'PMRC' \x98 \x99 'SRAC' \x9D 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94 "
    "'SRAC'.'CRCC' = 1 \xB8 'SRAC'.'SRES' = \x82 \xB8 'SRAC'.'PYTC' != 3 \xB8 'SRAC'.'TACD' = 0";
// fetch next :cursor 'PMRC'.'DIRC' into :u16
constexpr char kSqlPlayerCarFetch[] = "\x93 next \x8A 'PMRC'.'DIRC' \x97 \x84";
// update 'PMRC' set 'DILP' = 0 where 'DIRC' = :u32
constexpr char kSqlPlayerCarSet[] = "\x9C 'PMRC' \x9E 'DILP' = 0 \x94 'DIRC' = \x85";
// declare :cursor cursor for select * from 'SRAC' where 'SRES' = :i32
constexpr char kSqlSeriesCars[] = "\xA4 \x8A \xA7 \xA9 \x91 * \x96 'SRAC' \x94 'SRES' = \x82";
// fetch next :cursor 'DIRC' into :u16
constexpr char kSqlSeriesCarFetch[] = "\x93 next \x8A 'DIRC' \x97 \x84";
// update 'PMRC' set 'TTSD' = 2 where 'DIRC' = :u32 and 'TTSD' = -1
constexpr char kSqlSeriesCarStart[] = "\x9C 'PMRC' \x9E 'TTSD' = 2 \x94 'DIRC' = \x85 \xB8 'TTSD' = -1";

constexpr char kPrimaryDbName[] = "veltra.db";
constexpr char kGameModeDbName[] = "gmodedb.dat";

// A catalogue string holds an id with its first character in the lowest byte.
u32 IdFromString(const char* s) {
  u32 id = 0;
  for (u32 i = 0; i < 4 && s[i]; ++i) id |= u32(u8(s[i])) << (8 * i);
  return id;
}

// Declares a cursor; on success or an empty result the query exists and
// must be released. Returns the declare's code.
template <class... A>
QDbErrorE Declare(QDbExprCursor_t* c, const char* sql, A... args) {
  *c = {};
  QDbReturn_t ret{};
  return QDbCompilePerformOp(&ret, sql, c, args...);
}
void Release(QDbExprCursor_t* c, QDbErrorE declared) {
  if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(c);
}
}  // namespace

// ---- [SECTION] Loads and resets ------------------------------------------------------
int DbUtilLoadPrimaryDB() {
  s32 h = FileOpenFileDevice(kPrimaryDbName, FILE_DEVICE_DEFAULT);
  if (h < 0) return -1;
  const s32 length = FileGetLength(h);
  FileClose(h);
  if (length <= 0) return -1;
  void* block = MemHAllocMem(MEM_HEAP_MAIN, u32(length), 0, 0);
  if (!block) return QDB_ERROR_NOMEM;
  s32 got = 0;
  if (FileReadFileDeviceToBuf(kPrimaryDbName, FILE_DEVICE_DEFAULT, block, &got) != 0 || got != length) {
    MemFree(block);
    return -1;
  }
  const QDbErrorE err = QDbExtLoadFromMemory(DB_VRDB, block, u32(length), QDB_LOADTYPE_REPLACE);
  MemFree(block);
  return int(err);
}

int DbUtilLoadGameModeDB(u8 index) {
  ResFileT* file = ResOpenDevice(kGameModeDbName, FILE_DEVICE_DEFAULT);
  if (!file) return QDB_ERROR_IO_FAILED;
  QDbIOResSpecT where{file, index};
  const QDbErrorE err = QDbLoad(DB_VRDB, &where, QDB_LOADTYPE_TABLEREPLACE, &qdbioresCallback);
  ResClose(file);
  return int(err);
}

void DbUtilResetDB() {
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlResetList, &c);
  const u32 n = declared == QDB_ERROR_NONE ? ret.rowsAffected : 0;
  u32* list = static_cast<u32*>(MemHAllocMem(MEM_HEAP_MAIN, (n + 1) * sizeof(u32), 0, 0));
  u32 listed = 0;
  if (declared == QDB_ERROR_NONE && list) {
    for (;;) {
      MusicProcess();
      char name[64] = {};
      u8 kind = 0;
      if (QDbCompilePerformOp(nullptr, kSqlResetFetch, &c, name, &kind) != QDB_ERROR_NONE) break;
      const u32 table = IdFromString(name);
      if (kind == 1) {
        if (QDbCompilePerformOp(nullptr, kSqlDeleteAll, table) != QDB_ERROR_NONE) break;
        if (listed < n) list[listed++] = table;
      } else if (kind == 2) {
        QDbTblDestroy(DB_VRDB, table);
      }
    }
  }
  MusicProcess();
  Release(&c, declared);
  if (list) {
    list[listed] = QDB_REF_END;
    if (listed > 0)
      QDbTblLoadMulti(DB_VRDB, list, const_cast<char*>(kPrimaryDbName), QDB_LOADTYPE_TABLEAPPEND, &qdbiofioCallback);
    MemFree(list);
  }
  UnlockRefresh();
}

// ---- [SECTION] Mode backups ----------------------------------------------------------
#define DBU_PAIR(b, s) {Id(b), Id(s)}
const DbUtilTablePair_t aCareerTables[] = {
    DBU_PAIR("CRPA", "PRPA"), DBU_PAIR("CTWA", "DTWA"), DBU_PAIR("CKWA", "YKWA"), DBU_PAIR("CMRC", "PMRC"),
    DBU_PAIR("CIWC", "NIWC"), DBU_PAIR("CQRD", "SQRD"), DBU_PAIR("CPSD", "LPSD"), DBU_PAIR("CSRD", "SSRD"),
    DBU_PAIR("CIWP", "NIWP"), DBU_PAIR("CHCS", "DHCS"), DBU_PAIR("CDES", "TDES"), DBU_PAIR("CWHS", "NWHS"),
    DBU_PAIR("ACGS", "PPGS"), DBU_PAIR("CTSS", "TSRS"), DBU_PAIR("CNWR", "NIWR"), DBU_PAIR("CNIG", "FNIG"),
    // Ours: the open winners, the garage, the car record and its colours, and
    // the cars, whose popularity the career moves.
    DBU_PAIR("CNWN", "NWNW"), DBU_PAIR("CRGC", "GRGC"), DBU_PAIR("CACC", "RACC"), DBU_PAIR("CAPC", "LAPC"),
    DBU_PAIR("CRAC", "SRAC"),
    {0, 0},
};
const DbUtilTablePair_t aSeasonTables[] = {
    DBU_PAIR("SRPA", "PRPA"), DBU_PAIR("STWA", "DTWA"), DBU_PAIR("SKWA", "YKWA"), DBU_PAIR("SMRC", "PMRC"),
    DBU_PAIR("SIWC", "NIWC"), DBU_PAIR("EQRD", "SQRD"), DBU_PAIR("SPSD", "LPSD"), DBU_PAIR("ESRD", "SSRD"),
    DBU_PAIR("SIWP", "NIWP"), DBU_PAIR("SHCS", "DHCS"), DBU_PAIR("SDES", "TDES"), DBU_PAIR("SWHS", "NWHS"),
    DBU_PAIR("ESGS", "PPGS"), DBU_PAIR("STSS", "TSRS"), DBU_PAIR("SNWR", "NIWR"), DBU_PAIR("SNIG", "FNIG"),
    // Ours: the open winners.
    DBU_PAIR("SNWN", "NWNW"),
    {0, 0},
};
// The play-off keeps no backup of NWHS, and none of the open winners: it
// runs no all-star race.
const DbUtilTablePair_t aDravinTables[] = {
    DBU_PAIR("FRPA", "PRPA"), DBU_PAIR("FTWA", "DTWA"), DBU_PAIR("FKWA", "YKWA"), DBU_PAIR("FMRC", "PMRC"),
    DBU_PAIR("FIWC", "NIWC"), DBU_PAIR("FQRD", "SQRD"), DBU_PAIR("FPSD", "LPSD"), DBU_PAIR("FSRD", "SSRD"),
    DBU_PAIR("FIWP", "NIWP"), DBU_PAIR("FHCS", "DHCS"), DBU_PAIR("FDES", "TDES"), DBU_PAIR("HCGS", "PPGS"),
    DBU_PAIR("HTSS", "TSRS"), DBU_PAIR("HNWR", "NIWR"), DBU_PAIR("HNIG", "FNIG"),
    {0, 0},
};
const DbUtilTablePair_t aQuickRaceTables[] = {DBU_PAIR("QPGS", "PPGS"), {0, 0}};
#undef DBU_PAIR
const DbUtilTablePair_t* const aDbUtilBackupLists[] = {aCareerTables, aSeasonTables, aDravinTables,
                                                        aQuickRaceTables, nullptr};

namespace {
const DbUtilTablePair_t* GroupTables(s32 group) {
  switch (group) {
    case FG_QUICK_RACE: return aQuickRaceTables;
    case FG_SEASON: return aSeasonTables;
    case FG_CAREER: return aCareerTables;
    case FG_DRAVIN: return aDravinTables;
    default: return nullptr;
  }
}
void CopyTable(u32 dest, u32 src) {
  QDbCompilePerformOp(nullptr, kSqlDeleteAll, dest);
  QDbCompilePerformOp(nullptr, kSqlCopyAll, dest, src);
}
}  // namespace

void DbUtilBackupData(s32 group, u8 noQuickRace) {
  const DbUtilTablePair_t* list = GroupTables(group);
  if (!list) return;
  for (const DbUtilTablePair_t* p = list; p->backup != 0; ++p) CopyTable(p->backup, p->source);
  if (noQuickRace == 0 && group != FG_QUICK_RACE) DbUtilRestoreData(FG_QUICK_RACE, 0);
}

void DbUtilRestoreData(s32 group, u8 noQuickRace) {
  const DbUtilTablePair_t* list = GroupTables(group);
  if (!list) return;
  if (noQuickRace == 0 && group != FG_QUICK_RACE) DbUtilBackupData(FG_QUICK_RACE, 0);
  for (const DbUtilTablePair_t* p = list; p->backup != 0; ++p) CopyTable(p->source, p->backup);
}

// ---- [SECTION] Favourite driver and display texts --------------------------------------
int FavoriteDriverSet(int driverId, int series) {
  return int(QDbCompilePerformOp(nullptr, kSqlFavSet, driverId, series, 1u));
}

int FavoriteDriverClear() { return int(QDbCompilePerformOp(nullptr, kSqlFavSet, -1, -1, 0u)); }

bool FavoriteDriverGet(int* driverId, int* series) {
  s32 driver = -1;
  s8 s = -1;
  u8 chosen = 0;
  const QDbErrorE err = QDbCompilePerformOp(nullptr, kSqlFavGet, &driver, &s, &chosen);
  if (err != QDB_ERROR_NONE) return false;
  if (driverId) *driverId = driver;
  if (series) *series = s;
  return chosen == 1;
}

int DbGetEnumDisplay(u32 tableId, int value, char* out) {
  out[0] = '\0';
  return int(QDbCompilePerformOp(nullptr, kSqlEnumDisplay, out, tableId, value));
}

// ---- [SECTION] Demo race -------------------------------------------------------------
namespace {
constexpr int kDemoSeries = 4;
// Random draws before the series are tried in turn, so a database with no
// weighted race for some series cannot stall the attract mode.
constexpr int kDemoSeriesDraws = 16;

// Opens the weighted races of a series that has some; -1 when none has.
int OpenDemoRaces(QDbExprCursor_t* c) {
  for (int i = 0; i < kDemoSeriesDraws + kDemoSeries; ++i) {
    const int s = i < kDemoSeriesDraws ? Rand32(kDemoSeries) : i - kDemoSeriesDraws;
    const QDbErrorE e = Declare(c, kSqlDemoRaces, s);
    if (e == QDB_ERROR_NONE) return s;
    Release(c, e);
  }
  return -1;
}

u16 PickDemoRace(QDbExprCursor_t* c) {
  s32 total = 0;
  s8 weight = 0;
  u16 race = 0;
  while (QDbCompilePerformOp(nullptr, kSqlDemoRaceFetch, c, &weight, &race) == QDB_ERROR_NONE) total += weight;
  c->CurrentRow = 0;
  s32 r = Rand32(total);
  while (QDbCompilePerformOp(nullptr, kSqlDemoRaceFetch, c, &weight, &race) == QDB_ERROR_NONE) {
    r -= weight;
    if (r < 0) return race;
  }
  return 0xFFFF;
}
}  // namespace

namespace {
// Steps 4 to 7 of a demo race: settings, mode and race id, the player's car
// and the series' starters.
void DemoRaceSetUp(int series, u16 race) {
  QDbExprCursor_t c{};
  QDbCompilePerformOp(nullptr, kSqlDemoSettings);
  GameSetGameMode(3);
  GameSetRaceId(race);

  QDbCompilePerformOp(nullptr, kSqlNoPlayerCars);
  QDbErrorE e = Declare(&c, kSqlPlayerCars, series);
  if (e == QDB_ERROR_NONE) {
    u16 car = 0;
    if (QDbCompilePerformOp(nullptr, kSqlPlayerCarFetch, &c, &car) == QDB_ERROR_NONE)
      QDbCompilePerformOp(nullptr, kSqlPlayerCarSet, u32(car));
  }
  Release(&c, e);

  e = Declare(&c, kSqlSeriesCars, series);
  if (e == QDB_ERROR_NONE) {
    u16 car = 0;
    while (QDbCompilePerformOp(nullptr, kSqlSeriesCarFetch, &c, &car) == QDB_ERROR_NONE)
      QDbCompilePerformOp(nullptr, kSqlSeriesCarStart, u32(car));
  }
  Release(&c, e);
}
}  // namespace

void DbUtilStartDemoRace() {
  QDbExprCursor_t c{};
  const int series = OpenDemoRaces(&c);
  u16 race = 0xFFFF;
  if (series >= 0) {
    race = PickDemoRace(&c);
    QDbSQLDestroyCursor(&c);
  }
  DemoRaceSetUp(series, race);
}

int DbUtilStartDemoRaceOn(u16 race) {
  const s32 series = GameGetSeriesFromRaceId(race);
  DemoRaceSetUp(series, race);
  return series;
}

// ---- [SECTION] Size-counting backend ---------------------------------------------------
namespace {
QDbErrorE _FakeIO_Open(void* state, u32, void* where, u8) {
  if (!where) return QDB_ERROR_IO_FAILED;
  *static_cast<u32**>(state) = static_cast<u32*>(where);
  *static_cast<u32*>(where) = 0;
  return QDB_ERROR_NONE;
}
QDbErrorE _FakeIO_Close(void*) { return QDB_ERROR_NONE; }
QDbErrorE _FakeIO_Read(void*, void*, u32, u32*) { return QDB_ERROR_BADARGUMENT; }
QDbErrorE _FakeIO_Write(void* state, void*, u32 length, u32* written) {
  u32* counter = state ? *static_cast<u32**>(state) : nullptr;
  if (!counter) return QDB_ERROR_BADARGUMENT;
  *counter += length;
  *written = length;
  return QDB_ERROR_NONE;
}
u32 _FakeIO_CalcPadding(u32) { return 0; }
}  // namespace

// The state is the counter pointer, a host pointer wide.
const QDbIOCallback_t qdb_SizeCalcCallback = {_FakeIO_Open, _FakeIO_Close, _FakeIO_Read, _FakeIO_Write,
                                              nullptr,      _FakeIO_CalcPadding, sizeof(u32*)};
