// Race recording's cost: a 10-lap quick race of 43 cars (one local player,
// driven by the AI) on the short sample oval, headless under the virtual
// clock, with the recorder on and off (off: its set-up fails, so nothing is
// recorded or observed). The figure is simulated seconds per CPU second; the
// ratio on/off of the best repetitions has the goal >= 0.97.
//
//   bench_replay [--race ID] [google-benchmark options]
// The sample disc is VELTRA_DISC, else the disc beside the binary.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "Source/Common/absent/absent.h"
#include "bench/bench_race_run.h"
#include "cli/cli.h"
#include "game/ai/aicore.h"
#include "game/flow/fggroups.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gsmain.h"
#include "game/race/racelogic.h"
#include "game/race/racemonitor.h"
#include "game/replay/racerecord.h"
#include "game/world/car.h"

bool IsReelEmptyAll();

namespace {

int g_race = 3;
double g_best[2] = {0.0, 0.0};  // simulated s per CPU s: off, on
bool g_recorded = false;

s64 g_frames = 0;
bool g_post = false;
void Frame(s64 frame) {
  g_frames = frame + 1;
  if (!flowManager.IsGroupStarted(FG_RACE)) return;
  const int stage = flowManager.GetActiveStage(FG_RACE);
  if (stage == FS_RACE_RACE && gPlayerCars[0] && RMOGetCarState(gPlayerCars[0]->iCarIndex) == AI_STATE_PLAYERCONTROL)
    RLTakeControlFromPlayer(gPlayerCars[0], AI_STATE_RACE);
  if (stage == FS_RACE_POSTRACE && !g_post) {
    g_post = true;
    g_recorded = g_recorded || !IsReelEmptyAll();
    QuitVeltra(0);
  }
}

void BM_QuickRace43(benchmark::State& state) {
  const bool on = state.range(0) != 0;
  const std::string script = benchrace::WriteQuickRaceScript("bench_replay", g_race, 10);
  std::FILE* devnull = std::fopen("/dev/null", "w");
  double simulated = 0.0, cpu = 0.0;
  for (auto _ : state) {
    AbsentResetAll();
    RaceRecordFailAllocation(on ? 0 : 1);
    const VeltraOptionsT o = benchrace::RaceOptions(script, Frame);
    double in[3] = {0.0, 0.0, 0.0};
    const bool got = benchrace::RunInChild(
        [&](double* out) {
          g_post = false;
          const double c0 = benchrace::CpuSeconds();
          const int rc = VeltraRun(o, devnull);
          out[0] = benchrace::CpuSeconds() - c0;
          out[1] = double(g_frames);
          out[2] = rc == 0 && g_post ? (g_recorded ? 2.0 : 1.0) : 0.0;
        },
        in, 3);
    if (!got || in[2] == 0.0) {
      state.SkipWithError("the race did not reach post race");
      break;
    }
    g_recorded = g_recorded || in[2] == 2.0;
    const double c = in[0];
    cpu += c;
    simulated += in[1] / 60.0;
    state.SetIterationTime(c);
    g_best[on] = std::max(g_best[on], in[1] / 60.0 / c);
  }
  RaceRecordFailAllocation(0);
  std::fclose(devnull);
  std::remove(script.c_str());
  state.counters["x_real_time"] = cpu > 0.0 ? simulated / cpu : 0.0;
  state.counters["simulated_s"] = simulated / double(state.iterations());
}
BENCHMARK(BM_QuickRace43)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->UseManualTime();

}  // namespace

bool IsReelEmptyAll() {
  for (u32 s = 0; s < REPLAY_NUM_REELS; ++s)
    if (chunkHeaders[s].uSamples) return false;
  return true;
}

int main(int argc, char** argv) {
  static const char* const kUsage =
      "usage: bench_replay [--race ID] [benchmark options]\n"
      "Times quick race ID (default 3) with the replay recording on and off.\n"
      "Benchmark library options: --benchmark_filter=REGEX, --benchmark_repetitions=N, --benchmark_min_time=T,\n"
      "--benchmark_format=console|json|csv, --benchmark_list_tests=true and the other --benchmark_NAME=VALUE.\n";
  std::map<std::string, std::string> args;
  int code = 0;
  if (!cli::BenchArgs("bench_replay", kUsage, {{"--race", 0xFFFE}}, argc, argv, &args, &code)) return code;
  if (args.count("--race")) g_race = std::stoi(args["--race"]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_best[0] > 0.0 && g_best[1] > 0.0)
    std::printf("recording on/off (best simulated s per CPU s): %.1f / %.1f = %.3f (goal >= 0.97)%s\n", g_best[1],
                g_best[0], g_best[1] / g_best[0], g_recorded ? "" : " -- nothing was recorded");
  return 0;
}
