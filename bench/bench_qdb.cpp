// Table database statements against SQLite (in memory, prepared statements):
// the game's typical work on tables of 100 and 10,000 rows. Prints each best
// CPU time and the ratio ours / SQLite (below 1: ours faster). SQLite's writes
// run inside one transaction, as our database has none to pay for.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_local.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "bench/bench_ratio.h"
#include "platform/memmap.h"
#include "qdbstmt/qdbstmt.h"

namespace {
// Packs four characters into one number, first character highest: "DKEY" gives 0x444B4559. The
// array type makes any literal not exactly four characters long a compile error, and the u8 casts
// stop sign extension.
constexpr u32 Ref(const char (&s)[5]) {
  return (u32(u8(s[0])) << 24) | (u32(u8(s[1])) << 16) | (u32(u8(s[2])) << 8) | u32(u8(s[3]));
}
// Drivers are dealt out to teams by i % kTeams, so a team scan returns 2 rows of 100, or 200 of
// 10,000.
constexpr u32 kTeams = 50;
// Scores run 0..999: about three drivers in a hundred score above this and join.
constexpr int kJoinScore = 970;

// [SECTION] Our side
struct Ours {
  // The statements are translated once per object, outside the timed loops. Arguments to
  // QDbCompilePerformOp follow the placeholders in text order: here the name, the score, then the
  // key.
  std::string selKey = QDbStmt("select 'NAME' into :str and 'SCOR' into :i32 from 'DRVR' where 'DKEY' = :i32");
  std::string scan = QDbStmt("declare :cursor cursor for select 'DKEY' into :i32 from 'DRVR' where 'TEAM' = :i32 order by 'SCOR' desc");
  // Names no destination, so rows land in the variables given when the cursor was declared. The
  // join uses this form; the scan uses fetchKey, which passes its destination on each fetch.
  std::string fetch = QDbStmt("fetch next :cursor");
  std::string fetchKey = QDbStmt("fetch next :cursor 'DKEY' into :i32");
  std::string join = QDbStmt(
      "declare :cursor fastcursor for select 'DRVR'.'DKEY' into :i32 and 'TEAM'.'TNAM' into :str from 'DRVR' inner join 'TEAM' on 'TEAM'.'TKEY' = 'DRVR'.'TEAM' where 'DRVR'.'SCOR' > :i32");
  std::string upd = QDbStmt("update 'DRVR' set 'SCOR' = :i32 where 'DKEY' = :i32");
  std::string ins = QDbStmt("insert into 'DRVR' set 'DKEY' = :i32 and 'TEAM' = :i32 and 'SCOR' = :i32 and 'NAME' = :str");
  std::string del = QDbStmt("delete from 'DRVR' where 'DKEY' = :i32");
  void Start(u32 rows) {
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
    QDbSetDefaultInitParms(&p);
    p.uMaxMem = plat::kVmWindowSize;
    QDbInit(&p);
    QDbCreate(Ref("BNCH"), plat::kVmWindowSize);
    // The statements name tables but no database, so BNCH has to be the default before any of them
    // runs.
    QDbTblDefaultDbPush(Ref("BNCH"), nullptr, nullptr);
    QDbSQLInit(5, 1270, 400, 30, 150);
    // The list ends at the QDB_REF_END entry. Widths are in bits: a 128-bit string holds 16
    // characters, hence the 17-byte buffers in the benchmarks.
    QDbColDef_t d[] = {{QDB_COLTYPE_INT, ~0u, Ref("DKEY"), 32}, {QDB_COLTYPE_INT, ~0u, Ref("TEAM"), 32},
                       {QDB_COLTYPE_INT, ~0u, Ref("SCOR"), 32}, {QDB_COLTYPE_STRING, ~0u, Ref("NAME"), 128},
                       {QDB_COLTYPE_INT, ~0u, QDB_REF_END, 0}};
    QDbColDef_t t[] = {{QDB_COLTYPE_INT, ~0u, Ref("TKEY"), 32}, {QDB_COLTYPE_STRING, ~0u, Ref("TNAM"), 128},
                       {QDB_COLTYPE_INT, ~0u, QDB_REF_END, 0}};
    // The ten spare rows leave room for OursChurn, which holds one extra row at a time.
    _QDbTblCreate(_QDbFindDb(Ref("BNCH")), Ref("DRVR"), d, u16(rows + 10), 0);
    _QDbTblCreate(_QDbFindDb(Ref("BNCH")), Ref("TEAM"), t, kTeams, 0);
    // The unique key indexes exist before the rows go in, and match the integer primary keys on
    // the SQLite side.
    QDbCompilePerformOp(nullptr, QDbStmt("create :index unique index on 'DRVR' order by 'DKEY'").c_str(), Ref("IKEY"));
    QDbCompilePerformOp(nullptr, QDbStmt("create :index unique index on 'TEAM' order by 'TKEY'").c_str(), Ref("ITKY"));
    char name[24];
    for (u32 i = 0; i < rows; ++i) {
      std::snprintf(name, sizeof name, "driver%u", i);
      // Row 25 gets team 25 and score 975 (25 * 7919 = 197975). As 7919 shares no factor with
      // 1000, each run of 1,000 rows has every score once. The join thus finds 290 of 10,000 rows,
      // and 3 of 100. The largest product, about 79 million, fits in u32.
      QDbCompilePerformOp(nullptr, ins.c_str(), int(i), int(i % kTeams), int((i * 7919) % 1000), name);
    }
    std::string tins = QDbStmt("insert into 'TEAM' set 'TKEY' = :i32 and 'TNAM' = :str");
    for (u32 i = 0; i < kTeams; ++i) {
      std::snprintf(name, sizeof name, "team%u", i);
      QDbCompilePerformOp(nullptr, tins.c_str(), int(i), name);
    }
  }
  // Shuts down in the reverse order of Start, so that the next benchmark can start from nothing.
  void Stop() {
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdown();
  }
};

// [SECTION] SQLite side
struct Lite {
  sqlite3* db = nullptr;
  // Set by Start and finalized by Stop; not usable outside that span.
  sqlite3_stmt *selKey, *scan, *join, *upd, *ins, *del;
  void Prep(const char* sql, sqlite3_stmt** s) { sqlite3_prepare_v2(db, sql, -1, s, nullptr); }
  void Start(u32 rows) {
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db,
                 "create table drvr(dkey integer primary key, team int, scor int, name text);"
                 "create table team(tkey integer primary key, tnam text);",
                 nullptr, nullptr, nullptr);
    // Prepared after the tables exist, as SQLite checks table and column names when it compiles a
    // statement.
    Prep("select name, scor from drvr where dkey = ?", &selKey);
    Prep("select dkey from drvr where team = ? order by scor desc", &scan);
    Prep("select drvr.dkey, team.tnam from drvr join team on team.tkey = drvr.team where drvr.scor > ?", &join);
    Prep("update drvr set scor = ? where dkey = ?", &upd);
    Prep("insert into drvr values(?, ?, ?, ?)", &ins);
    Prep("delete from drvr where dkey = ?", &del);
    char name[24];
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    for (u32 i = 0; i < rows; ++i) {
      std::snprintf(name, sizeof name, "driver%u", i);
      sqlite3_bind_int(ins, 1, int(i));
      sqlite3_bind_int(ins, 2, int(i % kTeams));
      sqlite3_bind_int(ins, 3, int((i * 7919) % 1000));
      // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because name is overwritten
      // for the next row.
      sqlite3_bind_text(ins, 4, name, -1, SQLITE_TRANSIENT);
      sqlite3_step(ins);
      // A statement that has been stepped must be reset before it can take new bindings.
      sqlite3_reset(ins);
    }
    for (u32 i = 0; i < kTeams; ++i) {
      std::snprintf(name, sizeof name, "team%u", i);
      std::string q = "insert into team values(" + std::to_string(i) + ", '" + name + "')";
      sqlite3_exec(db, q.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  }
  void Stop() {
    // Finalized first: sqlite3_close refuses to close a connection that still has statements.
    for (sqlite3_stmt* s : {selKey, scan, join, upd, ins, del}) sqlite3_finalize(s);
    sqlite3_close(db);
  }
  // Runs a bound statement to its end and returns the row count. It reads column 0 of each row,
  // even for the join, which selects two. The final reset makes the statement ready for the next
  // bind.
  int Steps(sqlite3_stmt* s) {
    int n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_int(s, 0));
      ++n;
    }
    sqlite3_reset(s);
    return n;
  }
};

