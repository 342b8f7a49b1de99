// The AI's share of a race tick for a full field of 43 computer cars racing
// on the long sample oval: the AI tick (six decision updates with their
// manoeuvres and racing speeds, every car's output) against the race
// monitor's traffic refresh of the same tick and the 60 Hz tick budget.
// Then a 20-lap race of the same field reports its position changes.
// The cars move by a simple stand-in for the car dynamics (along their line
// at the commanded speed, towards their lateral target), which is not timed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/absent/absent.h"
#include "game/ai/aicore.h"
#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/race/racemon_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate_local.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/line.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "game/world/ptrackloc.h"
#include "platform/memmap.h"
#include "tests/game/ai/ai_records.h"
#include "trackgen/trackgen.h"

namespace {
// 1,000,000 / 60 is about 16,667 us; the shares main prints are fractions of this.
constexpr double kTickBudgetUs = 1e6 / 60.0;
constexpr s32 kCars = 43;

using Records = AITestRecords;
// Stays null until SetUp has built and loaded the track, which is how main learns that setup
// failed.
Records* g_r = nullptr;
std::vector<u8> g_speeds;

void PlaceOnLine(s32 i, s32 type, u32 index, u32 segment, f32 t, f32 offset) {
  AIPlaceOnLine(*g_r, i, type, index, segment, t, offset);
}

// Rebuilds a car's corners from its body's position and axes, so it must run again after each
// move. The car is 6.25 wide and 16.2 long; with unit axes at the origin, corner 0 is at (3.125,
// -8.1). All corners take the body's height, so the eight entries are four points, each held
// twice.
void Box(s32 i) {
  const PhysObj_t& b = g_r->body[i];
  static constexpr f32 kCorner[8][2] = {{1, -1}, {1, -1}, {-1, -1}, {-1, -1}, {1, 1}, {1, 1}, {-1, 1}, {-1, 1}};
  for (s32 k = 0; k < 8; ++k) {
    const f32 x = kCorner[k][0] * 3.125f, y = kCorner[k][1] * 8.1f;
    g_r->box[i].aCorners[k] = Vec4_t{b.vPosition.vx + b.vXAxis.vx * x + b.vYAxis.vx * y,
                                     b.vPosition.vy + b.vXAxis.vy * x + b.vYAxis.vy * y, b.vPosition.vz, 1.0f};
  }
}

void SetUp() {
  MemInit(nullptr);
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x400000, 128, 10};
  MemInitHeap(&kMain);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  static ptrack_t model;
  trackgen::Track info;
  std::string error;
  ptrack_t built;
  if (!trackgen::BuildModel(trackgen::SampleTracks()[1], &built, &g_speeds, &info, &error)) {
    std::fprintf(stderr, "sample track: %s\n", error.c_str());
    return;
  }
  // The built track goes through the serialiser and parser, so the race runs on a model loaded
  // from a blob. That model is static because PtkSetModel is given its address.
  const std::vector<u8> blob = PtkSerialiseBlob(built);
  if (PtkParseBlob(blob.data(), u32(blob.size()), &model, &error) != 0 || PtkProcessModel(&model, &error) != 0) {
    std::fprintf(stderr, "sample track: %s\n", error.c_str());
    return;
  }
  PtkSetModel(&model);
  AISpeedsLoadBlob(g_speeds.data(), u32(g_speeds.size()));
  _gmData = GameManagerData_t{};
  _gmData.numRacers = kCars;
  _gmData.numCars = kCars;
  RMOInit();
  g_r = new Records{};
  cars = g_r->car;
  AICarInit(CAR_MAX);
  const u32 lanes = PtkGetNumLines(1) > 1 ? 2 : 1;
  // Every slot is wired, but only the first 43 are made active; slot 43, the first one past the
  // field, becomes the pace car.
  for (s32 i = 0; i < CAR_MAX; ++i) {
    AIWireCar(*g_r, i);
    RMOSetCarActive(i, i < kCars ? 1 : 0);
  }
  g_r->info[43].iCarType = CAR_TYPE_PACE;
  Physics_Constants[PHYSOBJ_TYPE_CAR].fMass = 100.0f;
  _rsInit = 1;
  // A fixed seed makes the drivers' speed factors below repeat from run to run.
  InitRand(1234);
  for (s32 i = 0; i < kCars; ++i) {
    const u32 lane = u32(i) % lanes;
    const LineLocId_t start{LineId_t{1, u8(lane)}, 0, 0.0f};
    LineLocId_t at{};
    f32 moved = 0.0f;
    // Cars start in rows of two, 40 apart: cars 0 and 1 at 2000, cars 2 and 3 at 1960, car 42
    // alone at 1160.
    LineTravel(&start, 2000.0f - 40.0f * f32(i / 2), &at, &moved);
    PlaceOnLine(i, 1, lane, at.segment, at.t, 0.0f);
    Box(i);
    RMOSetCarState(i, AI_STATE_RACE);
    RMOSetCarRaceState(i, 3);
    g_r->phys[i].fSpeed = 150.0f;
    RMOSetCarTrackSpeed(i, 150.0f);
    cars[i].ai.fTargetSpeed = 150.0f;
  }
  AIInit();
  // These values, and the drivers' speeds below, are set after AIInit so that its own setup can't
  // replace them.
  AI_Globals.fTargetInOutDeltaLimit = 2.0f;
  // A car length and a quarter as a share of the lap: on a track 10,000 long, 16.2 / 10,000 * 1.25
  // = 0.002025.
  AI_Globals.fLaneFactor = 16.2f / PtkGetTrackLength() * 1.25f;
  for (s32 i = 0; i < kCars; ++i) AICarGetDataByIndex(i)->fDrvSpeed = 0.97f + 0.06f * PosRandF();
}

