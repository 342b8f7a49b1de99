// Race simulator speed: whole races simulated per second, for the drawing
// alone (a 43-car field of 200 laps with wrecks, laps led and cautions into
// the race monitor) and for a season's worth of 36 such races. The season
// figure is what the simulation flow group spends on a year of races the
// player does not drive, beside the database work of the race exit. The
// managed season runs the same 36 races through the season manager on the
// sample database's standard calendar: each appointment started, its
// results stored, the statistics and standings updated and the appointment
// finished; its goal is at most 1.3x the bare season. A career year runs the
// schedule of a new career (contract 1 in series 3) through the career
// manager; its goal is at most 1.3x the same schedule run as a season.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_db_setup.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "dbbuild/dbbuild.h"
#include "game/flow/fggroups.h"
#include "game/modes/racemodes.h"
#include "game/modes/seasonmgr.h"
#include "game/flow/gamemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racesim_local.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "platform/memmap.h"

namespace {
Car_t g_car[CAR_MAX];
CarInfo_t g_info[CAR_MAX];

// The sample database's image, built before the memory manager is up (its
// builder starts and stops an engine of its own).
std::vector<u8>& SampleImage() {
  static std::vector<u8> image;
  static bool tried = false;
  if (!tried) {
    tried = true;
    std::string error;
    if (!dbbuild::WithEngine([&] { return dbbuild::BuildImage(dbbuild::kVeltraSource, &image, &error); })) {
      std::fprintf(stderr, "bench_racesim: the sample database does not build: %s\n", error.c_str());
      image.clear();
    }
  }
  return image;
}

void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  SampleImage();
  MemInit(nullptr);
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x400000, 128, 10};
  MemInitHeap(&kMain);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  _gmData.numRacers = 43;
  _gmData.numCars = 44;
  _gmData.numLaps = 200;
  for (s32 i = 0; i < CAR_MAX; ++i) {
    g_car[i].iCarIndex = i;
    g_car[i].cPlayerIndex = -1;
    g_car[i].pInfo = &g_info[i];
  }
  cars = g_car;
  RMOInit();
  InitRand(1);
}

RSIMFullRaceT Race() {
  RSIMFullRaceT r{};
  r.iRacers = 43;
  r.iLaps = 200;
  r.fPoleTime = 30.0f;
  r.fTrackLength = 1.5f;
  r.uWrecks = 6;
  r.bYellowFlags = 1;
  for (s32 i = 0; i < 44; ++i) r.afMean[i] = 40.0f + f32(i);
  return r;
}

void OneRace(const RSIMFullRaceT& r) {
  RMOInitLogicData();
  RMORaceStatsInit();
  _RSIM_RunFullRace(r);
}

// ---- the managed season -------------------------------------------------------------
constexpr u32 kVrdb = 0x76726462u;
u8 SeasonGroup(int group) { return group == FG_SEASON; }

// The sample database, loaded once; false with a line when it does not build.
bool DatabaseUp() {
  static int state = 0;
  if (state) return state > 0;
  SetUp();
  const std::vector<u8>& image = SampleImage();
  if (image.empty()) {
    state = -1;
    return false;
  }
  if (!BenchDbUp(kVrdb, image)) {
    std::fprintf(stderr, "bench_racesim: the sample database does not load\n");
    state = -1;
    return false;
  }
  SeasonModesSetGroupQuery(SeasonGroup);
  state = 1;
  return true;
}

// A new standard season of a series (36 races in the top series).
void NewSeason(s32 series = 0) {
  QDbCompilePerformOp(nullptr, "delete from 'SSRD'");
  QDbCompilePerformOp(nullptr, "update 'TSRS' set 'TTSD' = 0");
  const SeasonDateC start(2004, 0, DAY_MONDAY);
  SeasonDateC::SetCurDate(&start);
  SeasonMgrSetScheduleSizeType(2);
  SeasonMgrStartNewYear(0, series);
}

// The race monitor's rows of a simulated race: each car's start, finish and
// laps led, as the race exit writes them.
void StoreResults(u16 race, s32 series = 0) {
  SeasonStatMgrProcessBeforeRace();
  for (s32 i = 0; i < 43; ++i)
    QDbCompilePerformOp(nullptr,
                        "insert into 'SRRD' set 'DIAR' = \x85 and 'DIRD' = \x82 and 'SOPS' = \x85 and 'SRES' = \x82 and "
                        "'SOPE' = \x85 and 'DLLN' = \x82 and 'PALN' = 200",
                        u32(race), 100 + i, u32(i), series, u32(RMOGetRaceFinishPosition(i)),
                        s32(RMOLapsLeadGetCount(u8(i))));
}

