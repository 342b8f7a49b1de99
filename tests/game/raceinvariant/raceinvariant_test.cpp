// Quick races as a player meets them: 10 and 50 laps on each sample track
// (the 50 as bench_racing races them), the local
// players' cars handed to the computer driver (`test drive ai`), yellows, lap
// counting and pit stops on. Every frame of green running checks that no car
// moves along the track further than its speed allows, that no car on pit
// road crawls below 60 % of the pit-road limit except into or out of its
// stall, that no car gets into a stall but by driving there from pit road,
// and that no car stopped in its stall takes damage; every race reaches its
// results within a frame budget; at the end the results
// must hold together: unique car numbers, crossing lists that agree with the
// laps completed, laps led that add up, cautions with their laps, cause and
// car, and no more green-flag pit stops than fuel and damage explain.
//
// Each race is its own test, so ctest runs them side by side. For a person
// looking into a race: RACEINV_LAPS=N races another distance, RACEINV_CAR=N
// prints that car's state, line and motion changes.
#include "build_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_state.h"
#include "support/veltra_run.h"

#include "Source/Common/absent/absent.h"
#include "game/ai/ai.h"
#include "game/ai/aicore.h"
#include "game/ai/aipitdecision.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/race/racelogic.h"
#include "game/race/racemonitor.h"
#include "game/race/raceresults.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/cardyn.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack_query.h"
#include "game/world/track.h"
#include "support/long_tests.h"
#include "support/quickrace_route.h"

