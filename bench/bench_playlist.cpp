// The playlist manager's rebuild of a 20-row playlist (the rows query, each
// song's resource and names, the shuffle) against 20 plain fetches of the
// rows query alone (goal: a ratio of at most 1.5).
#include <cstdio>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "bench_db_setup.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "bench_ratio.h"
#include "dbbuild/dbbuild.h"
#include "game/audio/music.h"
#include "game/db/dbutil.h"
#include "platform/memmap.h"
#include "platform/os.h"

namespace {

// Returns the text dbbuild turns into a database image. Row values follow the order of the col
// lines above them, so a new column needs a value in each row of its table.
std::string Source() {
  std::string s = R"DB(
table DNSC 1
col LOVM int 8
col MOCS int 8
col VFSS int 8
col VOCS int 8
col VGNS int 8
col VUMS int 8
col NHCS int 32
col VPSF int 8
row 99 0 80 99 80 60 1 80
table KTSM 8
col IKSM int 32
col NKSM string 256
row 0 "First Soundtrack"
row 1 "Second Soundtrack"
table NOSM 32
col IKSM int 32
col DISM int 32
col NOSM string 256
col ITRA string 256
col NTAM string 256
col DIRM int 32
)DB";
  // Song 13 becomes row 1 13 "Song 13" "Artist 13" "Album" 5: the first value alternates between
  // the two soundtracks and the last wraps at 8.
  for (int i = 0; i < 20; ++i)
    s += "row " + std::to_string(i % 2) + " " + std::to_string(i) + " \"Song " + std::to_string(i) + "\" \"Artist " +
         std::to_string(i) + "\" \"Album\" " + std::to_string(i % 8) + "\n";
  s += "table ALPM 64\ncol IKSM int 32\ncol DISM int 32\ncol PSGM int 32\n";
  // Uses the same IKSM and DISM pairs as the songs, so each playlist row finds its song.
  for (int i = 0; i < 20; ++i) s += "row " + std::to_string(i % 2) + " " + std::to_string(i) + " 1\n";
  return s;
}

bool g_ready = false;

// Runs once. The flag is set before the work, so a failed setup is not tried again: g_ready stays
// false and both benchmarks skip.
void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  plat::MemMapInit();
  std::vector<u8> image;
  std::string error;
  // The image is built before the heap below is set up and is kept in a std::vector, outside that
  // heap.
  const bool built = dbbuild::WithEngine([&] { return dbbuild::BuildImage(Source(), &image, &error); });
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase, 0x1000000u, 64, 0};
  MemInitParms_t mp{};
  mp.pMainHeapDef = &kMain;
  MemInit(&mp);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  g_ready = built && BenchDbUp(DB_VRDB, image);
  if (g_ready) MusicInit();
  // Makes the same call that BM_Refresh times, so a playlist of the wrong length is never
  // measured.
  g_ready = g_ready && PlaylistMgrGetCurrentPlaylistNumSongs(1) == 20;
  if (!g_ready) std::printf("the playlist did not build: %s\n", error.c_str());
}

void BM_Refresh(benchmark::State& state) {
  SetUp();
  // After SkipWithError the loop below runs no iterations.
  if (!g_ready) state.SkipWithError("no playlist");
  for (auto _ : state) benchmark::DoNotOptimize(PlaylistMgrGetCurrentPlaylistNumSongs(1));
}
BENCHMARK(BM_Refresh);

void BM_Fetch20(benchmark::State& state) {
  SetUp();
  if (!g_ready) state.SkipWithError("no playlist");
  // A new cursor for each iteration, because the fetches below use up its rows.
  for (auto _ : state) {
    QDbExprCursor_t cursor{};
    QDbReturn_t ret{};
    QDbCompilePerformOp(&ret, "\xA4 \x8A \xA7 \xA9 \x91 * \x96 'ALPM'", &cursor);
    s32 song = 0, track = 0, kind = 0;
    // Exactly as many fetches as Source wrote playlist rows; change the two together.
    for (int i = 0; i < 20; ++i)
      QDbCompilePerformOp(nullptr, "\x93 next \x8A 'DISM' \x97 \x82 \xB8 'IKSM' \x97 \x82 \xB8 'PSGM' \x97 \x82", &cursor,
                          &song, &track, &kind);
    QDbSQLDestroyCursor(&cursor);
    // Uses all three outputs, so the fetches count as needed work.
    benchmark::DoNotOptimize(song + track + kind);
  }
}
BENCHMARK(BM_Fetch20);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("fetches");
  benchratio::PrintRatio("20-row refresh (goal <= 1.5)", reporter.Best("BM_Refresh"), reporter.Best("BM_Fetch20"),
                         "fetches");
  return 0;
}
