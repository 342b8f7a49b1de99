// The special formats' cost per race tick: the all-star tick during a pace
// break and a challenge's event scans of a full field (43 cars, four events
// each, the cars moving through them), together, as a share of the 43-car
// race tick. The race tick is the one bench_race measures: pass its figure
// as --race-tick-us N (microseconds of CPU per simulated tick; bench_race's
// race_x_real_time R gives 16,667 / R). Without it the share is of the 60 Hz
// tick budget. Goal: at most 0.02 of the race tick.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_ratio.h"
#include "game/ai/aimaneuver.h"
#include "game/flow/gamemanager.h"
#include "game/modes/allstar.h"
#include "game/modes/allstar_local.h"
#include "game/modes/lightning_local.h"
#include "game/modes/racemodes.h"

namespace {
constexpr double kTickBudgetUs = 1e6 / 60.0;
double g_raceTickUs = 0.0;

struct StubCar {
  f32 lap;
};
StubCar g_cars[44];
const lightning::FieldT kStub = {
    [](s32 c) { return s16(g_cars[c].lap); }, [](s32 c) { return g_cars[c].lap - f32(s32(g_cars[c].lap)); },
    [](s32 c) { return g_cars[c].lap; },      [](s32 c) { return c; },
    [](s32) { return s32(-1); },              [](s32) { return u8(0); },
    [](s32) { return u8(0); },                [](s32) { return 120.0f; },
    [](s32) { return s32(2); },               [](s32) { return s32(0); },
    [] { return s32(-1); },                   [](s32) { return u8(0); },
    [] { return 0.0f; },
};

void SetUpChallenge() {
  lightning::SetField(&kStub);
  lightning::ChallengeRowT c{};
  c.id = 1;
  c.startingLap = 1;
  c.totalLaps = 10;
  c.carCount = 43;
  for (s32& t : c.taskType) t = -1;
  std::vector<lightning::CarRowT> cars(43);
  std::vector<lightning::EventRowT> events;
  for (s32 k = 0; k < 43; ++k) {
    cars[size_t(k)].scenarioId = k;
    cars[size_t(k)].carId = k;
    for (s32 e = 0; e < 4; ++e)
      events.push_back({k, 1.0f + f32(e) * 2.0f + 0.01f * f32(k), 2.0f + f32(e) * 2.0f, e % 2 ? 2 : 1, 10.0f, 0.0f});
  }
  lightning::BuildDefinition(c, cars.data(), 43, events.data(), s32(events.size()));
  for (s32 k = 0; k < 43; ++k) ScenarioDefGetCarAtIndex(k)->carIndex = k;
  ScenarioSetActive(1);
}

void BM_FormatsPerTick(benchmark::State& state) {
  SetUpChallenge();
  AllStarInit();
  GameSetAllStarRaceType(2);
  f32 lap = 1.0f;
  for (auto _ : state) {
    AllStarRaceProcess();
    for (s32 k = 0; k < 43; ++k) {
      g_cars[k].lap = lap;
      AIMScenarioData_t s{};
      benchmark::DoNotOptimize(lightning::CheckCarEvents(ScenarioDefGetCarAtIndex(k), &s, nullptr));
    }
    lap += 0.0005f;  // about a lap every 33 s at 60 ticks a second
    if (lap > 9.0f) {
      lap = 1.0f;
      ScenarioDefResetStruct();
      ScenarioSetActive(1);
    }
  }
  GameSetAllStarRaceType(-1);
}
BENCHMARK(BM_FormatsPerTick)->Repetitions(benchratio::kRepetitions)->ReportAggregatesOnly(false);
}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--race-tick-us") == 0 && i + 1 < argc) {
      g_raceTickUs = std::atof(argv[++i]);
      continue;
    }
    args.push_back(argv[i]);
  }
  int n = int(args.size());
  benchmark::Initialize(&n, args.data());
  benchratio::BestCpuReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ns = 0.0;
  for (const auto& [name, best] : reporter.All())
    if (name.rfind("BM_FormatsPerTick", 0) == 0 && (ns == 0.0 || best < ns)) ns = best;
  const double us = ns / 1000.0;
  const double ref = g_raceTickUs > 0.0 ? g_raceTickUs : kTickBudgetUs;
  std::printf("formats per tick: %.3f us; share of the %s: %.5f (goal 0.02)\n", us,
              g_raceTickUs > 0.0 ? "race tick" : "60 Hz tick budget", us / ref);
  return 0;
}