// [SECTION] Benchmarks
void OursSelectKey(benchmark::State& st) {
  Ours o;
  u32 rows = u32(st.range(0));
  o.Start(rows);
  char name[17];
  int score = 0;
  u32 k = 0;
  for (auto _ : st) {
    // The keys walk through the table and wrap at rows, so each lookup finds a row.
    QDbCompilePerformOp(nullptr, o.selKey.c_str(), name, &score, int(k++ % rows));
    benchmark::DoNotOptimize(score);
  }
  o.Stop();
}
void LiteSelectKey(benchmark::State& st) {
  Lite l;
  u32 rows = u32(st.range(0));
  l.Start(rows);
  u32 k = 0;
  for (auto _ : st) {
    sqlite3_bind_int(l.selKey, 1, int(k++ % rows));
    if (sqlite3_step(l.selKey) == SQLITE_ROW) {
      // The text pointer is valid only until the statement is stepped again or reset, so it is
      // read before the reset below.
      benchmark::DoNotOptimize(sqlite3_column_text(l.selKey, 0));
      benchmark::DoNotOptimize(sqlite3_column_int(l.selKey, 1));
    }
    sqlite3_reset(l.selKey);
  }
  l.Stop();
}
void OursScan(benchmark::State& st) {
  Ours o;
  o.Start(u32(st.range(0)));
  u32 k = 0;
  for (auto _ : st) {
    QDbExprCursor_t c{};
    int key = 0;
    QDbCompilePerformOp(nullptr, o.scan.c_str(), &c, &key, int(k++ % kTeams));
    // Any result other than 0 ends the loop, including the one that reports no more rows.
    while (QDbCompilePerformOp(nullptr, o.fetchKey.c_str(), &c, &key) == 0)
      benchmark::DoNotOptimize(key);
    // Each iteration declares a new cursor, so each must also release one.
    QDbSQLDestroyCursor(&c);
  }
  o.Stop();
}
void LiteScan(benchmark::State& st) {
  Lite l;
  l.Start(u32(st.range(0)));
  u32 k = 0;
  for (auto _ : st) {
    sqlite3_bind_int(l.scan, 1, int(k++ % kTeams));
    benchmark::DoNotOptimize(l.Steps(l.scan));
  }
  l.Stop();
}
void OursJoin(benchmark::State& st) {
  Ours o;
  o.Start(u32(st.range(0)));
  for (auto _ : st) {
    QDbExprCursor_t c{};
    int key = 0;
    char team[17];
    // Binds key and team to the cursor. The fetches write through these addresses, so both must
    // live until the cursor is destroyed.
    QDbCompilePerformOp(nullptr, o.join.c_str(), &c, &key, team, kJoinScore);
    while (QDbCompilePerformOp(nullptr, o.fetch.c_str(), &c) == 0) benchmark::DoNotOptimize(key);
    QDbSQLDestroyCursor(&c);
  }
  o.Stop();
}
void LiteJoin(benchmark::State& st) {
  Lite l;
  l.Start(u32(st.range(0)));
  for (auto _ : st) {
    sqlite3_bind_int(l.join, 1, kJoinScore);
    benchmark::DoNotOptimize(l.Steps(l.join));
  }
  l.Stop();
}
void OursUpdate(benchmark::State& st) {
  Ours o;
  u32 rows = u32(st.range(0));
  o.Start(rows);
  u32 k = 0;
  for (auto _ : st) {
    // The score written is the running count, so it soon passes 999. That does not disturb the
    // join, since each benchmark builds its own tables.
    QDbCompilePerformOp(nullptr, o.upd.c_str(), int(k), int(k % rows));
    ++k;
  }
  o.Stop();
}
void LiteUpdate(benchmark::State& st) {
  Lite l;
  u32 rows = u32(st.range(0));
  l.Start(rows);
  u32 k = 0;
  // Begin and commit stand outside the timed loop, so their cost is not counted.
  sqlite3_exec(l.db, "begin", nullptr, nullptr, nullptr);
  for (auto _ : st) {
    sqlite3_bind_int(l.upd, 1, int(k));
    sqlite3_bind_int(l.upd, 2, int(k % rows));
    sqlite3_step(l.upd);
    sqlite3_reset(l.upd);
    ++k;
  }
  sqlite3_exec(l.db, "commit", nullptr, nullptr, nullptr);
  l.Stop();
}
void OursChurn(benchmark::State& st) {
  Ours o;
  u32 rows = u32(st.range(0));
  o.Start(rows);
  // The first unused key, as Start loads 0 to rows - 1. Each iteration deletes the row it
  // inserted, so the table returns to its starting size and the unique index never sees a
  // duplicate.
  int k = int(rows);
  for (auto _ : st) {
    QDbCompilePerformOp(nullptr, o.ins.c_str(), k, 1, 5, "new");
    QDbCompilePerformOp(nullptr, o.del.c_str(), k);
    ++k;
  }
  o.Stop();
}
void LiteChurn(benchmark::State& st) {
  Lite l;
  u32 rows = u32(st.range(0));
  l.Start(rows);
  int k = int(rows);
  sqlite3_exec(l.db, "begin", nullptr, nullptr, nullptr);
  for (auto _ : st) {
    sqlite3_bind_int(l.ins, 1, k);
    sqlite3_bind_int(l.ins, 2, 1);
    sqlite3_bind_int(l.ins, 3, 5);
    // SQLITE_STATIC avoids a copy; a string literal lives as long as the program.
    sqlite3_bind_text(l.ins, 4, "new", -1, SQLITE_STATIC);
    sqlite3_step(l.ins);
    sqlite3_reset(l.ins);
    sqlite3_bind_int(l.del, 1, k);
    sqlite3_step(l.del);
    sqlite3_reset(l.del);
    ++k;
  }
  sqlite3_exec(l.db, "commit", nullptr, nullptr, nullptr);
  l.Stop();
}

