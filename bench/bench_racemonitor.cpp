// Race monitor cost per race tick for a full field of 43 cars: the monitor's
// tick, the traffic refresh of six cars with the sort, and both together,
// printed as shares of the 60 Hz tick budget (16,667 us), next to the share
// of the car update, the other per-car work of a tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "game/ai/ai.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "game/world/ptrack_query.h"
#include "game/race/racemon_local.h"
#include "game/time/gametime.h"
#include "game/world/ptrack.h"
#include "trackgen/trackgen.h"

namespace {
constexpr double kTickBudgetUs = 1e6 / 60.0;

// Car records with a body, a box and the AI's line records, so the monitor
// reads real facts: extents, track and sound sections, lap positions.
struct Field {
  Car_t car[CAR_MAX];
  PhysObj_t body[CAR_MAX];
  PhysBB_t box[CAR_MAX];
  CarInfo_t info[CAR_MAX];
  AILine_t ref[CAR_MAX];
  AILine_t cur[CAR_MAX];
};
Field g_field;

void SetUpCars() {
  for (s32 i = 0; i < CAR_MAX; ++i) {
    Car_t& c = g_field.car[i];
    c.iCarIndex = i;
    c.cPlayerIndex = CAR_PLAYER_AI;
    c.pPhysObj = &g_field.body[i];
    c.pBB = &g_field.box[i];
    c.pInfo = &g_field.info[i];
    c.ai.pRefLine = &g_field.ref[i];
    c.ai.pCurLine = &g_field.cur[i];
    g_field.ref[i].afLateral[1] = 1.0f;
    s32 k = 0;
    for (f32 x : {-3.0f, 3.0f})
      for (f32 y : {-8.5f, 8.5f})
        for (f32 z : {0.0f, 4.0f}) g_field.box[i].aCorners[k++] = {x, y, z, 0.0f};
  }
  g_field.info[43].iCarType = CAR_TYPE_PACE;
  cars = g_field.car;
}

void SetUpField() {
  static bool done = false;
  if (done) return;
  done = true;
  AbsentSetAnswer("GameGetNumCars", 43);
  AbsentSetAnswer("GameGetNumRacers", 43);
  // The first sample track of the generator is the loaded track.
  static ptrack_t model;
  std::vector<u8> speeds;
  trackgen::Track info;
  std::string error;
  // Through the file form, as the game loads it (the reader links the range rings).
  ptrack_t built;
  std::vector<u8> blob;
  if (!trackgen::BuildModel(trackgen::SampleTracks()[0], &built, &speeds, &info, &error) ||
      (blob = PtkSerialiseBlob(built), PtkParseBlob(blob.data(), u32(blob.size()), &model, &error) != 0) ||
      PtkProcessModel(&model, &error) != 0)
    std::fprintf(stderr, "sample track: %s\n", error.c_str());
  PtkSetModel(&model);
  SetUpCars();
  AbsentSetAnswer("AIGetFlankWindow", 20);
  RMOInit();
  RTIntervalMgrC::Create();
  for (s32 c = 0; c < 43; ++c) {
    RMOSetLapNum(c, 3);
    RMOSetCarTrackSpeed(c, 250.0f);
  }
}

// The field moves on a little every tick, 43 cars spread over the lap.
void Advance(u32 tick) {
  gameData.uTime = tick * 1000u / 60u;
  const u32 segs = PTrack_pHdr ? PtkGetNumLineSegs(0, 0) : 1u;
  for (s32 c = 0; c < 43; ++c) {
    const f32 pct = f32((tick * 7u + u32(c) * 311u) % 10000u) / 10000.0f;
    RMOSetLapPctComplete(c, pct);
    RMOSetCarAILap(c, 3.0f + pct);
    // The same place on the reference line, where the monitor reads it.
    const f32 at = pct * f32(segs);
    g_field.ref[c].loc.segment = u8(u32(at) < segs ? u32(at) : segs - 1u);
    g_field.ref[c].loc.t = at - f32(g_field.ref[c].loc.segment);
  }
}

void MonitorTick(u32 tick) {
  Advance(tick);
  RMOProcess();
}

void TrafficTick(u32 tick) {
  Advance(tick);
  const s32 first = s32((tick * 6u) % 43u);
  s32 cars[7];
  for (s32 i = 0; i < 6; ++i) cars[i] = (first + i) % 43;
  cars[6] = -1;
  RMOTrafficUpdateIndices(cars);
}

void BothTick(u32 tick) {
  MonitorTick(tick);
  const s32 first = s32((tick * 6u) % 43u);
  s32 cars[7];
  for (s32 i = 0; i < 6; ++i) cars[i] = (first + i) % 43;
  cars[6] = -1;
  RMOTrafficUpdateIndices(cars);
}

template <void (*Tick)(u32)>
void BM_Tick(benchmark::State& st) {
  SetUpField();
  u32 tick = 0;
  for (auto _ : st) {
    Tick(tick++);
    AbsentClearJournal();
  }
}
BENCHMARK(BM_Tick<MonitorTick>)->Name("monitor/43 cars");
BENCHMARK(BM_Tick<TrafficTick>)->Name("traffic/6 cars + sort");
BENCHMARK(BM_Tick<BothTick>)->Name("monitor+traffic/tick");

// Best of five runs of 2000 ticks, CPU time per tick in microseconds.
template <void (*Tick)(u32)>
double BestUs() {
  SetUpField();
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const std::clock_t c0 = std::clock();
    for (u32 t = 0; t < 2000; ++t) {
      Tick(t);
      AbsentClearJournal();
    }
    const double us = double(std::clock() - c0) * 1e6 / CLOCKS_PER_SEC / 2000.0;
    if (us < best) best = us;
  }
  return best;
}
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double monitor = BestUs<MonitorTick>();
  const double traffic = BestUs<TrafficTick>();
  const double both = BestUs<BothTick>();
  std::printf("\nper race tick, 43 cars (reference: the 60 Hz tick budget, %.0f us)\n", kTickBudgetUs);
  std::printf("  %-24s %9.2f us  share %.4f\n", "monitor", monitor, monitor / kTickBudgetUs);
  std::printf("  %-24s %9.2f us  share %.4f\n", "traffic (6 cars + sort)", traffic, traffic / kTickBudgetUs);
  std::printf("  %-24s %9.2f us  share %.4f\n", "monitor + traffic", both, both / kTickBudgetUs);
  std::printf("  %-24s %9s     share %s\n", "car update", "-", "not built yet (absent)");
  std::printf("Neighbours still absent answer through their tables; their journaling is part of these times.\n");
  return 0;
}
