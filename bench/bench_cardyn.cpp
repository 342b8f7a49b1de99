// The per-tick car update (UpdateCars) for 43 cars driven by the test driver
// on the sample short oval, on the computer path (axle model) and on the
// player path (full tire model), one core. Reported as car-ticks per second
// and as the share of the race-simulation budget at 1000x real time
// (60,000 ticks a second: 16.67 us for everything a tick does), the
// reference the whole race simulation is held to.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "../tests/game/world/cardyn_harness.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/maths.h"
#include "platform/memmap.h"

namespace {
constexpr s32 kCars = 43;
constexpr double kBudgetUs = 1e6 / (60.0 * 1000.0);  // one tick at 1000x real time

bool g_up = false;
void Engine() {
  if (g_up) return;
  g_up = true;
  MemInitParms_t mp{};
  MemInit(&mp);
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x600000, 128, 10};
  MemInitHeap(&kMain);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  MathInit();
}

// A field on the short oval; the player path puts every car in state 3.
std::unique_ptr<cardyn::Run> Field(bool player) {
  Engine();
  auto run = std::make_unique<cardyn::Run>();
  std::string error;
  if (!run->Start(0, kCars, 0, 0.0f, 60.0f, &error)) {
    std::fprintf(stderr, "bench_cardyn: %s\n", error.c_str());
    return nullptr;
  }
  if (player)
    for (s32 i = 0; i < kCars; ++i) RMOSetCarState(i, 3);
  // Up to speed before measuring.
  for (int t = 0; t < 600; ++t) run->Step();
  return run;
}

// The driver's controls for the tick, outside the measured time.
void Controls(cardyn::Run* run, bool player) {
  for (s32 i = 0; i < kCars; ++i) {
    Car_t* car = &run->field.car[i];
    cardyn::Drive(car, &run->drivers[size_t(i)], run->track.speeds, 1.0f);
    if (player) {
      // Every car on the tire model reads its controls from its input record.
      CarPhysics_t& s = *car->pPhysics;
      if (car->cPlayerIndex < 0) *car->pInput = {s.fThrottle, s.fBrake, s.fSteering, car->pInput->iGear};
    }
  }
}

void Observe(cardyn::Run* run) {
  ++run->tick;
  for (s32 i = 0; i < kCars; ++i) cardyn::Observe(&run->field.car[i], &run->drivers[size_t(i)], run->tick);
}

template <bool Player>
void BM_UpdateCars(benchmark::State& st) {
  auto run = Field(Player);
  if (!run) {
    st.SkipWithError("no field");
    return;
  }
  for (auto _ : st) {
    st.PauseTiming();
    Controls(run.get(), Player);
    st.ResumeTiming();
    UpdateCars(1);
    st.PauseTiming();
    Observe(run.get());
    st.ResumeTiming();
  }
  st.counters["car_ticks_per_s"] = benchmark::Counter(double(kCars), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_UpdateCars<false>)->Name("UpdateCars/43 computer cars");
BENCHMARK(BM_UpdateCars<true>)->Name("UpdateCars/43 player-path cars");

// Best of five runs of 1200 ticks: CPU microseconds of UpdateCars per tick.
double BestUs(bool player) {
  double best = 1e30;
  for (int r = 0; r < 5; ++r) {
    auto run = Field(player);
    if (!run) return 0;
    double spent = 0;
    for (int t = 0; t < 1200; ++t) {
      Controls(run.get(), player);
      const std::clock_t c0 = std::clock();
      UpdateCars(1);
      spent += double(std::clock() - c0);
      Observe(run.get());
    }
    const double us = spent * 1e6 / CLOCKS_PER_SEC / 1200.0;
    if (us < best) best = us;
  }
  return best;
}
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nUpdateCars per tick, %d cars, one core (reference: a tick at 1000x real time, %.2f us)\n", kCars,
              kBudgetUs);
  for (bool player : {false, true}) {
    const double us = BestUs(player);
    std::printf("  %-22s %9.2f us  %12.0f car-ticks/s  share of the budget %.3f\n",
                player ? "player path (tires)" : "computer path (axles)", us, us > 0 ? kCars * 1e6 / us : 0.0,
                us / kBudgetUs);
  }
  std::printf("Effects, particles, grime, wheels' neighbours and the AI are absent here (no-ops); the track queries\n"
              "(point location, surface and wall per car) are included.\n");
  return 0;
}