namespace {

// The difficulty screen's rows: Rookie, Veteran, Legend, Champion, Custom.
constexpr int kQuickRaceVeteran = 1;

struct RaceCaseT {
  const char* name;
  int race;  // a series-0 race on that track the quick-race menus offer
  int players;
  u32 seed;
  bool everyRun;  // raced in every test run, not only with the long tests
  int laps = 10;
};

// A case prints as its name, so test names stay the same from build to build.
void PrintTo(const RaceCaseT& c, std::ostream* os) { *os << c.name; }

// Races of the three sample tracks, raced as quick races set up by pad (the
// road course's demo race is locked in the menus: its other event, race 5).
const RaceCaseT kCases[] = {
    {"ShortOvalOnePlayerSeed0", 3, 1, 0, false},       {"ShortOvalOnePlayerSeed5", 3, 1, 5, false},
    {"ShortOvalFourPlayersSeed0", 3, 4, 0, true},      {"SuperspeedwayOnePlayerSeed0", 1, 1, 0, false},
    {"SuperspeedwayOnePlayerSeed5", 1, 1, 5, false},   {"SuperspeedwayFourPlayersSeed0", 1, 4, 0, false},
    {"RoadCourseOnePlayerSeed0", 5, 1, 0, false},      {"RoadCourseOnePlayerSeed5", 5, 1, 5, false},
    {"RoadCourseFourPlayersSeed0", 5, 4, 0, false},
    // Fifty laps: two green stops a car. The four-player fields (nine cars)
    // of each track run every time; the rest are long races.
    {"ShortOval50LapsFourPlayersSeed0", 3, 4, 0, true, 50},
    {"Superspeedway50LapsFourPlayersSeed0", 1, 4, 0, true, 50},
    {"RoadCourse50LapsFourPlayersSeed0", 5, 4, 0, true, 50},
#define RACEINV_50(track, race, seed)                                                 \
  {#track "50LapsOnePlayerSeed" #seed, race, 1, seed, false, 50},                     \
  {#track "50LapsFourPlayersSeed" #seed, race, 4, seed, false, 50}
    {"ShortOval50LapsOnePlayerSeed0", 3, 1, 0, false, 50},
    {"Superspeedway50LapsOnePlayerSeed0", 1, 1, 0, false, 50},
    {"RoadCourse50LapsOnePlayerSeed0", 5, 1, 0, false, 50},
    RACEINV_50(ShortOval, 3, 1), RACEINV_50(ShortOval, 3, 2), RACEINV_50(ShortOval, 3, 3), RACEINV_50(ShortOval, 3, 4),
    RACEINV_50(Superspeedway, 1, 1), RACEINV_50(Superspeedway, 1, 2), RACEINV_50(Superspeedway, 1, 3),
    RACEINV_50(Superspeedway, 1, 4), RACEINV_50(RoadCourse, 5, 1), RACEINV_50(RoadCourse, 5, 2),
    RACEINV_50(RoadCourse, 5, 3), RACEINV_50(RoadCourse, 5, 4),
#undef RACEINV_50
};

// RACEINV_LAPS=N races every case over N laps instead.
int Laps(const RaceCaseT& c) {
  if (const char* s = std::getenv("RACEINV_LAPS")) return std::max(1, std::atoi(s));
  return c.laps;
}

// A car on pit road below this share of the limit crawls.
constexpr f32 kPitCrawlShare = 0.6f;
// Frames a race of so many laps may take to its results: three minutes a
// lap (the road course laps in some 73 s) and ten for the start and the end.
s64 FrameBudget(int laps) { return s64(60) * (600 + 180 * s64(laps)); }

// What the frame hook sees of one car.
struct CarWatchT {
  bool seen = false;
  f64 pos = 0.0;     // laps (lap number plus fraction)
  f32 speed = 0.0f;  // ft/s
  s32 state = 0;
  f32 x = 0.0f, y = 0.0f;
  s32 line = -1;
  s32 motion = 0;
  f32 fuel = 0.0f;  // the pit decision's fuel estimate when last seen on track
  s32 lapsDone = -1;
  s64 lapStartMs = -1;  // game time of the last crossing; -1 none seen
  bool clean = false;   // the lap so far all under green, on the track, racing
  u16 damage = 0;       // the damage record's total
};

// A car's stop as the hook saw it begin: the reason it may have had.
struct StopT {
  s32 car;
  bool green;
  f32 fuel;     // fuel used, the pit decision's own estimate
  f32 tires;    // largest tyre wear
  bool damaged;
  s32 lapsLeft;
};

struct WatchT {
  s64 frames = 0;
  u32 lastMs = 0;
  bool lastGreen = false;
  f32 trackFt = 0.0f;
  CarWatchT cars[CAR_MAX];
  std::vector<std::string> jumps;
  s64 checks = 0;
  f64 maxMoved = 0.0, maxRatio = 0.0;
  std::vector<StopT> stops;
  f32 fuelPerLap = 0.0f;
  s32 lengthPct = 0;
  f32 bestCleanLap = 0.0f;  // seconds; the best whole lap run under green on the track
  f32 pitLimit = 0.0f;      // ft/s: the recorded speed at the start of the bypass lane
  std::vector<std::string> crawls, intoStall, stallHits;
  // A test may stall a car from the hook (the frame's cars are seen first).
  void (*extra)(WatchT&, s32 car, Car_t*) = nullptr;
};

WatchT* g_watch = nullptr;

s32 LineType(const Car_t* car) { return car->ai.pCurLine ? s32(car->ai.pCurLine->loc.line.type) : -1; }

bool GreenRunning() {
  return RSGetRaceStage() == RS_STAGE_RACE && RSGetRaceFlag() == RS_FLAG_GREEN;
}

// The computer takes every local player's car at the green ("test drive
// ai"); "test exit" leaves the post-race menu.
void Hook(s64) {
  WatchT& w = *g_watch;
  if (!flowManager.IsGroupStarted(FG_RACE)) return;
  const s32 stage = flowManager.GetActiveStage(FG_RACE);
  if (stage != FS_RACE_RACE) {
    w.lastGreen = false;
    return;
  }
  if (w.trackFt <= 0.0f) w.trackFt = PtkGetLength(0, 0);
  if (w.pitLimit <= 0.0f) w.pitLimit = AISpeedsGet(11, 0, 0, 0.0f) * 1.4666667f;
  w.fuelPerLap = GameGetAIFuelWearPerLap();
  w.lengthPct = GameGetRaceLength();
  const u32 now = gameData.uTime;
  const bool green = GreenRunning();
  const f32 dt = f32(now - w.lastMs) * 0.001f;
  const s32 n = std::min<s32>(GameGetNumRacers(), CAR_MAX);
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    CarWatchT& c = w.cars[i];
    if (!car || !RMOGetCarActive(i) || RMOGetCarRaceState(i) < 0) {
      c.seen = false;
      continue;
    }
    const f64 pos = f64(RMOGetLapNum(i)) + f64(RMOGetLapPctComplete(i));
    const f32 speed = car->pPhysics ? std::fabs(car->pPhysics->fSpeed) : 0.0f;
    const s32 state = RMOGetCarState(i);
    if (state == AI_STATE_PITWAIT && c.state != AI_STATE_PITWAIT && c.seen) {
      const CarDamage_t* d = car->pDamage;
      f32 tires = 0.0f;
      if (d)
        for (f32 t : d->afTire) tires = std::max(tires, t);
      w.stops.push_back({i, green, c.fuel, tires, _AIPDPitForExcessiveDamage(car),
                         s32(GameGetNumLaps()) - RMOGetLapNum(i)});
    }
    const s32 lineType = LineType(car);
    const u16 damage = car->pDamage ? car->pDamage->uTotal : 0;
    if (c.seen && green && w.lastGreen) {
      char b[256];
      // Pit road at pit-road speed: a car on the lanes (not on its stall's
      // lines, not moved along them, not stopped in the stall) keeps to 60 %
      // of the limit or more.
      const bool stallWork = lineType == 9 || lineType == 10 || car->ai.iMotionModel == 1 ||
                             state == AI_STATE_PITWAIT || c.state == AI_STATE_PITWAIT;
      if (RMOGetCarIsInPits(i) && !stallWork && w.pitLimit > 0.0f && speed < kPitCrawlShare * w.pitLimit &&
          c.speed < kPitCrawlShare * w.pitLimit && !AICarIsOutOfRace(i)) {
        std::snprintf(b, sizeof b, "car %d (#%u) at %.1f mph on pit road (limit %.1f mph), line type %d, state %d, laps %.3f",
                      int(i), car->pInfo ? unsigned(car->pInfo->uNumberId) : 0u, double(speed / 1.4666667f),
                      double(w.pitLimit / 1.4666667f), int(lineType), int(state), pos);
        w.crawls.push_back(b);
      }
      // Into a stall only by driving there along pit road.
      if (state == AI_STATE_PITWAIT && c.state != AI_STATE_PITWAIT && c.state != AI_STATE_PITDRIVING &&
          c.state != AI_STATE_QCPIT && c.speed > 30.0f) {
        std::snprintf(b, sizeof b, "car %d (#%u) into its stall from state %d at %.0f mph, laps %.3f -> %.3f",
                      int(i), car->pInfo ? unsigned(car->pInfo->uNumberId) : 0u, int(c.state),
                      double(c.speed / 1.4666667f), c.pos, pos);
        w.intoStall.push_back(b);
      }
      // Nothing hits a car standing in its stall.
      if (state == AI_STATE_PITWAIT && c.state == AI_STATE_PITWAIT && damage > c.damage && !AICarIsOutOfRace(i)) {
        std::snprintf(b, sizeof b, "car %d (#%u) took %d damage standing in its stall, laps %.3f", int(i),
                      car->pInfo ? unsigned(car->pInfo->uNumberId) : 0u, int(damage - c.damage), pos);
        w.stallHits.push_back(b);
      }
    }
    if (w.extra) w.extra(w, i, car);
    if (c.seen && green && w.lastGreen && w.trackFt > 0.0f && dt > 0.0f) {
      f64 moved = (pos - c.pos) * f64(w.trackFt);
      // The lap number and the fraction may turn over on different frames.
      const f64 lap = f64(w.trackFt);
      if (std::fabs(std::fabs(moved) - lap) < 200.0) moved = std::fabs(moved) - lap;
      // Half again the faster of the two speeds, plus a car length.
      const f64 allowed = f64(std::max(speed, c.speed)) * f64(dt) * 1.5 + 20.0;
      ++w.checks;
      w.maxMoved = std::max(w.maxMoved, std::fabs(moved));
      w.maxRatio = std::max(w.maxRatio, std::fabs(moved) / allowed);
      if (std::fabs(moved) > allowed) {
        c.clean = false;
        char b[256];
        const f32 dx = car->pPhysObj ? car->pPhysObj->vPosition.vx - c.x : 0.0f;
        const f32 dy = car->pPhysObj ? car->pPhysObj->vPosition.vy - c.y : 0.0f;
        std::snprintf(b, sizeof b,
                      "car %d (#%u) moved %.0f ft along the track (%.0f ft in the plane) in %.3f s at %.0f ft/s: laps "
                      "%.3f -> %.3f, state %d -> %d, line type %d -> %d",
                      int(i), car->pInfo ? unsigned(car->pInfo->uNumberId) : 0u, moved,
                      double(std::sqrt(dx * dx + dy * dy)), double(dt), double(std::max(speed, c.speed)), c.pos, pos,
                      int(c.state), int(state), int(c.line), int(LineType(car)));
        w.jumps.push_back(b);
      }
    }
    static const int follow = std::getenv("RACEINV_CAR") ? std::atoi(std::getenv("RACEINV_CAR")) : -1;
    if (i == follow && (state != c.state || LineType(car) != c.line || !c.seen || car->ai.iMotionModel != c.motion))
      std::printf("[ car ] motion %d frame %lld laps %.3f state %d line %d/%d inPits %d xy %.0f %.0f speed %.0f\n",
                  int(car->ai.iMotionModel), static_cast<long long>(w.frames), pos, int(state), int(LineType(car)),
                  car->ai.pCurLine ? int(car->ai.pCurLine->loc.line.index) : -1, int(RMOGetCarIsInPits(i)),
                  car->pPhysObj ? double(car->pPhysObj->vPosition.vx) : 0.0,
                  car->pPhysObj ? double(car->pPhysObj->vPosition.vy) : 0.0, double(speed));
    // Whole laps from crossing to crossing under green, off pit road and
    // racing: the physical measure the credited laps are held to.
    const s32 done = RMOGetLapNum(i);
    if (done != c.lapsDone) {
      if (c.lapStartMs >= 0 && done == c.lapsDone + 1 && c.clean && done >= 2) {
        const f32 lap = f32(s64(now) - c.lapStartMs) * 0.001f;
        if (w.bestCleanLap == 0.0f || lap < w.bestCleanLap) w.bestCleanLap = lap;
      }
      c.lapStartMs = done == c.lapsDone + 1 ? s64(now) : -1;
      c.lapsDone = done;
      c.clean = true;
    }
    if (!green || !w.lastGreen || RMOGetCarIsInPits(i) || (state != AI_STATE_RACE && state != AI_STATE_PLAYERCONTROL))
      c.clean = false;
    // The pit manager starts a new stint at pit-row entry: the estimate that
    // sent the car in is the one from the track.
    if (state != AI_STATE_PITDRIVING && state != AI_STATE_PITWAIT && !RMOGetCarIsInPits(i))
      c.fuel = AIPDCalculateFuelDamage(car, 1);
    c.seen = true;
    c.pos = pos;
    c.speed = speed;
    c.state = state;
    c.line = LineType(car);
    c.motion = car->ai.iMotionModel;
    c.damage = damage;
    if (car->pPhysObj) {
      c.x = car->pPhysObj->vPosition.vx;
      c.y = car->pPhysObj->vPosition.vy;
    }
  }
  w.lastMs = now;
  w.lastGreen = green;
  ++w.frames;
}

struct RunT {
  int rc = -1;
  std::string log;
  RaceResultsT results;
  WatchT watch;
};

RunT RunQuickRace(const RaceCaseT& rc, void (*extra)(WatchT&, s32, Car_t*) = nullptr) {
  RunT r;
  r.watch.extra = extra;
  g_watch = &r.watch;
  AbsentResetAll();
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = FrameBudget(Laps(rc));
  o.seed = rc.seed;
  o.frameHook = Hook;
  o.results = TestTempFolder("raceinvariant") + "/" + rc.name + ".json";
  o.cardA = TestTempFolder("raceinvariant") + "/" + rc.name + "_card.img";
  std::remove(o.cardA.c_str());
  // Veteran: a Rookie race has no yellows, damage or stops to check. The
  // quarter length, as the race's share of the distance sets its wear.
  QuickRaceT q;
  q.race = rc.race;
  q.players = rc.players;
  q.difficulty = kQuickRaceVeteran;
  q.length = 3;
  q.before = "test laps " + std::to_string(Laps(rc)) + "\ntest drive ai";
  PadRouteT route;
  std::string error;
  if (!QuickRaceRoute(q, &route, &error)) {
    ADD_FAILURE() << error;
    g_watch = nullptr;
    return r;
  }
  route.Wait(60).Line("test exit");
  r.log = TestRunVeltra(o, route.Text(), &r.rc);
  r.results = RaceResultsLast();
  g_watch = nullptr;
  return r;
}

class RaceInvariant : public ::testing::TestWithParam<RaceCaseT> {};

TEST_P(RaceInvariant, HoldsEveryFrameAndInTheResults) {
  const RaceCaseT& c = GetParam();
  // Every run races one case; the others are long races.
  if (!c.everyRun) VELTRA_LONG_TEST();
  const int laps = Laps(c);
  RunT run = RunQuickRace(c);
  ASSERT_EQ(run.rc, 0) << run.log;
  const RaceResultsT& r = run.results;
  ASSERT_FALSE(r.cars.empty()) << "no results within " << FrameBudget(laps) << " frames";
  ASSERT_EQ(r.laps, laps) << run.log;
  std::printf("[ race ] %s: %lld frames, %zu cautions, %zu stops seen\n", c.name, static_cast<long long>(run.watch.frames),
              r.cautions.size(), run.watch.stops.size());

  // No car moves along the track faster than its speed.
  EXPECT_TRUE(run.watch.jumps.empty()) << run.watch.jumps.size() << " jumps, the first: " << run.watch.jumps.front();
  for (size_t k = 0; k < run.watch.jumps.size() && k < 5; ++k) std::printf("[ jump ] %s\n", run.watch.jumps[k].c_str());
  // Pit road at pit-road speed, into the stall only by pit road, and no
  // car hit in its stall.
  const struct {
    const char* what;
    const std::vector<std::string>* seen;
  } pit[] = {{"frames of a car crawling on pit road", &run.watch.crawls},
             {"cars into their stalls from the track", &run.watch.intoStall},
             {"hits on cars standing in their stalls", &run.watch.stallHits}};
  for (const auto& p : pit) {
    EXPECT_TRUE(p.seen->empty()) << p.seen->size() << " " << p.what << ", the first: " << p.seen->front();
    for (size_t k = 0; k < p.seen->size() && k < 3; ++k) std::printf("[ pit  ] %s\n", (*p.seen)[k].c_str());
  }

  // Unique car numbers.
  std::set<u32> numbers;
  for (const RaceResultCarT& car : r.cars) EXPECT_TRUE(numbers.insert(car.number).second) << "#" << car.number;

  // The crossing lists agree with every car's laps completed: a car is in the
  // list of each lap it completed, once, and in no other.
  const s32 leaderLaps = r.cars.front().laps;
  EXPECT_EQ(s32(r.crossings.size()), leaderLaps);
  std::map<s32, s32> inLists;
  for (size_t lap = 0; lap < r.crossings.size(); ++lap) {
    std::set<s32> once;
    for (s32 i : r.crossings[lap]) {
      EXPECT_TRUE(once.insert(i).second) << "car " << i << " twice in lap " << lap + 1;
      ++inLists[i];
    }
  }
  int missing = 0;
  for (const RaceResultCarT& car : r.cars) {
    if (inLists[car.carIndex] != car.laps) ++missing;
    for (s32 lap = 0; lap < car.laps && lap < s32(r.crossings.size()); ++lap) {
      const std::vector<s32>& l = r.crossings[size_t(lap)];
      if (std::find(l.begin(), l.end(), car.carIndex) == l.end()) {
        ADD_FAILURE() << "#" << car.number << " completed " << car.laps << " laps but is not in lap " << lap + 1;
        break;
      }
    }
  }
  EXPECT_EQ(missing, 0) << "cars whose crossings disagree with their laps";

  // No credited lap is faster than the cars can run one: 90 % of the best
  // whole green lap seen on the track.
  if (run.watch.bestCleanLap > 0.0f) {
    const f32 bound = 0.9f * run.watch.bestCleanLap;
    for (const RaceResultCarT& car : r.cars)
      if (car.fastestLapNum > 0) {
        EXPECT_GE(car.fastestLap, bound) << "#" << car.number << " credited a " << car.fastestLap << " s lap (lap "
                                          << car.fastestLapNum << "); the best green lap run was "
                                          << run.watch.bestCleanLap << " s";
      }
  }

  // Laps led add up to the laps raced.
  s32 led = 0;
  for (const RaceResultCarT& car : r.cars) led += car.lapsLed;
  EXPECT_EQ(led, leaderLaps);
  EXPECT_EQ(leaderLaps, laps);

  // Every caution runs laps, and has its cause and the car that caused it.
  for (size_t k = 0; k < r.cautions.size(); ++k) {
    const RaceResultCautionT& y = r.cautions[k];
    SCOPED_TRACE("caution " + std::to_string(k + 1) + " on lap " + std::to_string(y.lap + 1));
    const s32 end = y.endLap >= 0 ? y.endLap : leaderLaps;
    EXPECT_GE(end, y.lap + 1) << "a caution that runs no lap";
    EXPECT_GE(y.cause, 0);
    EXPECT_EQ(y.causeName.rfind("cause ", 0), std::string::npos) << y.causeName;
    if (y.cause != 4 && y.cause != 14) {
      EXPECT_GE(y.carIndex, 0);
    }
  }

  // Pit stops: every stop under green is explained by the car's fuel, tyres
  // or damage, and no car stops more often than its tank asks plus the
  // cautions (a stop under each) and its damage.
  const f32 fuelPerLap = run.watch.fuelPerLap;
  ASSERT_GT(fuelPerLap, 0.0f);
  int unexplained = 0;
  std::string firstUnexplained;
  std::map<s32, int> damagedStops;
  for (const StopT& s : run.watch.stops) {
    if (s.damaged) ++damagedStops[s.car];
    // A car out of the top five may make its last stop early, once the
    // laps left fit in one tank.
    const bool lastStop = f32(s.lapsLeft) * fuelPerLap <= 0.9f;
    if (!s.green || s.damaged || s.fuel >= 0.5f || s.tires >= 0.4f || lastStop) continue;
    if (unexplained++ == 0)
      firstUnexplained = "car " + std::to_string(s.car) + " stopped with fuel used " + std::to_string(s.fuel) +
                         " and tyre wear " + std::to_string(s.tires);
  }
  EXPECT_EQ(unexplained, 0) << firstUnexplained;
  const int fuelStops = int(std::ceil(f32(laps) * fuelPerLap)) + 1;
  for (const RaceResultCarT& car : r.cars) {
    const int allowed = fuelStops + int(r.cautions.size()) + damagedStops[car.carIndex];
    EXPECT_LE(car.pitStops, allowed) << "#" << car.number << " (" << car.pitStopsUnderCaution
                                     << " under caution; fuel per lap " << fuelPerLap << ")";
  }
  // And every car still running took the fuel its laps needed: a stop per
  // tank beyond the first, under green or in a caution's pit phase (the
  // computer drives the players' cars and decides their stops too).
  for (const RaceResultCarT& car : r.cars) {
    if (!car.running) continue;
    const int needed = std::max(0, int(std::ceil(f32(car.laps) * fuelPerLap)) - 1);
    EXPECT_GE(car.pitStops, needed) << "#" << car.number << " ran " << car.laps << " laps (" << car.pitStopsUnderCaution
                                    << " stops under caution; fuel per lap " << fuelPerLap << ")";
  }
  std::map<s32, int> perCar;
  for (const RaceResultCarT& car : r.cars) perCar[car.carIndex] = car.pitStops;
  std::vector<int> stops;
  for (const auto& [i, k] : perCar) stops.push_back(k);
  std::sort(stops.begin(), stops.end());
  int wrecked = 0;
  for (const RaceResultCarT& car : r.cars) wrecked += car.status == "retired (wrecked)" ? 1 : 0;
  std::printf("[ race ] %s: %lld checks, largest move %.1f ft, %.2f of allowed, fuel per lap %.4f, length %d%%\n", c.name,
              static_cast<long long>(run.watch.checks), run.watch.maxMoved, run.watch.maxRatio, double(fuelPerLap),
              int(run.watch.lengthPct));
  std::printf("[ race ] %s: jumps %zu, pit stops per car median %d max %d, wrecked %d\n", c.name,
              run.watch.jumps.size(), stops[stops.size() / 2], stops.back(), wrecked);
}

INSTANTIATE_TEST_SUITE_P(QuickRaces, RaceInvariant, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RaceCaseT>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// The stalled car: player 1's, sent in for fuel on its second lap; once it
// is back in the race state on the pit-exit road its engine dies for good.
struct StallT {
  bool fuelled = false, stopped = false, dead = false;
  s32 car = -1;
} g_stall;

void StallPlayerAtPitExit(WatchT&, s32, Car_t* car) {
  if (!car || car->cPlayerIndex != 0 || !car->pDamage) return;
  const s32 i = car->iCarIndex;
  g_stall.car = i;
  const s32 state = RMOGetCarState(i);
  if (!g_stall.fuelled && state == AI_STATE_RACE && RMOGetLapNum(i) >= 2) {
    SetPhysicsDamage(car, DZ_FUEL, 0.95f);
    g_stall.fuelled = true;
  }
  if (g_stall.fuelled && state == AI_STATE_PITWAIT) g_stall.stopped = true;
  const s32 line = LineType(car);
  if (g_stall.stopped && state == AI_STATE_RACE && line >= 6 && line <= 8) g_stall.dead = true;
  // Held where it died, on the pit-exit road, with nothing the referee
  // retires a car for: no wreck (it would offer a repair), no blown engine
  // (a car standing off pit road with its engine under 20 % is retired
  // for it), fuel in the tank. Only the stuck rule can take it out.
  if (g_stall.dead && !AICarIsOutOfRace(i)) CarModifyMomentum(car, 0.0f, 1);
}

}  // namespace

// A car that stops dead at the pit exit with nobody to get it going (the
// computer at its wheel) is taken out, so the race still reaches its
// results; it would otherwise hold up the race to the end of the budget.
TEST(RaceInvariantStall, ACarStalledAtThePitExitDoesNotStopTheRace) {
  g_stall = StallT{};
  const RaceCaseT c{"ShortOvalStalledAtPitExit", 3, 1, 0, true, 10};
  RunT run = RunQuickRace(c, StallPlayerAtPitExit);
  ASSERT_EQ(run.rc, 0) << run.log;
  ASSERT_TRUE(g_stall.dead) << "the player's car never reached the pit exit";
  ASSERT_FALSE(run.results.cars.empty()) << "no results within " << FrameBudget(10) << " frames";
  const RaceResultCarT* player = nullptr;
  for (const RaceResultCarT& car : run.results.cars)
    if (car.carIndex == g_stall.car) player = &car;
  ASSERT_NE(player, nullptr);
  // Taken out where it stood: the race's distance is not its own.
  EXPECT_LT(player->laps, 10);
}
