// The player's stop drawn: a quick race on the night oval, every frame drawn
// by the GL back end (a software GL on a machine without a GPU), the
// computer bringing the player's car in on lap 2. The frames while the crew
// serves the car (crew, props and the pit camera) against the same frames of
// the same race with the pit actions off (the pit manager times the stop, no
// crew is shown). Process CPU time per frame, best of the repetitions; each
// run is a child process of its own. Goal: shown/off <= 1.6.
// A first run finds the stop's frames with draws recorded (what the game
// does when it draws) but no picture made; the timed runs make pictures with
// GL only from a second before the stop, so the menus and the laps before it
// take seconds, not most of an hour.
//
//   bench_pitstop [--repetitions N]
// The sample disc is VELTRA_DISC, else the disc beside the binary.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/bench_race_run.h"
#include "game/flow/gsmain.h"
#include "game/render/anms.h"
#include "game/render/pitcrew.h"
#include "platform/gx.h"
#include "platform/gx_backend.h"
#include "platform/gx_gl.h"
#include "tests/support/pad_route.h"

namespace {

constexpr double kGoal = 1.6;
constexpr s64 kFrames = 12000;  // a bound: the run ends when the stop does
constexpr s64 kDrawnBefore = 60;  // frames drawn with GL before the stop

// What a run measures: the frames the crew served the car (found by the run
// with the pit actions on, given to the run without), their CPU time, and
// whether they were drawn.
bool g_actionsOff = false;
s64 g_from = -1, g_to = -1;  // [from, to) frames of the stop
double g_started = 0, g_seconds = 0;
bool g_drawn = false;
s64 g_drawFrom = -1;  // the frame the GL back end takes over; -1: never
bool g_gl = false;

void Hook(s64 frame) {
  if (frame == 0) plat::gx::DefaultRecorder().recordDraws = true;
  if (frame == g_drawFrom) {
    std::string warning;
    g_gl = plat::gx::InstallPictureBackend(&warning) && warning.empty();
  }
  if (g_actionsOff) PitActionEnable(0);
  const double now = benchrace::CpuSeconds();
  if (g_actionsOff) {
    if (frame == g_from) g_started = now;
    if (frame == g_to) {
      g_seconds = now - g_started;
      QuitVeltra(0);
    }
    if (frame > g_from && frame < g_to) g_drawn |= PlatGXDrawsPictures() != GX_FALSE;
    return;
  }
  // The crew serves a car from the first frame it holds one to the first
  // frame it no longer does.
  const bool serving = PAAnms.pCar != nullptr;
  if (serving && g_from < 0) {
    g_from = frame;
    g_started = now;
  }
  if (!serving && g_from >= 0 && g_to < 0) {
    g_to = frame;
    g_seconds = now - g_started;
    QuitVeltra(0);  // the rest of the race is not measured
  }
  if (serving) g_drawn |= PlatGXDrawsPictures() != GX_FALSE;
}

// One run in a child: out = {from, to, seconds, drawn, GL}. drawFrom -1
// records the draws of every frame and makes no picture.
void Run(const std::string& script, bool actionsOff, s64 from, s64 to, s64 drawFrom, double* out) {
  out[0] = out[1] = -1;
  out[2] = 0;
  out[3] = out[4] = 0;
  g_actionsOff = actionsOff;
  g_from = from;
  g_to = to;
  g_drawFrom = drawFrom;
  VeltraOptionsT o = benchrace::RaceOptions(script, Hook);
  o.frames = kFrames;
  std::FILE* devnull = std::fopen("/dev/null", "w");
  VeltraRun(o, devnull);
  if (devnull) std::fclose(devnull);
  out[0] = double(g_from);
  out[1] = double(g_to);
  out[2] = g_seconds;
  out[3] = g_drawn ? 1 : 0;
  out[4] = g_gl ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 3;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--repetitions") == 0) reps = std::max(1, std::atoi(argv[i + 1]));
  const std::string script = std::string("/tmp/bench_pitstop_script.") + std::to_string(getpid());
  // The night oval's race through the quick-race menus; the player's car
  // driven by the computer, in for four tires and fuel on lap 2.
  std::ofstream(script) << QuickRaceNightRoute("test laps 4\ntest drive ai\nintro off\npitstop 0 2").Text();
  double bestOn = 0, bestOff = 0;
  s64 from = -1, to = -1;
  {
    double found[5] = {};
    if (!benchrace::RunInChild([&](double* out) { Run(script, false, -1, -1, -1, out); }, found, 5) ||
        found[0] < 0 || found[1] <= found[0]) {
      std::printf("the player's stop did not happen (frames %.0f to %.0f): no figure\n", found[0], found[1]);
      std::remove(script.c_str());
      return 1;
    }
    from = s64(found[0]);
    to = s64(found[1]);
  }
  const s64 drawFrom = from > kDrawnBefore ? from - kDrawnBefore : 1;
  for (int r = 0; r < reps; ++r) {
    double on[5] = {}, off[5] = {};
    if (!benchrace::RunInChild([&](double* out) { Run(script, false, -1, -1, drawFrom, out); }, on, 5) || on[4] == 0) {
      std::printf("no GL context: nothing to measure\n");
      std::remove(script.c_str());
      return 0;
    }
    if (on[0] != double(from) || on[1] != double(to) || on[3] == 0) {
      std::printf("the player's stop drawn was not the stop found (frames %.0f to %.0f against %lld to %lld): no figure\n",
                  on[0], on[1], static_cast<long long>(from), static_cast<long long>(to));
      std::remove(script.c_str());
      return 1;
    }
    if (!benchrace::RunInChild([&](double* out) { Run(script, true, from, to, drawFrom, out); }, off, 5) || off[3] == 0) {
      std::printf("the run without pit actions drew nothing: no figure\n");
      std::remove(script.c_str());
      return 1;
    }
    const double n = double(to - from);
    const double perOn = on[2] / n, perOff = off[2] / n;
    std::printf("repetition %d: %.0f frames, stop shown %.3f ms/frame, pit actions off %.3f ms/frame\n", r + 1, n,
                perOn * 1e3, perOff * 1e3);
    if (bestOn == 0 || perOn < bestOn) bestOn = perOn;
    if (bestOff == 0 || perOff < bestOff) bestOff = perOff;
  }
  std::remove(script.c_str());
  std::printf("\n%-46s %10s %10s %8s %6s\n", "best repetition, CPU ms/frame", "shown", "off", "ratio", "goal");
  std::printf("%-46s %10.3f %10.3f %8.3f <=%4.1f\n", "night race, the player's stop (GL)", bestOn * 1e3,
              bestOff * 1e3, bestOn / bestOff, kGoal);
  return 0;
}
