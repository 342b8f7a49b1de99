// Whole races to the results: the 10-lap demo
// race of 43 computer cars on each sample track, runs that repeat byte for
// byte under one seed, and race data that cannot race.
//
// Each demo race runs some 20,000 to 40,000 frames of 43 cars; under the
// sanitizers one takes tens of seconds, so the runs are shared between the
// tests of this binary.
#include "build_paths.h"
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/pad_route.h"
#include "support/quickrace_route.h"
#include "support/veltra_run.h"

#include "Source/Common/absent/absent.h"
#include "game/flow/fggroups.h"
#include "game/ai/aicore.h"
#include "game/flow/gsflow.h"
#include "game/race/racelogic.h"
#include "game/race/racemonitor.h"
#include "game/race/raceresults.h"
#include "game/render/particles.h"
#include "game/render/presrand.h"
#include "game/world/car.h"
#include "game/world/ptrack.h"
#include "trackgen/trackgen.h"

namespace {

// The series-0 races of the sample database on each sample track (200 laps,
// so the demo runs 10).
struct TrackRaceT {
  const char* track;
  int race;
};
constexpr TrackRaceT kTracks[] = {{"short oval", 3}, {"superspeedway", 1}};
// The clockwise figure-eight road course with its overpass.
constexpr TrackRaceT kRoadCourse = {"road course", 2};

struct RunT {
  int rc = -1;
  std::string log;
  std::string json;
  RaceResultsT results;
};

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string DemoScript(int race) {
  return "1 plug 0 pad\n20 popup 0\n40 popup 0\n60 test demo " + std::to_string(race) + "\n61 test exit\n";
}

RunT RunGame(const std::string& script, u32 seed, const std::string& disc = TestDiscRoot(), s64 frames = 200000,
             void (*hook)(s64 frame) = nullptr) {
  static int serial = 0;
  RunT r;
  VeltraOptionsT o;
  o.disc = disc;
  o.virtualClock = true;
  o.frames = frames;
  o.seed = seed;
  o.frameHook = hook;
  o.results = TestTempFolder("fullrace") + "/results" + std::to_string(++serial) + ".json";
  std::filesystem::remove(o.results);
  AbsentResetAll();
  r.log = TestRunVeltra(o, script, &r.rc);
  r.json = ReadFile(o.results);
  r.results = RaceResultsLast();
  return r;
}

// A log without the line naming its own results file.
std::string withoutFile(std::string log) {
  const size_t at = log.find("results: written to ");
  if (at != std::string::npos) log.erase(at, log.find('\n', at) - at);
  return log;
}

// One run per race and seed in this process.
const RunT& DemoRun(int race, u32 seed) {
  static std::map<std::pair<int, u32>, RunT> runs;
  auto it = runs.find({race, seed});
  if (it == runs.end()) it = runs.emplace(std::make_pair(race, seed), RunGame(DemoScript(race), seed)).first;
  return it->second;
}

void CheckTenLapDemo(const TrackRaceT& t) {
  {
    SCOPED_TRACE(t.track);
    const RunT& run = DemoRun(t.race, 0);
    ASSERT_EQ(run.rc, 0) << run.log;
    std::string missing;
    EXPECT_TRUE(TestLogInOrder(run.log,
                               {"game: set-up mode 3 (demo) race", "field 44 racers 43", "laps 10",
                                "-> 27 \"RacePreGreen\"",
                                "-> 28 \"Race\"", "-> 40 \"PostRace\"", "-> 47 \"Quit\"",
                                "results: lap 1 crossing order:", "results: lap 10 crossing order:",
                                "results:   1  #", "-> 5 \"Interface Frontend\"",
                                "frontend: exit", "veltra: orderly shutdown"},
                               &missing))
        << missing << "\n" << run.log;
    EXPECT_EQ(run.log.find("results: lap 11 "), std::string::npos);
    // The track and the cars are drawn: the race has pictures.
    EXPECT_EQ(run.log.find("no renderer"), std::string::npos);

    const RaceResultsT& r = run.results;
    EXPECT_EQ(r.raceId, t.race);
    EXPECT_EQ(r.laps, 10);
    ASSERT_EQ(r.cars.size(), 43u);
    EXPECT_EQ(r.cars[0].laps, 10);
    EXPECT_TRUE(r.cars[0].running);
    s32 led = 0;
    for (size_t k = 0; k < r.cars.size(); ++k) {
      const RaceResultCarT& c = r.cars[k];
      EXPECT_EQ(c.position, s32(k + 1));
      EXPECT_LE(c.laps, 10) << "#" << c.number;
      EXPECT_GE(c.laps, 0);
      EXPECT_TRUE(std::isfinite(c.fastestLap)) << "#" << c.number;
      if (c.fastestLapNum > 0) {
        EXPECT_GT(c.fastestLap, 0.0f);
      }
      EXPECT_FALSE(c.driver.empty());
      if (k > 0) {
        EXPECT_LE(c.laps, r.cars[k - 1].laps);
      }
      led += c.lapsLed;
    }
    EXPECT_EQ(led, 10);
    ASSERT_EQ(r.crossings.size(), 10u);
    // The leader of every lap is the car that completed it first.
    EXPECT_EQ(r.crossings[9].front(), r.cars[0].carIndex);
    // The file holds the same order.
    EXPECT_NE(run.json.find("\"laps\": 10"), std::string::npos);
    EXPECT_NE(run.json.find("{\"position\": 43,"), std::string::npos) << run.json;
    EXPECT_EQ(run.json, RaceResultsJson(r));
  }
}

TEST(FullRace, TenLapDemoOnEachOvalRunsToTheResultsAndBackToTheFrontEnd) {
  for (const TrackRaceT& t : kTracks) CheckTenLapDemo(t);
}

TEST(FullRace, TenLapDemoOnTheRoadCourseRunsToTheResults) { CheckTenLapDemo(kRoadCourse); }

// Separate processes, as a player runs them: a second run inside one process
// starts from what the first left in some modules' statics.
RunT RunProgram(int race, u32 seed) {
  static int serial = 0;
  RunT r;
  const std::string dir = TestTempFolder("fullrace_exe");
  const std::string script = dir + "/demo.script";
  const std::string results = dir + "/results_exe" + std::to_string(++serial) + ".json";
  std::ofstream(script) << DemoScript(race);
  const std::string cmd = std::string(VELTRA_BINARY_DIR) + "/veltra --disc " + TestDiscRoot() +
                          " --virtual --frames 200000 --seed " + std::to_string(seed) + " --script " + script +
                          " --results " + results + " 2>&1";
  std::FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  while (p && std::fgets(buf, sizeof buf, p)) r.log += buf;
  r.rc = p ? pclose(p) : -1;
  r.json = ReadFile(results);
  return r;
}

TEST(FullRace, OneSeedRepeatsByteForByteAndAnotherDiffers) {
  const std::string exe = std::string(VELTRA_BINARY_DIR) + "/veltra";
  if (!std::filesystem::exists(exe)) GTEST_SKIP() << exe << " is not built";
  const int race = kTracks[0].race;
  const RunT a = RunProgram(race, 0);
  const RunT b = RunProgram(race, 0);
  const RunT c = RunProgram(race, 11);
  ASSERT_EQ(a.rc, 0) << a.log;
  ASSERT_EQ(b.rc, 0);
  ASSERT_EQ(c.rc, 0);
  EXPECT_FALSE(a.json.empty());
  // The logs name each run's own results file.
  EXPECT_EQ(withoutFile(a.log), withoutFile(b.log));
  EXPECT_EQ(a.json, b.json);
  EXPECT_NE(a.json, c.json);
  EXPECT_NE(withoutFile(a.log), withoutFile(c.log));
}

// A race inside a process that has raced before runs as the first one did:
// nothing a race leaves in the modules' statics carries into the next.
TEST(FullRace, TheSameRaceTwiceInOneProcessGivesOneResult) {
  const int race = kTracks[0].race;
  const RunT& first = DemoRun(race, 0);
  const RunT again = RunGame(DemoScript(race), 0);
  ASSERT_EQ(first.rc, 0);
  ASSERT_EQ(again.rc, 0);
  EXPECT_EQ(withoutFile(first.log), withoutFile(again.log));
  EXPECT_FALSE(first.json.empty());
  EXPECT_EQ(first.json, again.json);
}

// The pictures draw from a stream of their own and borrow from their own
// pools: a race whose presentation draws other numbers and whose particles
// stand still half the time ends as the plain one. A second whole race:
// long, run on request.
TEST(FullRace, WhatThePicturesDrawLeavesTheRaceAsItWas) {
  VELTRA_LONG_TEST();
  const int race = kTracks[0].race;
  const RunT& plain = DemoRun(race, 0);
  const RunT other = RunGame(DemoScript(race), 0, TestDiscRoot(), 200000, [](s64 frame) {
    PresRandSeed(u32(frame) * 2654435761u);
    ParticlesSetFrozen(u8(frame / 300 % 2));
  });
  ASSERT_EQ(plain.rc, 0);
  ASSERT_EQ(other.rc, 0);
  EXPECT_EQ(withoutFile(plain.log), withoutFile(other.log));
  EXPECT_FALSE(plain.json.empty());
  EXPECT_EQ(plain.json, other.json);
}

TEST(FullRace, ResultsTextAndJsonNameEveryCautionAndStop) {
  RaceResultsT r;
  r.raceId = 7;
  r.raceType = 3;
  r.laps = 3;
  RaceResultCarT a;
  a.position = 1;
  a.carIndex = 0;
  a.number = 12;
  a.driver = "Ann \"Quick\" Lee";
  a.laps = 3;
  a.lapsLed = 3;
  a.fastestLap = 31.25f;
  a.fastestLapNum = 2;
  a.pitStops = 2;
  a.pitStopsUnderCaution = 1;
  RaceResultCarT b;
  b.position = 2;
  b.carIndex = 1;
  b.number = 5;
  b.driver = "Bo Dee";
  b.laps = 1;
  b.running = false;
  b.status = "retired (blown engine)";
  a.status = "running";
  r.cars = {a, b};
  RaceResultCautionT y;
  y.lap = 1;
  y.endLap = 2;
  y.cause = 3;
  y.causeName = "spun car";
  y.carIndex = 1;
  r.cautions = {y};
  r.crossings = {{0, 1}, {0}, {0}};
  const std::string text = RaceResultsText(r);
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(text,
                             {"results: race 7 (race type 3), 3 laps, 2 cars", "results: lap 1 crossing order: #12 #5",
                              "results: lap 3 crossing order: #12", "results:   1  #12  Ann \"Quick\" Lee",
                              "31.250 (lap 2)", "running", "results:   2  #5   Bo Dee", "retired (blown engine)",
                              "results: 1 caution(s)", "results: caution 1: laps 2-2, spun car (car #5)",
                              "results: pit stops of #12: 2 (1 under caution)"},
                             &missing))
      << missing << "\n" << text;
  const std::string json = RaceResultsJson(r);
  EXPECT_NE(json.find("\"driver\": \"Ann \\\"Quick\\\" Lee\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"fastestLap\": null"), std::string::npos);
  EXPECT_NE(json.find("{\"lap\": 2, \"endLap\": 2, \"cause\": \"spun car\", \"car\": 5}"), std::string::npos) << json;
  EXPECT_NE(json.find("[12, 5]"), std::string::npos);
}

