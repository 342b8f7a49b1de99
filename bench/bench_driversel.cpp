// Driver select speed: the screen's init (its driver list, a four-table join
// ordered by four keys, and the custom-car list) and the 43 rows the screen
// asks for, against SQLite (in memory, prepared statements) running the same
// join and order on the same rows and reading the same 43 rows with their
// holder. Goal: at least 0.5x SQLite's speed (ours/sqlite at most 2).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "bench_ratio.h"
#include "dbbuild/dbbuild.h"
#include "game/flow/gsflow.h"
#include "platform/memmap.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgracesetup.h"

namespace {
// The same id is used to create the database, to load the image into it and to push it as the
// default, so those three calls in OursUp must agree on it.
constexpr u32 kVrdb = 0x76726462u;
constexpr u32 kDbMemory = 0xC0000;
constexpr int kCars = 43;

const char* const kFirst[] = {"Tamsin", "Corvin", "Ilsa", "Bram", "Oriel", "Dace", "Wenna", "Hob"};
const char* const kLast[] = {"Orlay", "Hallowick", "Pennock", "Ostler", "Vantry", "Quell", "Marrow", "Sedge", "Tolliver"};

struct CarRow {
  int car, driver, order, number, model;
  std::string first, last;
};
// Both databases are filled from these rows, which depend on the index alone, so every call gives
// the same set. 37 and 99 share no factor, so the 43 numbers all differ, and cycling 8 first names
// against 9 last names gives 43 different pairs. Car 5 becomes driver 105, order 5 % 3 = 2, number
// 185 % 99 + 1 = 87, model 2, Dace Sedge.
std::vector<CarRow> Rows() {
  std::vector<CarRow> rows;
  for (int i = 0; i < kCars; ++i)
    rows.push_back({i, 100 + i, i % 3, (i * 37) % 99 + 1, i % 3, kFirst[i % 8], kLast[(i * 5) % 9]});
  return rows;
}

// Writes the tables as text for dbbuild. A row's values follow the order of its table's col lines,
// so moving a column means changing the matching snprintf. SRES and TACD are 0, and LDMC and LESC
// stay within 0 to 2, so all 43 cars pass the filters of the SQLite list query. RACC gets no rows
// on either side, which leaves that query's custom-car list empty.
std::string Source() {
  std::string s = "table FNIG 1\ncol LLPN uint 8\ncol LPMN uint 8\nrow 1 1\n";
  s += "table ERPP 1\ncol DIRC uint 16\ncol DICD uint 16\ncol 2IRC uint 16\ncol 2ICD uint 16\ncol DIAR uint 16\nrow 0 0 1 1 0\n";
  s += "table RACC 4\ncol DIRC uint 16\ncol AVAI uint 8\ncol MUNC int 16\ncol DMNC string 32\ncol DISC int 8\ncol LDMC int 8\n";
  std::string srac = "table SRAC 64\ncol DIRC uint 16\ncol SRES int 8\ncol TACD uint 8\ncol LDMC int 8\ncol PYTC uint 8\n"
                     "col LESC uint 8\ncol MUNC int 16\ncol DMNC string 32\nindex XCRS unique DIRC\n";
  std::string pmrc = "table PMRC 64\ncol DIRC uint 16\ncol DIRD int 32\ncol DILP int 8\ncol NTSC uint 8\nindex XPMR unique DIRC\n";
  std::string rdlu = "table RDLU 64\ncol DIRC uint 16\nindex XDLU unique DIRC\n";
  std::string rvrd = "table RVRD 64\ncol DIRD int 32\ncol MANF string 128\ncol MANL string 128\nindex XDRV unique DIRD\n";
  char line[200];
  // One pass feeds four tables, each through its own string, because a row has to stand under its
  // own table's header. Car 5 adds "row 5 0 0 2 0 2 87" and the text "87" to SRAC, and "row 5 105
  // -2 0" to PMRC.
  for (const CarRow& r : Rows()) {
    std::snprintf(line, sizeof line, "row %d 0 0 %d 0 %d %d \"%d\"\n", r.car, r.model, r.order, r.number, r.number);
    srac += line;
    std::snprintf(line, sizeof line, "row %d %d -2 0\n", r.car, r.driver);
    pmrc += line;
    std::snprintf(line, sizeof line, "row %d\n", r.car);
    rdlu += line;
    std::snprintf(line, sizeof line, "row %d \"%s\" \"%s\"\n", r.driver, r.first.c_str(), r.last.c_str());
    rvrd += line;
  }
  return s + srac + pmrc + rdlu + rvrd;
}

bool OursUp() {
  // 0 means not tried, 1 up and -1 failed. The benchmark library may call BM_Ours several times
  // while it settles the iteration count, and the start must run once.
  static int state = 0;
  if (state) return state > 0;
  // Set before any work, so each early return below leaves the failure on record and later calls
  // do not start the heaps again.
  state = -1;
  // Static, so the image's bytes stay valid after this function returns.
  static std::vector<u8> image;
  std::string error;
  if (!dbbuild::WithEngine([&] { return dbbuild::BuildImage(Source(), &image, &error); })) {
    std::fprintf(stderr, "bench_driversel: the database does not build: %s\n", error.c_str());
    return false;
  }
  MemInitParms_t mp{};
  MemInit(&mp);
  MemHeapDef_t db{};
  std::memcpy(db.HeapName, "DB", 3);
  db.HeapID = MEM_HEAP_DB;
  db.HeapAddr = plat::kDbHeapAddr;
  db.HeapSize = plat::kVmWindowSize;
  MemInitHeap(&db);
  QDbExtInit(&db);
  QDbInitParms_t p;
  // The defaults go in first and the memory limit is then set over them; in the other order the
  // limit would be lost.
  QDbSetDefaultInitParms(&p);
  p.uMaxMem = kDbMemory;
  QDbInit(&p);
  if (QDbCreate(kVrdb, kDbMemory) != QDB_ERROR_NONE ||
      QDbExtLoadFromMemory(kVrdb, image.data(), u32(image.size()), QDB_LOADTYPE_REPLACE) != QDB_ERROR_NONE) {
    std::fprintf(stderr, "bench_driversel: the database does not load\n");
    return false;
  }
  QDbTblDefaultDbPush(kVrdb, nullptr, nullptr);
  QDbSQLInit(5, 1270, 400, 30, 150);
  flowManager.Init();
  // 0 is also the SRES value in all the SRAC rows and the one BM_Lite binds for its list.
  eActiveQuickRaceSeries_HACK = 0;
  state = 1;
  return true;
}

void BM_Ours(benchmark::State& state) {
  if (!OursUp()) {
    state.SkipWithError("no database");
    return;
  }
  FenraMessage in, out;
  for (auto _ : state) {
    // Both messages are reused, so they are cleared before each request; otherwise the new fields
    // would be added behind the old ones and the field count below would be wrong.
    in.Clear();
    out.Clear();
    MsgDriverSelect(0, in, &out);
    int shown = 0;
    for (int r = 0; r < kCars; ++r) {
      in.Clear();
      out.Clear();
      in.AddInt(0);
      in.AddInt(r);
      MsgDriverSelect(5, in, &out);
      // A row counts as shown when its answer has exactly 5 fields. All 43 must do so, or the run
      // is rejected rather than timed on missing rows.
      shown += out.GetNumFields() == 5;
    }
    out.Clear();
    MsgDriverSelect(1, in, &out);
    if (shown != kCars) {
      // SkipWithError does not leave the loop by itself, so the return is needed.
      state.SkipWithError("rows missing");
      return;
    }
  }
}

// The SQLite side: the same rows in memory, with the three queries prepared once so that parsing
// and planning stay out of the timed loop.
struct Lite {
  sqlite3* db = nullptr;
  sqlite3_stmt *list = nullptr, *custom = nullptr, *holder = nullptr;
  Lite() {
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db,
                 "create table SRAC(DIRC int primary key, SRES int, TACD int, LDMC int, PYTC int, LESC int, MUNC int, DMNC text);"
                 "create table PMRC(DIRC int primary key, DIRD int, DILP int, NTSC int);"
                 "create table RDLU(DIRC int primary key);"
                 "create table RVRD(DIRD int primary key, MANF text, MANL text);"
                 "create table RACC(DIRC int primary key, AVAI int, MUNC int, DMNC text, DISC int, LDMC int);",
                 nullptr, nullptr, nullptr);
    // One transaction around the inserts spares SQLite a commit for each statement.
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    char sql[300];
    for (const CarRow& r : Rows()) {
      std::snprintf(sql, sizeof sql,
                    "insert into SRAC values(%d,0,0,%d,0,%d,%d,'%d');insert into PMRC values(%d,%d,-2,0);"
                    "insert into RDLU values(%d);insert into RVRD values(%d,'%s','%s');",
                    r.car, r.model, r.order, r.number, r.number, r.car, r.driver, r.car, r.driver, r.first.c_str(),
                    r.last.c_str());
      sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    // DIRC and DIRD are primary keys, so each PMRC row meets at most one row in each joined table
    // and the list yields one line per car. BM_Lite reads the columns by position: 1 is the car, 5
    // and 6 are the names.
    sqlite3_prepare_v2(db,
                       "select PMRC.DIRD, PMRC.DIRC, SRAC.SRES, SRAC.LDMC, SRAC.DMNC, RVRD.MANF, RVRD.MANL from PMRC "
                       "join SRAC on SRAC.DIRC = PMRC.DIRC join RDLU on RDLU.DIRC = PMRC.DIRC join RVRD on "
                       "RVRD.DIRD = PMRC.DIRD where SRAC.SRES = ?1 and SRAC.TACD != 4 and SRAC.LDMC != 3 and "
                       "SRAC.LESC != 255 order by SRAC.LESC, SRAC.MUNC, RVRD.MANL, RVRD.MANF",
                       -1, &list, nullptr);
    sqlite3_prepare_v2(db,
                       "select RACC.DIRC from RACC join SRAC on SRAC.DIRC = RACC.DIRC where RACC.AVAI = 1 and "
                       "SRAC.PYTC = 3 and SRAC.SRES = ?1 and RACC.DIRC != ?2 order by RACC.MUNC",
                       -1, &custom, nullptr);
    sqlite3_prepare_v2(db, "select DILP, DIRD, NTSC from PMRC where DIRC = ?1", -1, &holder, nullptr);
  }
};

void BM_Lite(benchmark::State& state) {
  static Lite lite;
  char name[300];
  for (auto _ : state) {
    sqlite3_bind_int(lite.custom, 1, 0);
    // No car has the id -1, so this parameter excludes nothing.
    sqlite3_bind_int(lite.custom, 2, -1);
    int customs = 0;
    while (sqlite3_step(lite.custom) == SQLITE_ROW) ++customs;
    // A statement must be reset before it is bound again; the holder statement below needs this
    // after every row.
    sqlite3_reset(lite.custom);
    sqlite3_bind_int(lite.list, 1, 0);
    int shown = 0;
    while (sqlite3_step(lite.list) == SQLITE_ROW) {
      // The text pointers hold only until the list's next step, so the name is put together here.
      std::snprintf(name, sizeof name, "%s %s", reinterpret_cast<const char*>(sqlite3_column_text(lite.list, 5)),
                    reinterpret_cast<const char*>(sqlite3_column_text(lite.list, 6)));
      sqlite3_bind_int(lite.holder, 1, sqlite3_column_int(lite.list, 1));
      // -2 is the DILP value written for all the cars, so this checks that the right kind of row
      // came back as well as counting it.
      if (sqlite3_step(lite.holder) == SQLITE_ROW) shown += sqlite3_column_int(lite.holder, 0) == -2;
      sqlite3_reset(lite.holder);
    }
    sqlite3_reset(lite.list);
    benchmark::DoNotOptimize(customs);
    if (shown != kCars) {
      state.SkipWithError("rows missing");
      return;
    }
  }
}
}  // namespace

BENCHMARK(BM_Ours)->Name("OursDriverSelect")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lite)->Name("LiteDriverSelect")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("sqlite");
  // These names must match the ones given to Name() above, since the reporter looks results up by
  // them.
  benchratio::PrintRatio("driver select init + 43 rows (goal <= 2)", reporter.Best("OursDriverSelect"),
                         reporter.Best("LiteDriverSelect"), "sqlite");
  return 0;
}