// The stand-in dynamics and the race monitor's facts of one tick.
void World() {
  for (s32 i = 0; i < kCars; ++i) {
    Car_t& c = cars[i];
    f32 v = g_r->phys[i].fSpeed;
    const f32 want = c.ai.fTargetSpeed;
    // Speed closes on the target by at most 0.2 a tick upwards and 0.667 downwards, without
    // passing it: from 150, a target of 151 gives 150.2 and one of 149.8 gives 149.8.
    v += want > v ? std::fmin(want - v, 0.2f) : -std::fmin(v - want, 0.667f);
    if (v < 0.0f) v = 0.0f;
    g_r->phys[i].fSpeed = v;
    RMOSetCarTrackSpeed(i, v);
    AILine_t& cur = *c.ai.pCurLine;
    const f32 step = 8.0f / 60.0f;
    // The same idea sideways, at 8 a second or about 0.133 a tick: an offset of 0 with a target of
    // 1 moves to 0.133.
    const f32 o = cur.fOffset + std::fmax(-step, std::fmin(step, AICarGetDataByIndex(i)->fTargetInOut - cur.fOffset));
    LineLocId_t at{};
    f32 moved = 0.0f;
    LineTravel(&cur.loc, v / 60.0f, &at, &moved);
    PlaceOnLine(i, cur.loc.line.type, cur.loc.line.index, at.segment, at.t, o);
  }
  // Needs every car in its new place, and the loop below reads the reference positions it works
  // out, which is why the tick takes two loops.
  AILineCalcNearestPointsOnReferenceLines();
  for (s32 i = 0; i < kCars; ++i) {
    Box(i);
    RMOHalfRate(i);
    const f32 before = RMOGetLapPctComplete(i);
    const f32 lap = PtkGetLapPos(cars[i].ai.pRefLine->loc.segment, cars[i].ai.pRefLine->loc.t);
    // A lap counts only on a jump from the last tenth to the first, such as 0.998 to 0.001, so a
    // small step back elsewhere adds nothing. The old share must be read before it is overwritten
    // below.
    if (before > 0.9f && lap < 0.1f) RMOSetLapNum(i, s16(RMOGetLapNum(i) + 1));
    RMOSetLapPctComplete(i, lap);
    // Lap number and lap share make one rising figure, here lifted by 5: lap 3 at 0.25 gives 8.25.
    // The lap number has to be raised first, or the figure would drop by a lap at the line.
    RMOSetCarAILap(i, 5.0f + f32(RMOGetLapNum(i)) + lap);
  }
  gameData.uTime += 16;
}

void BM_AITick(benchmark::State& st) {
  for (auto _ : st) {
    // Moving the cars and emptying the journal happen with the clock stopped, so only AIUpdate is
    // timed.
    st.PauseTiming();
    World();
    AbsentClearJournal();
    st.ResumeTiming();
    AIUpdate();
  }
}
// The count is fixed at 3000 ticks, 50 s of racing, so the field reaches the later measurements
// after the same number of ticks each time.
BENCHMARK(BM_AITick)->Name("AI tick/43 cars")->Iterations(3000);