TEST(FullRace, ARaceIdWithNoRowStartsNothingAndTheProgramStopsInOrder) {
  const RunT run = RunGame("20 popup 0\n40 popup 0\n60 test demo 9999\n61 test exit\n", 0, TestDiscRoot(), 2000);
  EXPECT_EQ(run.rc, 0);
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(run.log,
                             {"frontend: race 9999 has no row in the race table; nothing starts", "frontend: exit",
                              "veltra: orderly shutdown"},
                             &missing))
      << missing << "\n" << run.log;
  EXPECT_EQ(run.log.find("Race_Group"), std::string::npos);
}

// While the race runs, the frames the player's car is in each AI state are
// counted.
s32 g_playerCar = -1;
s32 g_playerStates[32];  // frames per AI state (no heap: the hook runs in the game's)
void CountPlayerStates(s64) {
  if (!flowManager.IsGroupStarted(FG_RACE)) return;
  const s32 stage = flowManager.GetActiveStage(FG_RACE);
  if (stage == FS_RACE_RACE) {
    if (const Car_t* car = CarGetPlayerCar(0)) {
      g_playerCar = car->iCarIndex;
      const s32 state = RMOGetCarState(car->iCarIndex);
      if (state >= 0 && state < 32) ++g_playerStates[state];
    }
  }
}

