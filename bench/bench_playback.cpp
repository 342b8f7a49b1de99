// Replay playback's cost: a 10-lap quick race of 43 cars (one local player,
// driven by the AI) on the short sample oval, headless under the virtual
// clock, then 3,000 frames of its highlights. The CPU time of each frame is
// taken between frame starts; live frames are those of the race stage,
// playback frames those of the replay stage that moved the cars.
// Goals: playback >= 200x real time; a playback frame <= 0.5x a live frame.
//
//   bench_playback [--race ID] [google-benchmark options]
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
#include "game/replay/hlr_local.h"
#include "game/world/car.h"

namespace {

int g_race = 3;

using benchrace::CpuSeconds;

// Per child: CPU of live and playback frames, and their counts.
double g_liveCpu = 0.0, g_playCpu = 0.0;
double g_liveFrames = 0.0, g_playFrames = 0.0;
double g_last = 0.0;
int g_lastStage = -1;
u32 g_lastLines = 0;
u32 g_lines = 0;
s64 g_replayFrames = 0;
bool g_menu = false;

void Line(const char*) { ++g_lines; }

void Frame(s64) {
  const double now = CpuSeconds();
  // The frame that just ended: a live one, or a playback one that moved the cars.
  if (g_lastStage == FS_RACE_RACE) {
    g_liveCpu += now - g_last;
    g_liveFrames += 1.0;
  } else if (g_lastStage == FS_RACE_REPLAY && g_lines > g_lastLines) {
    g_playCpu += now - g_last;
    g_playFrames += 1.0;
  }
  g_lastLines = g_lines;
  g_last = now;
  g_lastStage = -1;
  if (!flowManager.IsGroupStarted(FG_RACE)) return;
  const int stage = flowManager.GetActiveStage(FG_RACE);
  g_lastStage = stage;
  if (stage == FS_RACE_RACE && gPlayerCars[0] && RMOGetCarState(gPlayerCars[0]->iCarIndex) == AI_STATE_PLAYERCONTROL)
    RLTakeControlFromPlayer(gPlayerCars[0], AI_STATE_RACE);
  if (stage == FS_RACE_REPLAY && ++g_replayFrames >= 3000 && flowManager.GetNumQueuedTransitions() == 0)
    HlrGameFlowQuit();
  if (stage == FS_RACE_POSTRACEMENU && !g_menu) {
    g_menu = true;
    QuitVeltra(0);
  }
}

double g_bestRate = 0.0, g_bestRatio = 1e9;

void BM_Playback43(benchmark::State& state) {
  const std::string script = benchrace::WriteQuickRaceScript("bench_playback", g_race, 10);
  std::FILE* devnull = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    AbsentResetAll();
    const VeltraOptionsT o = benchrace::RaceOptions(script, Frame);
    double in[5] = {};
    const bool got = benchrace::RunInChild(
        [&](double* out) {
          HlrSetTraceFunc(Line);
          g_last = CpuSeconds();
          const int rc = VeltraRun(o, devnull);
          const double figures[5] = {g_liveCpu, g_liveFrames, g_playCpu, g_playFrames,
                                     rc == 0 && g_menu ? 1.0 : 0.0};
          std::copy(figures, figures + 5, out);
        },
        in, 5);
    if (!got || in[4] == 0.0 || in[1] == 0.0 || in[3] == 0.0) {
      state.SkipWithError("the race did not reach its highlights and the menu");
      break;
    }
    const double live = in[0] / in[1], play = in[2] / in[3];
    state.SetIterationTime(in[2]);
    state.counters["x_real_time"] = (in[3] / 60.0) / in[2];
    state.counters["play_over_live"] = play / live;
    state.counters["play_frames"] = in[3];
    g_bestRate = std::max(g_bestRate, (in[3] / 60.0) / in[2]);
    g_bestRatio = std::min(g_bestRatio, play / live);
  }
  std::fclose(devnull);
  std::remove(script.c_str());
}
BENCHMARK(BM_Playback43)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  static const char* const kUsage =
      "usage: bench_playback [--race ID] [benchmark options]\n"
      "Times playing back the recorded highlights of quick race ID (default 3) against the live race.\n"
      "Benchmark library options: --benchmark_filter=REGEX, --benchmark_repetitions=N, --benchmark_min_time=T,\n"
      "--benchmark_format=console|json|csv, --benchmark_list_tests=true and the other --benchmark_NAME=VALUE.\n";
  std::map<std::string, std::string> args;
  int code = 0;
  if (!cli::BenchArgs("bench_playback", kUsage, {{"--race", 0xFFFE}}, argc, argv, &args, &code)) return code;
  if (args.count("--race")) g_race = std::stoi(args["--race"]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("best: playback %.0fx real time (goal >= 200), playback frame / live frame %.3f (goal <= 0.5)\n",
              g_bestRate, g_bestRatio);
  benchmark::Shutdown();
  return 0;
}
