// A race frame with the one-player HUD against the headless race frame: the
// same 2-lap quick race on the short sample oval (the player's car driven by
// the AI), once with every frame drawn to the recording back end (world,
// HUD movie and interface) and once headless (nothing drawn; the race and
// the interface still step). The figure is CPU time per frame of the racing
// stage; the goal is a drawn frame at least 0.5x as fast as a headless one.
// A third run draws the world with the HUD's movie unloaded as the race
// starts, which gives the HUD's own share of the drawn frame. Each
// configuration runs in a child process of its own; the best of the
// repetitions counts.
//
//   bench_hud [--race ID] [--reps N]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "Source/Common/FlowMan/flowman.h"
#include "bench/bench_race_run.h"
#include "support/quickrace_route.h"
#include "cli/cli.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gsmain.h"
#include "platform/gx_backend.h"
#include "ui/host/vui.h"

namespace {

int g_race = 3;
bool g_draw = false;
bool g_hud = true;
s64 g_raceFrames = 0;
double g_raceCpu = 0.0, g_raceStart = 0.0;
bool g_inRace = false;

void Frame(s64) {
  if (g_draw) plat::gx::DefaultRecorder().recordDraws = true;
  if (g_inRace) ++g_raceFrames;
  const bool inRace = flowManager.IsInitialized() && flowManager.IsGroupStarted(FG_RACE) &&
                      flowManager.GetActiveStage(FG_RACE) == FS_RACE_RACE;
  if (inRace && !g_inRace && !g_hud) VuiUnload("_level4");
  if (inRace != g_inRace) {
    const double now = benchrace::CpuSeconds();
    if (inRace) g_raceStart = now;
    else g_raceCpu += now - g_raceStart;
  }
  g_inRace = inRace;
  // The race is over: nothing after it is timed.
  if (flowManager.IsInitialized() && flowManager.IsGroupStarted(FG_RACE) &&
      flowManager.GetActiveStage(FG_RACE) == FS_RACE_POSTRACE)
    QuitVeltra(0);
}

// CPU microseconds a racing frame; 0 when the run failed.
double RunOnce(bool draw, bool hud = true) {
  double out[1] = {0.0};
  benchrace::RunInChild(
      [&](double* r) {
        g_draw = draw;
        g_hud = hud;
        const std::string script = std::string("/tmp/bench_hud_script.") + std::to_string(getpid());
        QuickRaceT q = QuickRaceStored(g_race);
        q.before = "test laps 2\ntest drive ai";
        std::ofstream(script) << QuickRaceScriptOrDie(q);
        std::FILE* log = std::fopen("/dev/null", "w");
        VeltraOptionsT o = benchrace::RaceOptions(script, Frame);
        o.frames = 20000;  // the race is over long before
        const int rc = VeltraRun(o, log);
        std::fclose(log);
        std::remove(script.c_str());
        if (g_inRace) g_raceCpu += benchrace::CpuSeconds() - g_raceStart;
        r[0] = rc == 0 && g_raceFrames > 0 ? g_raceCpu * 1e6 / double(g_raceFrames) : 0.0;
      },
      out, 1);
  return out[0];
}

}  // namespace

int main(int argc, char** argv) {
  static const char* const kUsage =
      "usage: bench_hud [--race ID] [--reps N]\n"
      "Times racing frames of a 2-lap one-player quick race on race ID (default 3) drawn to the recording\n"
      "back end with the HUD against the same race headless, and drawn with the HUD unloaded; prints the best\n"
      "of N (default 3) runs each.\n";
  std::map<std::string, std::string> args;
  int code = 0;
  if (!cli::BenchArgs("bench_hud", kUsage, {{"--race", 0xFFFE}, {"--reps", 100}}, argc, argv, &args, &code))
    return code;
  if (args.count("--race")) g_race = std::stoi(args["--race"]);
  const int reps = args.count("--reps") ? std::stoi(args["--reps"]) : 3;
  double drawn = 0.0, headless = 0.0, noHud = 0.0;
  const auto best = [](double v, double* b) {
    if (v > 0.0 && (*b == 0.0 || v < *b)) *b = v;
  };
  for (int i = 0; i < reps; ++i) {
    best(RunOnce(true), &drawn);
    best(RunOnce(false), &headless);
    best(RunOnce(true, false), &noHud);
  }
  if (drawn == 0.0 || headless == 0.0 || noHud == 0.0) {
    std::fprintf(stderr, "bench_hud: a race did not run\n");
    return 1;
  }
  std::printf("frame with HUD, drawn: %.1f us\nframe without the HUD, drawn: %.1f us (the HUD's share %.1f us)\n"
              "headless frame: %.1f us\nspeed ratio (headless / drawn): %.2fx (goal >= 0.5x)\n",
              drawn, noHud, drawn - noHud, headless, headless / drawn);
  return 0;
}