// The quick race on the short oval set up on the screens by pad, with the
// player's car handed to the computer at every green by the script word
// "test drive ai": 3 laps through its cautions to the results; "test exit"
// leaves the post-race menu by its Continue.
TEST(FullRace, AQuickRaceOfThreeLapsWithALocalPlayerRunsToTheResults) {
  g_playerCar = -1;
  for (s32& n : g_playerStates) n = 0;
  AbsentResetAll();
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 60000;
  o.frameHook = CountPlayerStates;
  o.results = TestTempFolder("fullrace") + "/quick.json";
  int rc = -1;
  const std::string log =
      TestRunVeltra(o, QuickRaceNightRoute("test laps 3\ntest drive ai").Wait(60).Line("test exit").Text(), &rc);
  EXPECT_EQ(rc, 0);
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"laps 3", "-> 27 \"RacePreGreen\"", "-> 28 \"Race\"",
                              "-> 40 \"PostRace\"", "frontend: quit the race by the post-race menu's Continue",
                              "results: race 3 (race type 3), 3 laps, 43 cars", "results: lap 3 crossing order:",
                              "-> 5 \"Interface Frontend\"", "frontend: exit",
                              "veltra: orderly shutdown"},
                             &missing))
      << missing << "\n" << log;
  const RaceResultsT& r = RaceResultsLast();
  ASSERT_EQ(r.cars.size(), 43u);
  EXPECT_EQ(r.cars[0].laps, 3);
  s32 led = 0;
  for (const RaceResultCarT& c : r.cars) {
    EXPECT_LE(c.laps, 3);
    led += c.lapsLed;
  }
  EXPECT_EQ(led, 3);
  // The player's car raced with the computer at the wheel and completed
  // laps like the field.
  ASSERT_GE(g_playerCar, 0);
  bool ran = false;
  for (const RaceResultCarT& c : r.cars)
    if (c.carIndex == g_playerCar) ran = c.laps >= 2;
  EXPECT_TRUE(ran) << log;
  std::string states;
  for (s32 state = 0; state < 32; ++state)
    if (g_playerStates[state]) states += " " + std::to_string(state) + ":" + std::to_string(g_playerStates[state]);
  EXPECT_GT(g_playerStates[AI_STATE_RACE], 10 * g_playerStates[AI_STATE_PLAYERCONTROL]) << states;
}