// The sample database afresh, for a run that must not see the last one's.
// The image does not fit twice in the database's memory, so the database is
// made again rather than replaced in place; false when that fails.
bool ReloadDatabase() {
  static std::vector<u8> kept;
  kept = SampleImage();
  QDbTblDefaultDbPop();
  QDbDestroy(kVrdb);
  if (QDbCreate(kVrdb, 0xB4000) != QDB_ERROR_NONE ||
      QDbExtLoadFromMemory(kVrdb, kept.data(), u32(kept.size()), QDB_LOADTYPE_REPLACE) != QDB_ERROR_NONE)
    return false;
  QDbTblDefaultDbPush(kVrdb, nullptr, nullptr);
  return true;
}

// ---- the career year ----------------------------------------------------------------
constexpr s32 kCareerSeries = 3;
u8 CareerGroup(int group) { return group == FG_CAREER; }

// A year's appointments, each raced by the simulator: through the career
// manager or the season manager alone. The races run.
size_t RunYear(bool career) {
  const RSIMFullRaceT r = Race();
  size_t races = 0;
  for (;;) {
    SeasonAppointmentT next;
    SeasonScheduleC::GetNextRaceToAttend(&next);
    if (next.raceId == 0xFFFF) break;
    if (career) CareerMgrStartAppt(&next);
    else SeasonMgrStartAppt(&next);
    OneRace(r);
    StoreResults(next.raceId, kCareerSeries);
    SeasonStatMgrUpdateAllDriverStats(next.raceId, SeasonDateC::GetCurYear(), 0);
    if (career) CareerMgrFinishAppt();
    else SeasonMgrFinishAppt();
    ++races;
  }
  return races;
}

void BM_CareerYear(benchmark::State& state, bool career) {
  if (!DatabaseUp()) {
    state.SkipWithError("the sample database does not build");
    return;
  }
  size_t races = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!ReloadDatabase()) {
      state.SkipWithError("the sample database does not load again");
      return;
    }
    QDbCompilePerformOp(nullptr, "update 'TSRS' set 'TTSD' = 0");
    const SeasonDateC start(2004, 0, DAY_MONDAY);
    SeasonDateC::SetCurDate(&start);
    if (career) {
      SeasonModesSetGroupQuery(CareerGroup);
      SeasonMgrInit(SEASONMGR_MODE_CAREER);
      CareerMgrInit();
    } else {
      SeasonModesSetGroupQuery(SeasonGroup);
      NewSeason(kCareerSeries);
    }
    state.ResumeTiming();
    races += RunYear(career);
    benchmark::ClobberMemory();
    state.PauseTiming();
    if (career) CareerMgrShutdown();
    SeasonModesSetGroupQuery(SeasonGroup);
    state.ResumeTiming();
  }
  if (races == 0) {
    state.SkipWithError("the year's schedule ran no race");
    return;
  }
  state.counters["races"] = benchmark::Counter(double(races) / double(state.iterations()));
  state.counters["years/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ManagedSeason(benchmark::State& state) {
  if (!DatabaseUp()) {
    state.SkipWithError("the sample database does not build");
    return;
  }
  const RSIMFullRaceT r = Race();
  size_t races = 0;
  for (auto _ : state) {
    state.PauseTiming();
    NewSeason();
    state.ResumeTiming();
    for (;;) {
      SeasonAppointmentT next;
      SeasonScheduleC::GetNextRaceToAttend(&next);
      if (next.raceId == 0xFFFF) break;
      SeasonMgrStartAppt(&next);
      OneRace(r);
      StoreResults(next.raceId);
      SeasonStatMgrUpdateAllDriverStats(next.raceId, SeasonDateC::GetCurYear(), 0);
      SeasonMgrFinishAppt();
      ++races;
    }
    benchmark::ClobberMemory();
  }
  state.counters["races"] = benchmark::Counter(double(races) / double(state.iterations()));
  state.counters["seasons/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Race(benchmark::State& state) {
  SetUp();
  const RSIMFullRaceT r = Race();
  for (auto _ : state) {
    OneRace(r);
    benchmark::ClobberMemory();
  }
  state.counters["races/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Season(benchmark::State& state) {
  SetUp();
  const RSIMFullRaceT r = Race();
  for (auto _ : state) {
    for (int i = 0; i < 36; ++i) OneRace(r);
    benchmark::ClobberMemory();
  }
  state.counters["seasons/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
}  // namespace

BENCHMARK(BM_Race)->Name("race/43 cars, 200 laps")->Repetitions(5)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();
BENCHMARK(BM_Season)->Name("season/36 races")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();
BENCHMARK(BM_ManagedSeason)
    ->Name("season/36 races through the season manager")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_CareerYear, season, false)
    ->Name("career/the first career year's schedule as a season")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_CareerYear, career, true)
    ->Name("career/the first career year")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->MeasureProcessCPUTime();
BENCHMARK_MAIN();
