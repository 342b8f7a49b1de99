// The capture mode's costs: a 10-lap quick race of 43 cars (one local player,
// driven by the AI) on the short sample oval in marketing mode, headless
// under the virtual clock, recorded as one reel and not recorded (the
// recorder's set-up fails), five of each, alternating; then, in the recorded
// runs, 800 frames of the capture replay with a rewind of 20 samples every
// 20 frames (after a fast forward that gives it room). Goals: the
// single-reel race runs >= 0.97x as fast as the unrecorded one (best
// simulated seconds per CPU second); a rewind costs <= 2x one playback frame
// (mean CPU, frame CPU taken between frame starts).
//
//   bench_marketing [--race ID] [google-benchmark options]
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
#include "game/replay/hlr.h"
#include "game/replay/marketing.h"
#include "game/replay/racerecord.h"
#include "game/world/car.h"

namespace {

int g_race = 3;
double g_best[2] = {0.0, 0.0};  // simulated s per CPU s: off, on
double g_bestRewindRatio = 0.0;
double g_rewindUs = 0.0, g_frameUs = 0.0;

using benchrace::CpuSeconds;

// Per child.
bool g_on = false;
s64 g_frames = 0;
double g_raceCpu = 0.0, g_start = 0.0;
s64 g_postFrames = 0;
bool g_post = false;
s64 g_capture = 0;
double g_frameStart = 0.0;
double g_playCpu = 0.0, g_playFrames = 0.0;
double g_rewindCpu = 0.0, g_rewinds = 0.0;
u32 g_moved = 0, g_movedBefore = 0;

void Trace(const char*) { ++g_moved; }

void Frame(s64 frame) {
  const double now = CpuSeconds();
  g_frames = frame + 1;
  if (!flowManager.IsGroupStarted(FG_RACE)) return;
  const int stage = flowManager.GetActiveStage(FG_RACE);
  if (stage == FS_RACE_RACE && gPlayerCars[0] && RMOGetCarState(gPlayerCars[0]->iCarIndex) == AI_STATE_PLAYERCONTROL)
    RLTakeControlFromPlayer(gPlayerCars[0], AI_STATE_RACE);
  if (stage == FS_RACE_POSTRACE && !g_post) {
    g_post = true;
    g_raceCpu = now - g_start;
    g_postFrames = g_frames;
    if (!g_on) QuitVeltra(0);
  }
  if (stage != FS_RACE_MARKETING) return;
  // The frame before this one, when it played the reel.
  if (g_capture > 0 && g_moved != g_movedBefore) {
    g_playCpu += now - g_frameStart;
    g_playFrames += 1.0;
  }
  ++g_capture;
  if (g_capture > 60 && g_capture % 20 == 0) {
    HlrFastForward();
    const double r0 = CpuSeconds();
    HlrRewind();
    g_rewindCpu += CpuSeconds() - r0;
    g_rewinds += 1.0;
  }
  if (g_capture >= 800) QuitVeltra(0);
  g_movedBefore = g_moved;
  g_frameStart = CpuSeconds();
}

// Races alternate unrecorded and recorded, so that the machine's other work
// falls on both sides alike.
void BM_MarketingRace43(benchmark::State& state) {
  u32 run = 0;
  const std::string script = benchrace::WriteQuickRaceScript("bench_marketing", g_race, 10);
  std::FILE* devnull = std::fopen("/dev/null", "w");
  double simulated = 0.0, cpu = 0.0;
  for (auto _ : state) {
    const bool on = (run++ % 2) != 0;
    AbsentResetAll();
    RaceRecordFailAllocation(on ? 0 : 1);
    VeltraOptionsT o = benchrace::RaceOptions(script, Frame);
    o.marketing = true;
    double in[6] = {};
    const bool got = benchrace::RunInChild(
        [&](double* out) {
          g_on = on;
          g_post = false;
          HlrSetTraceFunc(Trace);
          g_start = CpuSeconds();
          const int rc = VeltraRun(o, devnull);
          const bool ok = rc == 0 && g_post && (!on || g_capture >= 800);
          const double figures[6] = {g_raceCpu,
                                     double(g_frames),
                                     ok ? 1.0 : 0.0,
                                     g_playFrames > 0 ? g_playCpu / g_playFrames : 0.0,
                                     g_rewinds > 0 ? g_rewindCpu / g_rewinds : 0.0,
                                     double(g_postFrames)};
          std::copy(figures, figures + 6, out);
        },
        in, 6);
    if (!got || in[2] == 0.0) {
      state.SkipWithError("the race did not reach post race (or the capture replay)");
      break;
    }
    const double c = in[0];
    cpu += c;
    // The race's simulated time: its frames up to post race.
    const double sim = in[5] / 60.0;
    simulated += sim;
    state.SetIterationTime(c);
    g_best[on] = std::max(g_best[on], sim / c);
    if (on && in[3] > 0.0 && in[4] > 0.0) {
      const double ratio = in[4] / in[3];
      if (g_bestRewindRatio == 0.0 || ratio < g_bestRewindRatio) {
        g_bestRewindRatio = ratio;
        g_rewindUs = in[4] * 1e6;
        g_frameUs = in[3] * 1e6;
      }
    }
  }
  RaceRecordFailAllocation(0);
  std::fclose(devnull);
  std::remove(script.c_str());
  state.counters["x_real_time"] = cpu > 0.0 ? simulated / cpu : 0.0;
}
BENCHMARK(BM_MarketingRace43)->Unit(benchmark::kSecond)->Iterations(10)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  static const char* const kUsage =
      "usage: bench_marketing [--race ID] [benchmark options]\n"
      "Times quick race ID (default 3) with the marketing capture recording on and off.\n"
      "Benchmark library options: --benchmark_filter=REGEX, --benchmark_repetitions=N, --benchmark_min_time=T,\n"
      "--benchmark_format=console|json|csv, --benchmark_list_tests=true and the other --benchmark_NAME=VALUE.\n";
  std::map<std::string, std::string> args;
  int code = 0;
  if (!cli::BenchArgs("bench_marketing", kUsage, {{"--race", 0xFFFE}}, argc, argv, &args, &code)) return code;
  if (args.count("--race")) g_race = std::stoi(args["--race"]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_best[0] > 0.0 && g_best[1] > 0.0)
    std::printf("single-reel recording on/off (best simulated s per CPU s): %.1f / %.1f = %.3f (goal >= 0.97)\n",
                g_best[1], g_best[0], g_best[1] / g_best[0]);
  if (g_bestRewindRatio > 0.0)
    std::printf("HlrRewind of 20 samples / one playback frame (mean CPU): %.1f us / %.1f us = %.3f (goal <= 2)\n",
                g_rewindUs, g_frameUs, g_bestRewindRatio);
  return 0;
}