// The all-star race of the quick-race field (25 cars) over 5 laps (segments
// of 3, 1 and 1), the player's car driven by the computer. It makes no stop
// in the 3-lap first segment, so the segment end eliminates it with the
// other cars that made none, inverts the leaders, shows the segment results
// through the pace break and restarts the rest with segments 2 and 3 merged.
// The same seed gives the same log (the second run only with the long tests).
std::string AllStarRun() {
  QuickRaceT q;
  q.race = 60;
  q.before = "test laps 5\ntest drive ai";
  PadRouteT route;
  std::string error;
  if (!QuickRaceRoute(q, &route, &error)) {
    ADD_FAILURE() << error;
    return "";
  }
  const RunT run = RunGame(route.Wait(60).Line("test exit").Text(), 0, TestDiscRoot(), 60000);
  EXPECT_EQ(run.rc, 0);
  return withoutFile(run.log);
}

TEST(FullRace, AnAllStarRaceEliminatesInvertsAndRestartsTheField) {
  const std::string log = AllStarRun();
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"race 60 series", "field 26 racers 25", "laps 5",
                              "-> 28 \"Race\"", "allstar: segment 1 ends; eliminated cars: 0",
                              "allstar: order for segment 2:", "allstar: stage 40 -> 29, format 2",
                              "allstar: UI _global.AdvanceToAllStarResults", "allstar: stage 29 -> 30, format 2",
                              "allstar: the segment results are over", "allstar: UI _global.AdvanceFromAllStarResults",
                              "allstar: the pace break ends", "allstar: restart grid:",
                              "allstar: stage 30 -> 31, format 3", "results: race 60", "frontend: exit",
                              "veltra: orderly shutdown"},
                             &missing))
      << missing << "\n" << log;
  // Segment 1 inverts an even 6-10 of the leaders; the restart grid is that order.
  const size_t end = log.find("allstar: segment 1 ends");
  ASSERT_NE(end, std::string::npos);
  const std::string line = log.substr(end, log.find('\n', end) - end);
  EXPECT_TRUE(line.find("; inversion 6") != std::string::npos || line.find("; inversion 8") != std::string::npos ||
              line.find("; inversion 10") != std::string::npos)
      << line;
  const size_t order = log.find("allstar: order for segment 2:");
  const size_t grid = log.find("allstar: restart grid:");
  ASSERT_NE(order, std::string::npos);
  ASSERT_NE(grid, std::string::npos);
  const std::string cars = log.substr(order + 29, log.find('\n', order) - order - 29);
  EXPECT_EQ(log.substr(grid + 22, log.find('\n', grid) - grid - 22), cars);
  EXPECT_EQ(log.find("allstar: segment 2 ends"), std::string::npos);
  // The eliminated player's car (it crossed the line first on lap 3) is
  // classified behind every car that raced on, and is not running.
  const RaceResultsT& r = RaceResultsLast();
  ASSERT_EQ(r.cars.size(), 25u);
  const RaceResultCarT& last = r.cars.back();
  EXPECT_EQ(last.carIndex, 0);
  EXPECT_EQ(last.status, "eliminated (segment 1)");
  EXPECT_FALSE(last.running);
  for (size_t k = 0; k + 1 < r.cars.size(); ++k) {
    EXPECT_NE(r.cars[k].carIndex, 0) << "the eliminated player's car at position " << r.cars[k].position;
    EXPECT_TRUE(r.cars[k].running) << "#" << r.cars[k].number << " " << r.cars[k].status;
  }
  if (veltra_test::LongTestsWanted()) {
    EXPECT_EQ(AllStarRun(), log);
  }
}

