// Race audio's frame (NSndGameUpdate: engines, pack, tires, wind, pass-bys,
// scrapes, crashes, loose parts, debris, pit and speech) for a 43-car quick
// race on the short sample oval whose player's car stands on the grid (the
// field runs into it: a pile-up heard from the chase camera), against one race
// tick of the same field
// (RaceManagerPerTickLoop: car physics, collisions, monitor, logic, AI).
// Goal: a ratio of at most 0.2.
//
// The race runs on the virtual clock, writing its sound to /dev/null, in a
// child process. The frame measured is the first of a pile-up: a frame after
// one in which race audio was told of at least three impacts (car on car, wall
// or ground), else the frame a minute into the race. At that frame the sound update and the race tick
// are timed in alternating batches; each figure is the best batch's CPU time
// per call. The race goes on from there (the ticks taken move it on), so the
// run ends at that frame.
//
//   bench_nsndframe [--race ID]
// The sample disc is VELTRA_DISC, else the disc beside the binary.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_race_run.h"
#include "support/quickrace_route.h"
#include "bench_ratio.h"
#include "game/audio/nsndcontacts.h"
#include "game/audio/nsnd_local.h"
#include "game/audio/nsndgame.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/race/racemanager.h"

namespace {

constexpr s32 kBatch = 10;     // calls a batch
constexpr s32 kBatches = 40;   // batches of each side
constexpr s64 kLatest = 3600;  // racing frames to wait for a pile-up

using benchrace::CpuSeconds;

s64 g_raceFrames = 0;
bool g_done = false;
double g_sound = 0.0, g_tick = 0.0, g_crashes = 0.0, g_scrapes = 0.0, g_frame = 0.0, g_cars = 0.0, g_impactsSeen = 0.0;

u32 g_impacts = 0, g_lastImpacts = 0;
void CountImpacts(const char* call, const char*) {
  if (std::strncmp(call, "NSndCollisionCar", 16) == 0) ++g_impacts;
}

s32 Scrapes() {
  s32 n = 0;
  for (const NSndScrapeInstanceT& s : _nsndScrapes.scrapes) n += s.voice != nullptr;
  return n;
}

void Measure() {
  g_crashes = _nsndCrash.count;
  g_impactsSeen = g_lastImpacts;
  g_scrapes = Scrapes();
  g_frame = double(g_raceFrames);
  g_cars = GameGetNumCars();
  double bestSound = 1e30, bestTick = 1e30;
  for (s32 b = 0; b < kBatches; ++b) {
    double t0 = CpuSeconds();
    for (s32 k = 0; k < kBatch; ++k) NSndGameUpdate(1.0f);
    double t1 = CpuSeconds();
    bestSound = std::min(bestSound, (t1 - t0) / kBatch);
    t0 = CpuSeconds();
    for (s32 k = 0; k < kBatch; ++k) RaceManagerPerTickLoop();
    t1 = CpuSeconds();
    bestTick = std::min(bestTick, (t1 - t0) / kBatch);
  }
  g_sound = bestSound * 1e9;
  g_tick = bestTick * 1e9;
  g_done = true;
}

void OnFrame(s64) {
  if (g_done) {
    QuitVeltra(0);
    return;
  }
  const bool racing = flowManager.IsInitialized() && flowManager.IsGroupStarted(FG_RACE) &&
                      (flowManager.GetActiveStage(FG_RACE) == FS_RACE_RACEPREGREEN ||
                       flowManager.GetActiveStage(FG_RACE) == FS_RACE_RACE) &&
                      NSndGameIsActive();
  if (!racing) return;
  NSndSetTrace(CountImpacts);
  ++g_raceFrames;
  g_lastImpacts = g_impacts;
  g_impacts = 0;
  if (g_lastImpacts >= 3 || g_raceFrames >= kLatest) {
    NSndSetTrace(nullptr);
    Measure();
  }
}

}  // namespace

int main(int argc, char** argv) {
  int race = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--race" && i + 1 < argc) {
      char* end = nullptr;
      race = int(std::strtol(argv[++i], &end, 10));
      if (*end) {
        std::fprintf(stderr, "bench_nsndframe: --race takes a race id\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "usage: bench_nsndframe [--race ID]\n");
      return 2;
    }
  }
  double out[7] = {};
  const bool ran = benchrace::RunInChild(
      [race](double* o) {
        const std::string script = "/tmp/bench_nsndframe_script." + std::to_string(getpid());
        std::ofstream(script) << QuickRaceScriptOrDie(QuickRaceStored(race));
        VeltraOptionsT opt = benchrace::RaceOptions(script, OnFrame);
        opt.audio.wavFile = "/dev/null";
        opt.seed = 0;
        std::FILE* log = std::fopen("/dev/null", "w");
        VeltraRun(opt, log);
        if (log) std::fclose(log);
        std::remove(script.c_str());
        o[0] = g_sound, o[1] = g_tick, o[2] = g_crashes, o[3] = g_scrapes, o[4] = g_frame, o[5] = g_cars, o[6] = g_impactsSeen;
      },
      out, 7);
  if (!ran || out[0] <= 0.0 || out[1] <= 0.0) {
    std::fprintf(stderr, "bench_nsndframe: race %d did not reach a racing frame with sound\n", race);
    return 1;
  }
  std::printf("race %d, frame %.0f of pre-green and race, %.0f cars: %.0f impacts the frame before, %.0f crash voices, "
              "%.0f scrapes playing\n",
              race, out[4], out[5], out[6], out[2], out[3]);
  benchratio::PrintHeader("race tick");
  benchratio::PrintRatio("NSndGameUpdate, the field (goal <= 0.2)", out[0], out[1], "tick");
  return 0;
}