// Each pair must be registered with the same arguments, because main matches results by name and
// argument.
BENCHMARK(OursSelectKey)->Arg(100)->Arg(10000);
BENCHMARK(LiteSelectKey)->Arg(100)->Arg(10000);
BENCHMARK(OursScan)->Arg(100)->Arg(10000);
BENCHMARK(LiteScan)->Arg(100)->Arg(10000);
BENCHMARK(OursJoin)->Arg(100)->Arg(10000);
BENCHMARK(LiteJoin)->Arg(100)->Arg(10000);
BENCHMARK(OursUpdate)->Arg(100)->Arg(10000);
BENCHMARK(LiteUpdate)->Arg(100)->Arg(10000);
BENCHMARK(OursChurn)->Arg(100)->Arg(10000);
BENCHMARK(LiteChurn)->Arg(100)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("sqlite");
  for (const auto& [name, t] : reporter.All()) {
    if (name.rfind("Ours", 0) != 0) continue;
    // Dropping the four-letter prefix leaves the shared part: "OursScan/100" becomes "Scan/100"
    // and is compared with "LiteScan/100". A new benchmark needs both prefixes to appear here.
    benchratio::PrintRatio(name.substr(4), t, reporter.Best("Lite" + name.substr(4)), "sqlite");
  }
  benchmark::Shutdown();
  return 0;
}