// A weekend is set up on its first session (practice, at game speed); the
// race session the player starts on the weekend hub runs its own clock: a
// 4 % race on the road course starts at the track's 18:12 again, ten seconds
// of day a second.
TEST(FullRace, TheRaceSessionOfAShortRaceRunsTheFasterClock) {
  AbsentResetAll();
  QuickRaceT q;
  q.race = 5;
  q.length = 0;
  PadRouteT route;
  std::string error;
  ASSERT_TRUE(QuickRaceRoute(q, &route, &error)) << error;
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = route.Frame();
  int rc = -1;
  const std::string log = TestRunVeltra(o, route.Text(), &rc);
  EXPECT_EQ(rc, 0);
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"length 4% sessions 0x33", "game: sessions practice, qualifying, happy hour, race",
                              "-> 19 \"TransitionToRace\"",
                              "env: the session's clock starts at 18:12:00 (day), 10 s of day a second",
                              "-> 27 \"RacePreGreen\""},
                             &missing))
      << missing << "\n" << log;
}

// "test watch" holds player 1's view on the pace car from the pre-green on,
// with the camera asked for.
TEST(FullRace, TheWatchWordHoldsTheViewOnTheChosenCar) {
  AbsentResetAll();
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  const PadRouteT route = QuickRaceNightRoute("test watch 43 9");
  o.frames = route.Frame() + 400;
  int rc = -1;
  const std::string log = TestRunVeltra(o, route.Text(), &rc);
  EXPECT_EQ(rc, 0);
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"frontend: the view holds camera type 9 on car 43", "-> 27 \"RacePreGreen\"",
                              "frontend: the view is on car 43 (camera type 9)"},
                             &missing))
      << missing << "\n" << log;
}

// Copies of the sample disc with one race file missing, cut short or
// overwritten with bytes that are no resource file: the log names the file and
// says what is wrong with it, nothing starts and the run ends with exit code 1.
TEST(FullRace, MissingOrDamagedRaceFilesStartNothingAndFailTheRun) {
  enum SpoilE { kRemove, kCut, kGarbage };
  struct Case {
    const char* name;
    const char* file;
    SpoilE spoil;
    const char* says;
  };
  const Case cases[] = {
      {"no track file", "tk_phys.dat", kRemove, "frontend: race 3 cannot run: tk_phys.dat is missing from the disc"},
      {"cut track file", "tk_phys.dat", kCut, "frontend: race 3 cannot run: tk_phys.dat is damaged"},
      {"garbage track file", "tk_phys.dat", kGarbage, "frontend: race 3 cannot run: tk_phys.dat is damaged"},
      {"no speeds file", "ai_spds.dat", kRemove, "frontend: race 3 cannot run: ai_spds.dat"},
      {"cut speeds file", "ai_spds.dat", kCut, "frontend: race 3 cannot run: ai_spds.dat"},
      {"no car data", "cardata.dat", kRemove, "frontend: race 3 cannot run: cardata.dat is missing from the disc"},
      {"garbage car data", "cardata.dat", kGarbage, "frontend: race 3 cannot run: cardata.dat is damaged"},
      {"cut car data", "cardata.dat", kCut, "frontend: race 3 cannot run: cardata.dat is damaged"},
  };
  namespace fs = std::filesystem;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path disc = fs::path(TestTempFolder("fullrace_bad")) / (std::to_string(int(c.spoil)) + "_" + c.file);
    fs::remove_all(disc);
    fs::copy(TestDiscRoot(), disc, fs::copy_options::recursive);
    if (c.spoil == kCut) {
      fs::resize_file(disc / c.file, std::min<std::uintmax_t>(3000, fs::file_size(disc / c.file) / 2));
    } else if (c.spoil == kRemove) {
      fs::remove(disc / c.file);
    } else {
      std::ofstream out(disc / c.file, std::ios::binary | std::ios::trunc);
      for (int i = 0; i < 5000; ++i) out.put(char((i * 131 + 7) & 0xFF));
    }
    const RunT run = RunGame("20 popup 0\n40 popup 0\n60 test demo 3\n61 test exit\n", 0, disc.string(), 3000);
    EXPECT_EQ(run.rc, 1) << run.log;
    std::string missing;
    EXPECT_TRUE(TestLogInOrder(run.log, {c.says, "frontend: exit", "veltra: orderly shutdown"}, &missing))
        << missing << "\n" << run.log;
    EXPECT_EQ(run.log.find("Race_Group"), std::string::npos);
  }
}

