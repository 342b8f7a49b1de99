// Race simulator speed: whole races simulated per second, for the drawing
// alone (a 43-car field of 200 laps with wrecks, laps led and cautions into
// the race monitor) and for a season's worth of 36 such races. The season
// figure is what the simulation flow group spends on a year of races the
// player does not drive, beside the database work of the race exit.
#include <benchmark/benchmark.h>

#include "Source/Common/Memory/mem.h"
#include "game/flow/gamemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racesim_local.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "platform/memmap.h"

namespace {
Car_t g_car[CAR_MAX];
CarInfo_t g_info[CAR_MAX];

void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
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
BENCHMARK_MAIN();
