// Racing quality over quick races, set up on the screens by pad as a Veteran
// player meets them: races on the three sample tracks (short oval,
// superspeedway, road course),
// each over several seeds with 1 and with 4 local players whose cars the
// computer drives from the green. Per track it prints the median and best
// green-flag lap, the average speed of the median lap, the median slowest
// and fastest speed of a lap, cautions per 50 laps, wrecked and retired
// cars, pit stops per car (green and caution), lead changes and passes, the
// laps a full tank lasts (the players' and the computer cars' physics fuel of
// a clean lap, and the computer cars' own per-lap figure), and the median lap
// by the lap of the stint (laps since the car's last stop).
// Nothing here is timed: the figures are of the racing, not of the program.
//
//   bench_racing [--laps N] [--seeds N] [--players 1,4] [--races 3,1,5] [--jobs N] [--each]
//                [--trace CAR] [--demo]
// Each race runs in a child process (the game keeps state in statics), up to
// --jobs at once. The sample disc is VELTRA_DISC, else the disc beside the
// binary. --each also prints every race's own line. --trace prints, for the
// first race only, every tenth frame of laps 3 to 5 of that car: lap
// position, speed, the AI's target and line speeds, pedals, gear, rpm,
// steering and the front and rear axles' skid. --demo runs each track's
// attract-mode demo race instead (its own laps, no cautions, no players).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "Source/Common/FlowMan/flowman.h"
#include "game/ai/aicore.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gsmain.h"
#include "game/race/racelogic.h"
#include "game/race/racemonitor.h"
#include "game/race/raceresults.h"
#include "game/race/racestate.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/track.h"
#include "support/quickrace_route.h"