// Discs whose track files the track generator writes with one entry spoilt:
// the short oval's track entry cut short, its grid cut to ten slots, its
// speeds entry cut short; and one with the files as generated.
struct SpoiltCaseT {
  const char* name;
  const char* says;
};
constexpr SpoiltCaseT kSpoilt[] = {
    {"track entry cut short", "frontend: race 3 cannot run: tk_phys.dat entry 0 refused: "},
    {"ten start slots", "frontend: race 3 cannot run: tk_phys.dat entry 0 has 10 start slots for 43 cars"},
    {"speeds entry cut short", "frontend: race 3 cannot run: ai_spds.dat entry 0 refused"},
    {"as generated", nullptr},
};

// Writes disc k of kSpoilt into dir (a copy of the sample disc); false with
// the reason.
bool WriteSpoiltDisc(size_t k, const std::string& dir, std::string* error) {
  namespace fs = std::filesystem;
  std::vector<trackgen::Track> tracks;
  for (const trackgen::Params& p : trackgen::SampleTracks()) {
    trackgen::Track t;
    if (!trackgen::Generate(p, &t, error)) return false;
    tracks.push_back(t);
  }
  if (k == 0) tracks[0].phys.resize(64);
  if (k == 1) {
    ptrack_t model;
    std::vector<u8> speeds;
    trackgen::Track info;
    if (!trackgen::BuildModel(tracks[0].params, &model, &speeds, &info, error)) return false;
    model.startPos[2].resize(10);
    model.numStartPos[2] = 10;
    tracks[0].phys = PtkSerialiseBlob(model);
  }
  if (k == 2) tracks[0].speeds.resize(8);
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::copy(TestDiscRoot(), dir, fs::copy_options::recursive, ec);
  if (ec) {
    *error = ec.message();
    return false;
  }
  return trackgen::WriteDiscFiles(dir, tracks, error);
}

TEST(FullRace, SpoiltTrackEntriesStartNothingAndTheProgramStopsInOrder) {
  const std::string root = TestTempFolder("fullrace_spoilt");
  // The generator runs the engine's loaders, whose state a later whole run
  // must not inherit: the discs are written by a child process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (size_t k = 0; k < std::size(kSpoilt); ++k) {
      std::string error;
      if (!WriteSpoiltDisc(k, root + "/disc" + std::to_string(k), &error)) {
        std::fprintf(stderr, "%s: %s\n", kSpoilt[k].name, error.c_str());
        _exit(1);
      }
    }
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (size_t k = 0; k < std::size(kSpoilt); ++k) {
    const SpoiltCaseT& c = kSpoilt[k];
    SCOPED_TRACE(c.name);
    const std::string disc = root + "/disc" + std::to_string(k);
    const RunT run = RunGame("20 popup 0\n40 popup 0\n60 test demo 3\n61 test exit\n", 0, disc, 2000);
    // Spoilt data that cannot race fails the run, after its orderly stop.
    EXPECT_EQ(run.rc, c.says ? 1 : 0) << run.log;
    if (!c.says) {
      EXPECT_NE(run.log.find("-> 28 \"Race\""), std::string::npos) << run.log;
      continue;
    }
    std::string missing;
    EXPECT_TRUE(TestLogInOrder(run.log, {c.says, "frontend: exit", "veltra: orderly shutdown"}, &missing))
        << missing << "\n" << run.log;
    EXPECT_EQ(run.log.find("Race_Group"), std::string::npos);
  }
}

}  // namespace
