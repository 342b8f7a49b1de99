// Season standings screen: a full field's 43 rows read as the screen reads
// them (its row message once per row, each opening a cursor over the
// standings and reading the leader and the row), against SQLite returning
// the same 43 rows (rank, name, points) from one prepared query. Prints the
// best CPU times and our speed as a share of SQLite's; the goal is at least
// 0.05x.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_db_setup.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "bench/bench_ratio.h"
#include "dbbuild/dbbuild.h"
#include "platform/memmap.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"

namespace {

constexpr int kRows = 43;
constexpr double kGoal = 0.05;
constexpr u32 kBnch = 0x626e6368u;

// 43 drivers of series 0 in 2004, ranked in reverse table order, with 20
// drivers of another year and series beside them.
std::string Source() {
  // Values on each row line follow the order of the col lines above them, so for SSRD that is
  // DIRD, SRES, RAEY, KNRC, TNPC, RTSR. A new column needs a value in the same place in both loops
  // below.
  std::string s = "table TDES 1\ncol RAEY uint 16\nrow 2004\ntable SSRD 80\ncol DIRD int 32\ncol SRES int 8\n"
                  "col RAEY int 32\ncol KNRC int 32\ncol TNPC int 32\ncol RTSR int 32\n";
  // KNRC falls while TNPC rises: i = 0 gives 43 and 100, i = 42 gives 1 and 940. Stored order is
  // therefore the reverse of rank order, and a reader has to sort.
  for (int i = 0; i < kRows; ++i)
    s += "row " + std::to_string(i) + " 0 2004 " + std::to_string(kRows - i) + " " + std::to_string(100 + 20 * i) +
         " 3\n";
  // These rows reuse DIRD 0 to 19, so they can be told from the field only by SRES 1 and RAEY
  // 2003.
  for (int i = 0; i < 20; ++i) s += "row " + std::to_string(i) + " 1 2003 " + std::to_string(i + 1) + " 50 2\n";
  s += "table RVRD 64\ncol DIRD int 32\ncol MANF string 128\ncol MANL string 128\n";
  for (int i = 0; i < kRows; ++i) s += "row " + std::to_string(i) + " \"Driver\" \"Number" + std::to_string(i) + "\"\n";
  return s;
}

// The benchmark library may call a benchmark function several times, so the set-up runs once and
// its outcome is kept: 0 is not tried, 1 is ready, -1 is failed. After a failure later calls
// return false at once, without a second message.
bool OursUp() {
  static int state = 0;
  if (state) return state > 0;
  std::vector<u8> image;
  std::string error;
  if (!dbbuild::WithEngine([&] { return dbbuild::BuildImage(Source(), &image, &error); })) {
    std::fprintf(stderr, "bench_standings: the database does not build: %s\n", error.c_str());
    state = -1;
    return false;
  }
  MemInit(nullptr);
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x400000, 128, 10};
  MemInitHeap(&kMain);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  if (!BenchDbUp(kBnch, image)) {
    std::fprintf(stderr, "bench_standings: the database does not load\n");
    state = -1;
    return false;
  }
  state = 1;
  return true;
}

void OursStandings(benchmark::State& state) {
  if (!OursUp()) {
    state.SkipWithError("no database");
    return;
  }
  FenraMessage in, out;
  long points = 0;
  for (auto _ : state) {
    for (int row = 0; row < kRows; ++row) {
      // Both messages are reused for the whole run, so they are emptied before each call. The row
      // number goes in first and the constant 0 second.
      in.Clear();
      out.Clear();
      in.AddInt(row);
      in.AddInt(0);
      MsgSeasonStandings(0, in, &out);
      points += out.GetIntField(2);
    }
  }
  benchmark::DoNotOptimize(points);
  // The sum also checks the result: without this test, messages that brought back nothing would be
  // reported as a very fast time.
  if (points == 0) state.SkipWithError("no rows read");
}

// Owns an in-memory database and one prepared query. The constructor fills it with the same values
// as Source(), so a change to the rows there has to be repeated here.
struct Lite {
  sqlite3* db = nullptr;
  sqlite3_stmt* rows = nullptr;
  Lite() {
    sqlite3_open(":memory:", &db);
    // The open "begin;" puts the inserts below into one transaction, ended by the "commit;" after
    // them, instead of one transaction for each statement.
    sqlite3_exec(db,
                 "create table SSRD (DIRD int, SRES int, RAEY int, KNRC int, TNPC int, RTSR int);"
                 "create table RVRD (DIRD int primary key, MANF text, MANL text);"
                 "begin;",
                 nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
      const std::string s = "insert into SSRD values (" + std::to_string(i) + ", 0, 2004, " +
                            std::to_string(kRows - i) + ", " + std::to_string(100 + 20 * i) +
                            ", 3); insert into RVRD values (" + std::to_string(i) + ", 'Driver', 'Number" +
                            std::to_string(i) + "');";
      sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr);
    }
    for (int i = 0; i < 20; ++i) {
      const std::string s = "insert into SSRD values (" + std::to_string(i) + ", 1, 2003, " + std::to_string(i + 1) +
                            ", 50, 2);";
      sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
    // ?1 is the year and ?2 the series, bound on each pass. RTSR is 3 or 2 in the rows inserted
    // here, so that test drops none of them. The first row returned is 1, "Driver Number42", 940.
    sqlite3_prepare_v2(db,
                       "select SSRD.KNRC, RVRD.MANF || ' ' || RVRD.MANL, SSRD.TNPC from SSRD join RVRD on "
                       "RVRD.DIRD = SSRD.DIRD where SSRD.RAEY = ?1 and SSRD.SRES = ?2 and SSRD.RTSR > 0 order by "
                       "SSRD.KNRC",
                       -1, &rows, nullptr);
  }
  ~Lite() {
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(rows);
    sqlite3_close(db);
  }
};

void LiteStandings(benchmark::State& state) {
  // Built on the first call, before the timed loop starts, and kept for later calls, so neither
  // the inserts nor the prepare is measured.
  static Lite lite;
  long points = 0;
  for (auto _ : state) {
    sqlite3_bind_int(lite.rows, 1, 2004);
    sqlite3_bind_int(lite.rows, 2, 0);
    while (sqlite3_step(lite.rows) == SQLITE_ROW) {
      // Fetching the text makes the joined name part of the measured work, though nothing reads it
      // afterwards.
      benchmark::DoNotOptimize(sqlite3_column_text(lite.rows, 1));
      points += sqlite3_column_int(lite.rows, 2);
    }
    // A statement that has been stepped must be reset before it takes new bindings, as it does at
    // the top of the next pass.
    sqlite3_reset(lite.rows);
  }
  benchmark::DoNotOptimize(points);
}

BENCHMARK(OursStandings);
BENCHMARK(LiteStandings);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  const double ours = reporter.Best("OursStandings"), lite = reporter.Best("LiteStandings");
  if (ours <= 0 || lite <= 0) return 1;
  // Speed is the inverse of time: 100 ns for SQLite and 1000 ns for ours gives 0.100x. Missing the
  // goal only adds a note to the line, and the exit code stays 0.
  const double speed = lite / ours;
  std::printf("standings of %d rows: ours %.0f ns, sqlite %.0f ns: our speed %.3fx sqlite's (goal at least %.2fx)%s\n",
              kRows, ours, lite, speed, kGoal, speed >= kGoal ? "" : "  BELOW GOAL");
  return 0;
}