namespace {

constexpr int kMaxLaps = 8192;
// The difficulty screen's rows: Rookie, Veteran, Legend, Champion, Custom.
constexpr int kVeteran = 1;
constexpr f32 kFtpsPerMph = 1.4666667f;
constexpr int kMaxStops = 512;
constexpr int kMaxCarLaps = 512;

// What one race sends back to the parent: plain data through a pipe.
struct RaceStatsT {
  int race = 0, players = 0;
  unsigned seed = 0;
  int ok = 0;
  int laps = 0;           // the race's distance
  int leaderLaps = 0;     // laps the winner completed
  int cars = 0;
  int cautions = 0;
  int wrecked = 0, retired = 0;
  int pitStops = 0, pitStopsCaution = 0;
  int leadChanges = 0, passes = 0;
  f32 trackMiles = 0.0f;
  int nLaps = 0;
  f32 lapTime[kMaxLaps];   // clean green-flag laps, seconds
  f32 lapMin[kMaxLaps];    // slowest speed of that lap, mph
  f32 lapMax[kMaxLaps];    // fastest speed of that lap, mph
  f32 lapFuel[kMaxLaps];   // tank used over that lap, by the car's physics
  u8 lapPlayer[kMaxLaps];  // 1: a player's car (the computer drives it)
  s16 lapStint[kMaxLaps];  // laps since the car's last stop (or the start) at that lap's end
  f32 aiFuelPerLap = 0.0f;  // the computer cars' own fuel per lap
  // Green-flag pit stops, each from pit-road entry to the first crossing
  // after the exit: the laps it took (all under green) and their time.
  int nStops = 0;
  f32 stopLapSum[kMaxStops];  // seconds of the laps from the in-lap to the out-lap
  u8 stopLaps[kMaxStops];     // how many laps those were
  f32 stopPit[kMaxStops];     // seconds on pit road
  f32 stopStall[kMaxStops];   // seconds stopped in the stall
  f32 stopSlow[kMaxStops];    // seconds on the pit-road lanes below 60 % of the limit
  f32 stopFeet[kMaxStops];    // feet driven on pit road
  f32 pitLimit = 0.0f;        // the pit-road limit, ft/s (the bypass lines' speed)
};

// ---- The child: one race, watched frame by frame ------------------------------------------------
RaceStatsT* g_stats = nullptr;
int g_trace = -1;
bool g_demo = false;

struct CarWatchT {
  s32 lapsDone = -1;
  s64 lapStart = -1;  // frame of the last crossing; -1 none seen
  bool clean = false;
  f32 vMin = 1e9f, vMax = 0.0f;
  f32 fuel = 0.0f;  // fuel used at the lap's start
  s32 stint = 0;    // crossings since the car was last on pit road
  s32 pos = 0;
  f32 lapPct = -1.0f;  // last frame's lap position
  // Pit stops: every lap's time and whether it ran all under green.
  bool lapGreen = false;
  f32 lapSec[kMaxCarLaps] = {};
  bool lapAllGreen[kMaxCarLaps] = {};
  bool inPits = false, pending = false, pitGreen = false;
  s32 enterDone = 0, exitDone = 0;
  s64 enterFrame = 0;
  f32 pitSec = 0.0f, stallSec = 0.0f, slowSec = 0.0f, feet = 0.0f;
};
CarWatchT g_watch[CAR_MAX];

bool IsPaceCar(const Car_t* c) { return c == CarPace || (c->pInfo && c->pInfo->iCarType == CAR_TYPE_PACE); }
bool Green() { return RSGetRaceFlag() == RS_FLAG_GREEN || RSGetRaceFlag() == RS_FLAG_WHITE; }

void Watch(s64 frame) {
  const s32 n = std::min<s32>(GameGetNumCars(), CAR_MAX);
  const bool green = Green();
  // Passes: a car that gains places on the track under green, counted once
  // for every car it moves ahead of that is itself on the track.
  s32 pos[CAR_MAX] = {};
  for (s32 i = 0; i < n; ++i) pos[i] = RMOGetRacePosition(i);
  if (green) {
    for (s32 i = 0; i < n; ++i) {
      const Car_t* a = CarGetByIndex(i);
      if (!a || IsPaceCar(a) || RMOGetCarIsInPits(i) || g_watch[i].pos <= 0 || pos[i] >= g_watch[i].pos) continue;
      for (s32 j = 0; j < n; ++j) {
        const Car_t* b = CarGetByIndex(j);
        if (j == i || !b || IsPaceCar(b) || RMOGetCarIsInPits(j) || !RMOGetCarActive(j)) continue;
        if (g_watch[j].pos >= pos[i] && g_watch[j].pos < g_watch[i].pos && pos[j] > pos[i]) ++g_stats->passes;
      }
    }
  }
  for (s32 i = 0; i < n; ++i) {
    const Car_t* c = CarGetByIndex(i);
    if (!c || IsPaceCar(c)) continue;
    CarWatchT& w = g_watch[i];
    w.pos = pos[i];
    const s32 done = RMOGetLapNum(i);
    const f32 v = (c->pPhysics ? c->pPhysics->fSpeed : 0.0f) / kFtpsPerMph;
    if (done != w.lapsDone) {
      // A whole lap seen from one crossing to the next, all of it under
      // green and off pit road, after the first lap.
      if (w.lapStart >= 0 && done == w.lapsDone + 1 && w.clean && done >= 3 && g_stats->nLaps < kMaxLaps) {
        g_stats->lapTime[g_stats->nLaps] = f32(frame - w.lapStart) / 60.0f;
        g_stats->lapMin[g_stats->nLaps] = w.vMin;
        g_stats->lapMax[g_stats->nLaps] = w.vMax;
        g_stats->lapFuel[g_stats->nLaps] = c->pDamage ? c->pDamage->fFuelUsed - w.fuel : 0.0f;
        g_stats->lapPlayer[g_stats->nLaps] = c->cPlayerIndex >= 0 && c->cPlayerIndex <= 3;
        g_stats->lapStint[g_stats->nLaps] = s16(w.stint + 1);
        ++g_stats->nLaps;
      }
      if (w.lapStart >= 0 && done == w.lapsDone + 1 && done > 0 && done < kMaxCarLaps) {
        w.lapSec[done] = f32(frame - w.lapStart) / 60.0f;
        w.lapAllGreen[done] = w.lapGreen;
      }
      if (w.pending && done > w.exitDone) {
        // The stop's laps: from the one it entered pit road on to the one it
        // left it on; all timed and under green, or the stop is not counted.
        bool ok = w.pitGreen && w.stallSec > 0.0f && g_stats->nStops < kMaxStops && w.exitDone + 1 < kMaxCarLaps;
        f32 sum = 0.0f;
        for (s32 k = w.enterDone + 1; ok && k <= w.exitDone + 1; ++k) {
          ok = w.lapSec[k] > 0.0f && w.lapAllGreen[k];
          sum += w.lapSec[k];
        }
        if (ok) {
          const int k = g_stats->nStops++;
          g_stats->stopLapSum[k] = sum;
          g_stats->stopLaps[k] = u8(w.exitDone - w.enterDone + 1);
          g_stats->stopPit[k] = w.pitSec;
          g_stats->stopStall[k] = w.stallSec;
          g_stats->stopSlow[k] = w.slowSec;
          g_stats->stopFeet[k] = w.feet;
        }
        w.pending = false;
      }
      w.lapGreen = true;
      // Only a change of one lap is a crossing: the quick caution runs its
      // laps by simulation and the counts jump at the restart, which starts
      // no lap to time.
      w.lapStart = done == w.lapsDone + 1 ? frame : -1;
      w.lapsDone = done;
      w.clean = true;
      w.vMin = 1e9f;
      w.vMax = 0.0f;
      w.fuel = c->pDamage ? c->pDamage->fFuelUsed : 0.0f;
      ++w.stint;
    }
    if (RMOGetCarIsInPits(i)) w.stint = 0;
    const s32 state = RMOGetCarState(i);
    if (!green) w.lapGreen = false;
    const bool inPits = RMOGetCarIsInPits(i) != 0;
    const s32 lineType = c->ai.pCurLine ? s32(c->ai.pCurLine->loc.line.type) : -1;
    if (inPits && !w.inPits) {
      w.enterDone = done;
      w.enterFrame = frame;
      w.pitGreen = green;
      w.pending = false;
      w.pitSec = w.stallSec = w.slowSec = w.feet = 0.0f;
    }
    if (inPits) {
      if (!green) w.pitGreen = false;
      w.pitSec += 1.0f / 60.0f;
      w.feet += std::fabs(v) * kFtpsPerMph / 60.0f;
      if (state == AI_STATE_PITWAIT) w.stallSec += 1.0f / 60.0f;
      const AICarData_t* d = AICarGetData(c);
      if (lineType == 11 && d && d->Speed.fLineSpeed > 0.0f) g_stats->pitLimit = d->Speed.fLineSpeed;
      // Slow on the lanes: not while turning into or out of the stall.
      if (g_stats->pitLimit > 0.0f && lineType != 9 && lineType != 10 && c->ai.iMotionModel == 0 &&
          state != AI_STATE_PITWAIT && std::fabs(v) * kFtpsPerMph < 0.6f * g_stats->pitLimit)
        w.slowSec += 1.0f / 60.0f;
    }
    if (!inPits && w.inPits) {
      w.exitDone = done;
      w.pending = true;
    }
    w.inPits = inPits;
    if (!green || RMOGetCarIsInPits(i) || (state != AI_STATE_RACE && state != AI_STATE_PLAYERCONTROL)) w.clean = false;
    // A lap with a jump along the track that the car's speed does not
    // explain is no measure of speed.
    const f32 pct = RMOGetLapPctComplete(i);
    if (w.lapPct >= 0.0f) {
      f32 moved = std::fabs(pct - w.lapPct);
      moved = std::fmin(moved, 1.0f - moved) * g_stats->trackMiles * 5280.0f;
      if (moved > std::fabs(v * kFtpsPerMph) / 60.0f * 3.0f + 10.0f) w.clean = false;
    }
    w.lapPct = pct;
    w.vMin = std::min(w.vMin, v);
    w.vMax = std::max(w.vMax, v);
    if (i == g_trace && ((done >= 3 && done < 6) || RMOGetCarIsInPits(i) || w.stint == 0 || (lineType >= 3 && lineType <= 11)) && frame % 10 == 0 && c->pPhysics) {
      const CarPhysics_t* ph = c->pPhysics;
      const AICarData_t* d = AICarGetData(c);
      std::printf("trace %lld lap %d %.4f v %.1f target %.1f line %.1f mph thr %.2f brk %.2f gear %d rpm %.0f "
                  "steer %.3f skid %.1f %.1f state %d flag %d line %d/%d pits %d motion %d surf %u %u\n",
                  static_cast<long long>(frame), done, RMOGetLapPctComplete(i), v, c->ai.fTargetSpeed / kFtpsPerMph,
                  d ? d->Speed.fLineSpeed / kFtpsPerMph : 0.0f, ph->fThrottle, ph->fBrake, int(ph->cGear), ph->fRpm,
                  ph->fSteering, c->pTires ? c->pTires[0].fSkidIntensity : 0.0f,
                  c->pTires ? c->pTires[2].fSkidIntensity : 0.0f, state, RSGetRaceFlag(),
                  c->ai.pCurLine ? int(c->ai.pCurLine->loc.line.type) : -1,
                  c->ai.pCurLine ? int(c->ai.pCurLine->loc.line.index) : -1, int(RMOGetCarIsInPits(i)),
                  int(c->ai.iMotionModel), c->pTires ? unsigned(c->pTires[0].uSurface) : 0u,
                  c->pTires ? unsigned(c->pTires[2].uSurface) : 0u);
    }
  }
}

void Frame(s64 frame) {
  if (!flowManager.IsInitialized() || !flowManager.IsGroupStarted(FG_RACE)) return;
  if (flowManager.GetActiveStage(FG_RACE) != FS_RACE_RACE || !cars) return;
  if (g_stats->trackMiles == 0.0f) g_stats->trackMiles = TrackGetTrackLength();
  g_stats->aiFuelPerLap = GameGetAIFuelWearPerLap();
  Watch(frame);
}

std::string DiscRoot() {
  if (const char* d = std::getenv("VELTRA_DISC")) return d;
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir = n > 0 ? std::string(exe, size_t(n)) : std::string("./bench_racing");
  dir = dir.substr(0, dir.rfind('/'));
  return dir + "/disc";
}

void RunRace(RaceStatsT* s, int laps) {
  g_stats = s;
  const std::string script = "/tmp/bench_racing_script." + std::to_string(getpid());
  {
    std::ofstream f(script);
    if (g_demo) {
      for (int p = 0; p < s->players; ++p) f << "1 plug " << p << " pad\n";
      f << "20 popup 0\n40 popup 0\n60 test demo " << s->race << "\n61 test exit\n";
    } else {
      // Veteran (Rookie races have no yellows, damage or stops) at a quarter
      // of the distance; the script's test drive ai puts every local
      // player's car in the computer's hands and test exit leaves the
      // post-race menu.
      QuickRaceT q;
      q.race = s->race;
      q.players = s->players;
      q.difficulty = kVeteran;
      q.length = 3;
      q.before = "test laps " + std::to_string(laps) + "\ntest drive ai";
      PadRouteT route;
      std::string error;
      if (!QuickRaceRoute(q, &route, &error)) {
        std::fprintf(stderr, "bench_racing: %s\n", error.c_str());
        std::_Exit(1);
      }
      f << route.Wait(60).Line("test exit").Text();
    }
  }
  VeltraOptionsT o;
  o.disc = DiscRoot();
  o.virtualClock = true;
  o.frames = s64(laps) * 60 * 60 * 4 + 60000;
  o.seed = s->seed;
  o.script = script;
  o.frameHook = Frame;
  std::FILE* devnull = std::fopen("/dev/null", "w");
  AbsentResetAll();
  const int rc = VeltraRun(o, devnull);
  std::fclose(devnull);
  std::remove(script.c_str());
  const RaceResultsT& r = RaceResultsLast();
  s->ok = rc == 0 && !r.cars.empty();
  s->laps = r.laps;
  s->cars = s32(r.cars.size());
  s->leaderLaps = r.cars.empty() ? 0 : r.cars[0].laps;
  s->cautions = s32(r.cautions.size());
  for (const RaceResultCarT& c : r.cars) {
    if (!c.running) ++s->retired;
    if (c.status == "retired (wrecked)") ++s->wrecked;
    s->pitStops += c.pitStops;
    s->pitStopsCaution += c.pitStopsUnderCaution;
  }
  for (size_t k = 1; k < r.crossings.size(); ++k)
    if (!r.crossings[k].empty() && !r.crossings[k - 1].empty() && r.crossings[k].front() != r.crossings[k - 1].front())
      ++s->leadChanges;
}

// ---- The parent: races in children, figures per track -------------------------------------------
f32 Median(std::vector<f32> v) {
  if (v.empty()) return 0.0f;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Laps a full tank lasts at the median fuel of a clean lap.
f32 TankLaps(const std::vector<f32>& perLap) {
  const f32 m = Median(perLap);
  return m > 0.0f ? 1.0f / m : 0.0f;
}

const char* TrackName(int race) {
  switch (race) {
    case 3: return "short oval";
    case 1: return "superspeedway";
    case 2:
    case 5: return "road course";
    default: return "race";
  }
}

std::vector<int> List(const char* s) {
  std::vector<int> v;
  for (const char* p = s; *p;) {
    v.push_back(std::atoi(p));
    while (*p && *p != ',') ++p;
    if (*p == ',') ++p;
  }
  return v;
}

void PrintLine(const char* what, const std::vector<const RaceStatsT*>& rs) {
  std::vector<f32> lapT, lapMin, lapMax, fuelPlayer, fuelAI;
  std::vector<f32> byStint[5];  // laps 1-5, 6-10, 11-15, 16-20, 21 on of a stint
  f32 aiFuel = 0.0f;
  double laps = 0, cautions = 0, wrecked = 0, retired = 0, cars = 0, pits = 0, pitsY = 0, leads = 0, passes = 0;
  f32 miles = 0.0f;
  int ok = 0;
  for (const RaceStatsT* s : rs) {
    if (!s->ok) continue;
    ++ok;
    miles = s->trackMiles;
    lapT.insert(lapT.end(), s->lapTime, s->lapTime + s->nLaps);
    lapMin.insert(lapMin.end(), s->lapMin, s->lapMin + s->nLaps);
    lapMax.insert(lapMax.end(), s->lapMax, s->lapMax + s->nLaps);
    for (int k = 0; k < s->nLaps; ++k) (s->lapPlayer[k] ? fuelPlayer : fuelAI).push_back(s->lapFuel[k]);
    for (int k = 0; k < s->nLaps; ++k) byStint[std::min(4, (s->lapStint[k] - 1) / 5)].push_back(s->lapTime[k]);
    aiFuel = s->aiFuelPerLap;
    laps += s->leaderLaps;
    cautions += s->cautions;
    wrecked += s->wrecked;
    retired += s->retired;
    cars += s->cars;
    pits += s->pitStops;
    pitsY += s->pitStopsCaution;
    leads += s->leadChanges;
    passes += s->passes;
  }
  if (ok == 0) {
    std::printf("%-34s no race ran to its results\n", what);
    return;
  }
  const f32 med = Median(lapT);
  const f32 best = lapT.empty() ? 0.0f : *std::min_element(lapT.begin(), lapT.end());
  const f32 carsPerRace = f32(cars / ok);
  std::printf(
      "%-34s races %d  lap median %.2f s (%.1f mph) best %.2f s (%.1f mph)  lap speeds min %.1f max %.1f mph  "
      "cautions/50 laps %.1f  wrecked %.1f retired %.1f of %.0f  pit stops/car %.2f green %.2f caution  "
      "lead changes %.1f  passes %.0f  (per race)  laps a tank lasts: players' cars %.1f, computer cars %.1f "
      "(physics), %.1f (their own rate)\n",
      what, ok, med, med > 0 ? miles * 3600.0f / med : 0.0f, best, best > 0 ? miles * 3600.0f / best : 0.0f,
      Median(lapMin), Median(lapMax), laps > 0 ? cautions * 50.0 / laps : 0.0, wrecked / ok, retired / ok, carsPerRace,
      cars > 0 ? (pits - pitsY) / cars : 0.0, cars > 0 ? pitsY / cars : 0.0, leads / ok, passes / ok,
      TankLaps(fuelPlayer), TankLaps(fuelAI), aiFuel > 0.0f ? 1.0f / aiFuel : 0.0f);
  std::vector<f32> lost, pitT, stallT, slowT, feetT;
  f32 limit = 0.0f;
  for (const RaceStatsT* s : rs) {
    if (!s->ok) continue;
    if (s->pitLimit > 0.0f) limit = s->pitLimit;
    for (int k = 0; k < s->nStops; ++k) {
      lost.push_back(s->stopLapSum[k] - f32(s->stopLaps[k]) * med);
      pitT.push_back(s->stopPit[k]);
      stallT.push_back(s->stopStall[k]);
      slowT.push_back(s->stopSlow[k]);
      feetT.push_back(s->stopFeet[k]);
    }
  }
  const f32 stall = Median(stallT), feet = Median(feetT);
  const f32 atLimit = limit > 0.0f ? feet / limit : 0.0f;
  std::printf("%-34s green stops %zu: time lost median %.1f s (max %.1f), on pit road %.1f s of which in the stall %.1f s "
              "and below 60 %% of the limit %.1f s (max %.1f); pit road %.0f ft at %.1f mph %.1f s: goal %.1f s\n",
              "", lost.size(), Median(lost), lost.empty() ? 0.0f : *std::max_element(lost.begin(), lost.end()),
              Median(pitT), stall, Median(slowT), slowT.empty() ? 0.0f : *std::max_element(slowT.begin(), slowT.end()),
              feet, limit / kFtpsPerMph, atLimit, stall + atLimit + 10.0f);
  std::printf("%-34s lap median by lap of the stint: 1-5 %.2f s (%zu), 6-10 %.2f (%zu), 11-15 %.2f (%zu), 16-20 %.2f (%zu), "
              "21 on %.2f (%zu)\n",
              "", Median(byStint[0]), byStint[0].size(), Median(byStint[1]), byStint[1].size(), Median(byStint[2]),
              byStint[2].size(), Median(byStint[3]), byStint[3].size(), Median(byStint[4]), byStint[4].size());
}

}  // namespace

int main(int argc, char** argv) {
  int laps = 50, seeds = 3, jobs = 4;
  bool each = false;
  std::vector<int> players = {1, 4}, races = {3, 1, 5};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--help" || a == "-h") {
      std::printf("usage: bench_racing [--laps N] [--seeds N] [--players 1,4] [--races 3,1,5] [--jobs N] [--each] [--trace CAR] [--demo]\n");
      return 0;
    }
    if (a == "--laps" && more) laps = std::atoi(argv[++i]);
    else if (a == "--seeds" && more) seeds = std::atoi(argv[++i]);
    else if (a == "--jobs" && more) jobs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--players" && more) players = List(argv[++i]);
    else if (a == "--races" && more) races = List(argv[++i]);
    else if (a == "--each") each = true;
    else if (a == "--demo") g_demo = true;
    else if (a == "--trace" && more) g_trace = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "usage: bench_racing [--laps N] [--seeds N] [--players 1,4] [--races 3,1,5] [--jobs N] [--each] [--trace CAR] [--demo]\n");
      return 2;
    }
  }
  if (g_demo) players = {1};
  if (g_trace >= 0) {
    auto* st = new RaceStatsT();
    st->race = races.front();
    st->players = players.front();
    RunRace(st, laps);
    PrintLine(TrackName(st->race), {st});
    delete st;
    return 0;
  }
  std::vector<RaceStatsT*> all;
  for (int race : races)
    for (int p : players)
      for (int s = 0; s < seeds; ++s) {
        auto* st = new RaceStatsT();
        st->race = race;
        st->players = p;
        st->seed = unsigned(s);
        all.push_back(st);
      }
  // Children, up to jobs at once; each writes its record into a pipe.
  struct ChildT {
    pid_t pid;
    int fd;
    RaceStatsT* s;
  };
  std::vector<ChildT> running;
  size_t next = 0;
  auto reap = [&](ChildT c) {
    RaceStatsT got;
    size_t have = 0;
    char* dst = reinterpret_cast<char*>(&got);
    for (ssize_t k; have < sizeof got && (k = read(c.fd, dst + have, sizeof got - have)) > 0;) have += size_t(k);
    close(c.fd);
    int status = 0;
    waitpid(c.pid, &status, 0);
    if (have == sizeof got) *c.s = got;
    else c.s->ok = 0;
    if (each) {
      char what[64];
      std::snprintf(what, sizeof what, "%s, %d player(s), seed %u", TrackName(c.s->race), c.s->players, c.s->seed);
      PrintLine(what, {c.s});
      std::fflush(stdout);
    }
  };
  while (next < all.size() || !running.empty()) {
    while (next < all.size() && running.size() < size_t(jobs)) {
      int fd[2];
      if (pipe(fd) != 0) return 1;
      std::fflush(stdout);
      const pid_t pid = fork();
      if (pid == 0) {
        close(fd[0]);
        // The game's own complaints on standard error are not the figures.
        if (!std::freopen("/dev/null", "w", stderr)) _exit(1);
        RunRace(all[next], laps);
        const char* src = reinterpret_cast<const char*>(all[next]);
        for (size_t have = 0; have < sizeof(RaceStatsT);) {
          const ssize_t k = write(fd[1], src + have, sizeof(RaceStatsT) - have);
          if (k <= 0) break;
          have += size_t(k);
        }
        _exit(0);
      }
      close(fd[1]);
      running.push_back({pid, fd[0], all[next]});
      ++next;
    }
    // The oldest child first: records arrive in a fixed order.
    reap(running.front());
    running.erase(running.begin());
  }
  if (g_demo) {
    std::printf("bench_racing: demo races, %d seed(s)\n", seeds);
  } else {
    std::printf("bench_racing: %d-lap quick races, %d seed(s), players", laps, seeds);
    for (int p : players) std::printf(" %d", p);
    std::printf("; the computer drives every car\n");
  }
  for (int race : races) {
    std::vector<const RaceStatsT*> rs;
    for (const RaceStatsT* s : all)
      if (s->race == race) rs.push_back(s);
    char what[64];
    std::snprintf(what, sizeof what, "%s (race %d)", TrackName(race), race);
    PrintLine(what, rs);
  }
  for (RaceStatsT* s : all) delete s;
  return 0;
}
