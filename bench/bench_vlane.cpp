// A victory-lane frame against a race frame of the same car and track, both
// drawn by the GL back end: a one-lap quick race on the short sample oval,
// reached through the menus by pad (the player's car driven by the computer), with scene 16 (stage, crew,
// props and the car) chosen for its end. The figure is CPU time per frame of
// the racing stage and of the scene's segment; the goal is a scene frame at
// most 1.5x a race frame. Each run is a child process of its own; the best
// of the repetitions counts.
//
//   bench_vlane [--scene N] [--reps N]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "Source/Common/FlowMan/flowman.h"
#include "bench/bench_race_run.h"
#include "cli/cli.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gsmain.h"
#include "platform/gx_backend.h"
#include "platform/gx_gl.h"
#include "tests/support/pad_route.h"

namespace {

int g_scene = 16;

// One timed phase: CPU seconds and frames while it holds.
struct Phase {
  bool on = false;
  double start = 0.0, cpu = 0.0;
  s64 frames = 0;
  void Step(bool now) {
    if (on) ++frames;
    if (now != on) {
      const double t = benchrace::CpuSeconds();
      if (now) start = t;
      else cpu += t - start;
    }
    on = now;
  }
  void End() {
    if (on) cpu += benchrace::CpuSeconds() - start;
    on = false;
  }
  double PerFrameUs() const { return frames > 0 ? cpu * 1e6 / double(frames) : 0.0; }
};
Phase g_racing, g_scenePhase;
std::unique_ptr<plat::gx::GlBackend> g_gl;
s64 g_racingSeen = 0, g_sceneSeen = 0;

// Drawing every frame of a whole race with software GL takes minutes: GL
// draws a window of racing frames and the scene; the rest of the race runs
// headless. Each window skips its first frames (textures and programs reach
// GL then).
constexpr s64 kWarm = 30, kRaceFrames = 240, kRaceFrom = 200;

void Frame(s64) {
  if (!flowManager.IsInitialized()) return;
  const bool racing = flowManager.IsGroupStarted(FG_RACE) && flowManager.GetActiveStage(FG_RACE) == FS_RACE_RACE;
  const s32 vl = flowManager.IsGroupStarted(FG_VICTORY_LANE) ? flowManager.GetActiveStage(FG_VICTORY_LANE) : -1;
  const bool scene = vl >= FS_VICTORYLANE_ANIM_SEG_1 && vl <= FS_VICTORYLANE_ANIM_SEG_3;
  g_racingSeen += racing;
  g_sceneSeen += scene;
  const bool raceWindow = racing && g_racingSeen > kRaceFrom - kWarm && g_racingSeen <= kRaceFrom + kRaceFrames;
  plat::gx::SetBackend(raceWindow || scene ? static_cast<plat::gx::Backend*>(g_gl.get()) : &plat::gx::DefaultRecorder());
  g_racing.Step(racing && g_racingSeen > kRaceFrom && g_racingSeen <= kRaceFrom + kRaceFrames);
  g_scenePhase.Step(scene && g_sceneSeen > kWarm);
}

// CPU microseconds a race frame and a scene frame; zeros when the run failed.
bool RunOnce(double* race, double* scene) {
  double out[2] = {0.0, 0.0};
  const bool ok = benchrace::RunInChild(
      [&](double* r) {
        std::string why;
        g_gl = plat::gx::CreateGlBackend(&why);
        if (!g_gl) {
          std::fprintf(stderr, "bench_vlane: no GL context (%s)\n", why.c_str());
          return;
        }
        const std::string script = std::string("/tmp/bench_vlane_script.") + std::to_string(getpid());
        std::ofstream(script)
            << QuickRaceNightRoute("test laps 1\ntest drive ai\nvlane " + std::to_string(g_scene)).Text();
        std::FILE* log = std::fopen("/dev/null", "w");
        VeltraOptionsT o = benchrace::RaceOptions(script, Frame);
        o.frames = 15500;  // the scene is over long before
        const int rc = VeltraRun(o, log);
        std::fclose(log);
        std::remove(script.c_str());
        g_racing.End();
        g_scenePhase.End();
        if (rc == 0) r[0] = g_racing.PerFrameUs(), r[1] = g_scenePhase.PerFrameUs();
      },
      out, 2);
  *race = out[0];
  *scene = out[1];
  return ok && out[0] > 0.0 && out[1] > 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  static const char* const kUsage =
      "usage: bench_vlane [--scene N] [--reps N]\n"
      "Times frames of a one-lap quick race on the night oval (race 3) and of the victory-lane scene N\n"
      "(default 16) at its end, both drawn by the GL back end; prints the best of N (default 3) runs.\n";
  std::map<std::string, std::string> args;
  int code = 0;
  if (!cli::BenchArgs("bench_vlane", kUsage, {{"--scene", 23}, {"--reps", 100}}, argc, argv, &args,
                      &code))
    return code;
  if (args.count("--scene")) g_scene = std::stoi(args["--scene"]);
  const int reps = args.count("--reps") ? std::stoi(args["--reps"]) : 3;
  double race = 0.0, scene = 0.0;
  for (int i = 0; i < reps; ++i) {
    double r = 0.0, s = 0.0;
    if (!RunOnce(&r, &s)) continue;
    if (race == 0.0 || r < race) race = r;
    if (scene == 0.0 || s < scene) scene = s;
  }
  if (race == 0.0 || scene == 0.0) {
    std::fprintf(stderr, "bench_vlane: a race or its scene did not run\n");
    return 1;
  }
  std::printf("race frame (GL): %.1f us\nvictory-lane frame (GL): %.1f us\nratio (scene / race): %.2fx (goal <= 1.5x)\n",
              race, scene, scene / race);
  return 0;
}
