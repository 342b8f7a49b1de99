// Reward-card refresh speed: after a save is loaded, the refresh rebuilds
// the selectable cars and every card's content from the unlocked cards. It
// runs after every card load, so it is timed against that load (the
// database's part of it, from a save image in memory, with every sample
// card but two unlocked): its goal is at most 0.25x the load. Beside it, the refresh
// when the selectable-car list has to be written again.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "bench_ratio.h"
#include "dbbuild/dbbuild.h"
#include "game/db/userfile.h"
#include "game/modes/unlock.h"
#include "platform/memmap.h"

namespace {
constexpr u32 kVrdb = 0x76726462u;
constexpr u32 kDbMemory = 0xC0000;

std::vector<u8>& SampleImage() {
  static std::vector<u8> image;
  static bool tried = false;
  if (!tried) {
    tried = true;
    std::string error;
    if (!dbbuild::WithEngine([&] { return dbbuild::BuildImage(dbbuild::kVeltraSource, &image, &error); })) {
      std::fprintf(stderr, "bench_unlock: the sample database does not build: %s\n", error.c_str());
      image.clear();
    }
  }
  return image;
}

std::vector<u8> g_save;
QDbIOMemSpecT g_spec{};

// The sample database up, half its cards unlocked, and a save of it.
bool SetUp() {
  static int state = 0;
  if (state) return state > 0;
  state = -1;
  if (SampleImage().empty()) return false;
  MemInit(nullptr);
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x400000, 128, 10};
  MemInitHeap(&kMain);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  // The database heap laid out as the game's, with 48 KB more room: a
  // table-replacing load stages every saved table beside the running ones,
  // and at the game's 0xB4000 this save does not load (out of memory).
  static MemHeapDef_t db = {"DB", MEM_HEAP_DB, plat::kDbHeapAddr, kDbMemory, 8, 10};
  MemInitHeap(&db);
  QDbExtInit(&db);
  QDbInitParms_t p;
  QDbSetDefaultInitParms(&p);
  p.uMaxMem = kDbMemory;
  QDbInit(&p);
  static std::vector<u8> kept;
  kept = SampleImage();
  if (QDbCreate(kVrdb, kDbMemory) != QDB_ERROR_NONE ||
      QDbExtLoadFromMemory(kVrdb, kept.data(), u32(kept.size()), QDB_LOADTYPE_REPLACE) != QDB_ERROR_NONE) {
    std::fprintf(stderr, "bench_unlock: the sample database does not load\n");
    return false;
  }
  QDbTblDefaultDbPush(kVrdb, nullptr, nullptr);
  QDbSQLInit(5, 1270, 400, 30, 150);
  // Every card but the two special races' (the state the fourth hidden
  // name leaves), so the refresh opens content as well as closing it.
  UnlockAllCards();
  for (s32 n : {54, 55}) UnlockRelockCard(KalvonCard(n, 0));
  UnlockRefresh();
  const u32 size = DbUserFileGetSize();
  g_save.assign(size + 64, 0);
  g_spec = QDbIOMemSpecT{g_save.data(), 0, size, 0};
  if (size == 0 || DbUserFileSave(&g_spec, &qdbiomemCallback) != QDB_ERROR_NONE) {
    std::fprintf(stderr, "bench_unlock: the save does not write\n");
    return false;
  }
  state = 1;
  return true;
}

void BM_Load(benchmark::State& state) {
  if (!SetUp()) {
    state.SkipWithError("no sample database");
    return;
  }
  for (auto _ : state) {
    QDbIOMemSpecT spec = g_spec;
    if (const QDbErrorE e = DbUserFileLoad(&spec, &qdbiomemCallback); e != QDB_ERROR_NONE) {
      std::fprintf(stderr, "bench_unlock: the save does not load (%d)\n", int(e));
      state.SkipWithError("the save does not load");
      return;
    }
  }
}

void BM_Refresh(benchmark::State& state) {
  if (!SetUp()) {
    state.SkipWithError("no sample database");
    return;
  }
  for (auto _ : state) UnlockRefresh();
}

// The same with the selectable-car list to write again each time (a load of
// a save with other driver cards, or the first refresh after start-up).
void BM_RefreshRebuilt(benchmark::State& state) {
  if (!SetUp()) {
    state.SkipWithError("no sample database");
    return;
  }
  for (auto _ : state) {
    QDbCompilePerformOp(nullptr, "delete from 'RDLU'");
    UnlockRefresh();
  }
}
}  // namespace

BENCHMARK(BM_Load)->Name("card load (database)")->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Refresh)->Name("unlock refresh")->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RefreshRebuilt)->Name("unlock refresh, list rebuilt")->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  // Process CPU time: the names carry the measure.
  const double load = reporter.Best("card load (database)/process_time");
  const double refresh = reporter.Best("unlock refresh/process_time");
  benchratio::PrintHeader("load");
  benchratio::PrintRatio("unlock refresh (goal <= 0.25)", refresh, load, "load");
  benchratio::PrintRatio("refresh, list rebuilt", reporter.Best("unlock refresh, list rebuilt/process_time"), load,
                         "load");
  return 0;
}