// Best of five runs of 1200 ticks: CPU microseconds per tick of the AI tick
// alone and of the traffic refresh it reads (six cars and the sort).
void BestUs(double* ai, double* traffic) {
  *ai = *traffic = 1e30;
  // Other work on the machine can only add time, so the lowest of the runs is kept for each
  // figure.
  for (int run = 0; run < 5; ++run) {
    double a = 0, t = 0;
    for (u32 k = 0; k < 1200; ++k) {
      World();
      AbsentClearJournal();
      s32 list[7];
      // Six cars a tick, taken in turn round the field: tick 0 lists 0 to 5, tick 7 lists 42 and
      // then 0 to 4. The -1 closes the list.
      for (s32 i = 0; i < 6; ++i) list[i] = s32((k * 6u + u32(i)) % u32(kCars));
      list[6] = -1;
      std::clock_t c0 = std::clock();
      RMOTrafficUpdateIndices(list);
      // One reading ends the refresh and starts the AI tick, so nothing falls between the two.
      std::clock_t c1 = std::clock();
      AIUpdate();
      std::clock_t c2 = std::clock();
      t += double(c1 - c0);
      a += double(c2 - c1);
    }
    // Turns the clock sum into microseconds per tick: 0.12 s over 1200 ticks is 100 us.
    a = a * 1e6 / CLOCKS_PER_SEC / 1200.0;
    t = t * 1e6 / CLOCKS_PER_SEC / 1200.0;
    if (a < *ai) *ai = a;
    if (t < *traffic) *traffic = t;
  }
}
// Runs on until every car has covered 20 more laps: position changes (a
// pair swapping order on the lap), those made through a car alongside, and
// car-ticks overlapping the car ahead.
void TwentyLaps() {
  const u32 n = kCars;
  std::vector<f32> start(n);
  // The cars have already raced through the benchmarks, so laps are counted from where each one is
  // now.
  for (u32 i = 0; i < n; ++i) start[i] = RMOGetCarAILap(s32(i));
  // Holds who leads in each pair, in the half where a < b. Zero means not yet seen, so the first
  // tick records the order without counting a change.
  std::vector<s8> order(n * n, 0);
  // True when the two cars' in-to-out extents overlap: 0 to 6 and 5 to 11 do, 0 to 6 and 7 to 13
  // don't.
  auto side = [](s32 a, s32 b) {
    return !(RMOGetCarInExtent(a) > RMOGetCarOutExtent(b) || RMOGetCarInExtent(b) > RMOGetCarOutExtent(a));
  };
  u64 swaps = 0, dirty = 0, overlaps = 0, ticks = 0;
  auto slowest = [&] {
    f32 least = 1e9f;
    for (u32 i = 0; i < n; ++i) least = std::fmin(least, RMOGetCarAILap(s32(i)) - start[i]);
    return least;
  };
  // The second limit, 216,000 ticks or an hour of racing, ends the loop even if a car never covers
  // its 20 laps.
  while (slowest() < 20.0f && ticks < 60u * 60u * 60u) {
    World();
    AbsentClearJournal();
    AIUpdate();
    ++ticks;
    for (u32 a = 0; a < n; ++a) {
      for (u32 b = a + 1; b < n; ++b) {
        const s8 o = RMOGetCarAILap(s32(a)) > RMOGetCarAILap(s32(b)) ? 1 : -1;
        s8& was = order[a * n + b];
        if (was != 0 && was != o) {
          ++swaps;
          if (side(s32(a), s32(b))) ++dirty;
        }
        was = o;
      }
      const s32 b = RMOTrafficGetCarAheadIndex(s32(a));
      if (b < 0 || b == s32(a) || !side(s32(a), b)) continue;
      f32 d = RMOGetLapPctComplete(b) - RMOGetLapPctComplete(s32(a));
      // The car ahead may already be over the line: 0.01 less 0.99 is -0.98, which becomes 0.02.
      if (d < 0.0f) d += 1.0f;
      const f32 gap = d * PtkGetTrackLength() - 16.2f;
      // The gap is the distance along the lap less one car length, so a distance of 10 gives -6.2
      // and counts. Overlaps of up to half a unit are let pass, as is a distance of zero.
      if (gap < -0.5f && gap > -16.2f) ++overlaps;
    }
  }
  std::printf("\n20 laps of 43 cars: %llu ticks (%.1f min of racing), slowest car %.2f laps\n",
              (unsigned long long)ticks, double(ticks) / 3600.0, double(slowest()));
  std::printf("  position changes %llu, through a car alongside %llu, car-ticks overlapping the car ahead %llu of %llu\n",
              (unsigned long long)swaps, (unsigned long long)dirty, (unsigned long long)overlaps,
              (unsigned long long)(ticks * n));
}
}  // namespace

int main(int argc, char** argv) {
  SetUp();
  if (!g_r) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  double ai = 0, traffic = 0;
  BestUs(&ai, &traffic);
  std::printf("\nper race tick, 43 computer cars racing (reference: the 60 Hz tick budget, %.0f us)\n", kTickBudgetUs);
  std::printf("  %-30s %9.2f us  share %.4f\n", "AI tick", ai, ai / kTickBudgetUs);
  std::printf("  %-30s %9.2f us  share %.4f\n", "traffic refresh (6 cars+sort)", traffic, traffic / kTickBudgetUs);
  if (traffic > 0) std::printf("  AI tick / traffic refresh      %9.2f\n", ai / traffic);
  std::printf("Subsystems still absent answer through their tables; their journaling is part of these times.\n");
  // Comes last because it carries the race on for many laps, and the timings above should not
  // start from that state.
  TwentyLaps();
  return 0;
}
