// A short top-series season played from a script: the first race raced by
// the computer in the player's car, the rest simulated to the end of the
// year, then a play-off from a chosen rank. The run repeats byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "Source/Common/absent/absent.h"
#include "support/engine_state.h"
#include "build_paths.h"
#include "support/veltra_run.h"
#include "support/long_tests.h"
#include "support/mode_routes.h"

namespace {
// The whole run by pad: a new season of the first series (short schedule),
// its first race from the calendar raced by the computer in the player's
// car (started by the weekend hub's Start Race, as every race), the rest simulated from the calendar's last race (X), then a play-off
// from rank 5 whose first two races run from its set-up and standings. The
// style points are read on the front end before the season, after its
// start, after the first race, after the season and after the play-off.
std::string SeasonScript() {
  PadRouteT r = SeasonBootRoute("test laps 1\ntest drive ai\ntest points\n");
  SeasonNewRoute(r, 0, 0);
  r.Line("test points").Line("test seed 7");
  SeasonCalendarGo(r, 0, true);
  SeasonWeekendStart(r, WEEKEND_START_SEASON);
  const int raced = r.Frame();
  SeasonRaceEnd(r, raced + 1900, raced + 3400);
  r.Line("test points");
  SeasonCalendarGo(r, 8, false).Wait(600);
  r.Line("test report").Line("test points");
  // Off the calendar and the hub: the season is left.
  r.Press("b").Press("b", 40);
  SeasonHubRow(r, SEASON_HUB_NEW_PLAYOFF);
  // Rank 5, the focused driver, then Start Play-off below the ten ranks.
  r.PressN("down", 4, 6).Press("a").Press("a", 30).PressN("down", 10, 6).Wait(10).Press("a");
  SeasonWeekendStart(r, WEEKEND_START_PLAYOFF);
  const int first = r.Frame();
  SeasonRaceEnd(r, first + 2000, first + 5400);
  // The standings' last row races the next race.
  r.PressN("down", 10, 6).Wait(10).Press("a");
  SeasonWeekendStart(r, WEEKEND_START_PLAYOFF);
  const int second = r.Frame();
  SeasonRaceEnd(r, second + 2000, second + 5400);
  r.Line("test report").Line("test points");
  r.Press("b").Press("b", 40).Line("test exit");
  return r.Text();
}

// A new season's first race from boot, back on the calendar after it.
PadRouteT FirstRaceRoute() {
  PadRouteT r = SeasonBootRoute("test laps 1\ntest drive ai\n");
  SeasonNewRoute(r, 0, 0);
  SeasonCalendarGo(r, 0, true);
  SeasonWeekendStart(r, WEEKEND_START_SEASON);
  const int raced = r.Frame();
  SeasonRaceEnd(r, raced + 1900, raced + 3400);
  return r;
}

// Off the calendar and the hub (the season is left and kept), then a save to
// a new file.
PadRouteT& LeaveAndSave(PadRouteT& r) {
  r.Press("b").Press("b", 40);
  return SeasonCardRoute(r, true);
}

// From boot: the first file of the card loaded, then Continue Season.
PadRouteT LoadAndContinueRoute() {
  PadRouteT r = SeasonBootRoute();
  SeasonCardRoute(r, false);
  SeasonHubRow(r, SEASON_HUB_CONTINUE_SEASON);
  return r;
}

struct RunT {
  int rc = -1;
  std::string log, results;
};

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The log without the line naming the results file, which differs by run.
std::string WithoutResultsPath(const std::string& log) {
  std::string out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.find("results: written to ") == std::string::npos) out += line + "\n";
  return out;
}

RunT PlaySeason(int serial) {
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 400000;
  o.results = TestTempFolder("seasonrun") + "/results" + std::to_string(serial) + ".json";
  std::filesystem::remove(o.results);
  AbsentResetAll();
  RunT r;
  r.log = TestRunVeltra(o, SeasonScript(), &r.rc);
  r.results = ReadFile(o.results);
  return r;
}

const RunT& First() {
  static const RunT run = PlaySeason(1);
  return run;
}

TEST(SeasonRun, ASeasonRunsToItsEndThenAPlayoffFromTheChosenRank) {
  const RunT& r = First();
  ASSERT_EQ(r.rc, 0) << r.log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(r.log,
                             {"vui: trace schedule size 0", "vui: trace season starts",
                              "vui: trace calendar 9 races, next Season Opener Duels", "vui: trace race week 1 day 6",
                              "results: race 0 (race type 3)", "vui: trace simulate week 9 day 6",
                              "report: year 2004 week 9 day 6; 100% complete; end of year 2; next race -1",
                              "report: series 0 rank 1 ", "report: table SHCS", "vui: trace leave the season",
                              "vui: trace starting rank 5", "vui: trace play-off starts",
                              "results: race 28 (race type 3)", "results: race 40 (race type 3)",
                              "report: year 2004 week 34 day 0; 20% complete", "vui: trace leave the play-off"},
                             &missing))
      << missing;
  // Nine season appointments: the raced one and eight simulated.
  size_t simulated = 0;
  for (size_t at = r.log.find("game: set-up mode 1 (season)"); at != std::string::npos;
       at = r.log.find("game: set-up mode 1 (season)", at + 1))
    ++simulated;
  EXPECT_EQ(simulated, 9u);
  EXPECT_NE(r.results.find("\"race\""), std::string::npos) << r.results;
}

// The style points of the run, as each `test points` word logs them: the
// totals, the tasks named new and the in-race points banked since the word
// before.
struct PointsT {
  long total = -1, available = -1, inRace = 0;
  std::vector<std::pair<int, long>> newTasks;  // id, points
};
std::vector<PointsT> PointsReadings(const std::string& log) {
  std::vector<PointsT> out;
  long inRace = 0;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    long a = 0, b = 0;
    const size_t at = line.find("points: ");
    const size_t banked = line.find("style points: ");
    if (banked != std::string::npos && std::sscanf(line.c_str() + banked, "style points: %ld in-race", &a) == 1) {
      inRace += a;
    } else if (at != std::string::npos && std::sscanf(line.c_str() + at, "points: total %ld available %ld", &a, &b) == 2) {
      out.push_back({a, b, inRace, {}});
      inRace = 0;
    } else if (at != std::string::npos && !out.empty() &&
               std::sscanf(line.c_str() + at, "points: new task %ld (%ld points)", &a, &b) == 2) {
      out.back().newTasks.push_back({int(a), b});
    }
  }
  return out;
}

// The bank through the season: starting the season completes achievement 6
// once; each raced race's tasks are checked with the player's driver and
// finish; the bank grows by exactly the points of the tasks newly completed
// (and the race's in-race points); and the tasks a race completed are named
// when the front end is back.
TEST(SeasonRun, TheStyleBankPaysEachNewTaskOnce) {
  const RunT& r = First();
  ASSERT_EQ(r.rc, 0) << r.log;
  const std::vector<PointsT> p = PointsReadings(r.log);
  ASSERT_EQ(p.size(), 5u) << r.log;
  size_t sixes = 0;
  for (const PointsT& reading : p)
    for (const auto& [id, points] : reading.newTasks) sixes += id == 6;
  EXPECT_EQ(sixes, 1u);
  ASSERT_FALSE(p[1].newTasks.empty());
  EXPECT_EQ(p[1].newTasks.front().first, 6);
  for (size_t i = 1; i < 3; ++i) {
    long paid = p[i].inRace;
    for (const auto& [id, points] : p[i].newTasks) paid += points;
    EXPECT_EQ(p[i].total - p[i - 1].total, paid) << "reading " << i;
    EXPECT_EQ(p[i].available - p[i - 1].available, paid) << "reading " << i;
  }
  // Every raced race has its tasks checked for the player's car.
  for (const char* race : {"0", "28", "40"})
    EXPECT_NE(r.log.find(std::string("style points: race ") + race + " checked for driver "), std::string::npos)
        << race;
  // The points never shrink: nothing was bought.
  for (size_t i = 1; i < p.size(); ++i) EXPECT_GE(p[i].total, p[i - 1].total) << i;
}

// Two plays at once, each in a child process of its own, so the comparison
// takes the time of one play; each child leaves its log in a file beside its
// results file.
bool PlayTwiceAtOnce(RunT* runs) {
  const std::string dir = TestTempFolder("seasonrun");
  std::fflush(nullptr);
  pid_t child[2] = {-1, -1};
  for (int i = 0; i < 2; ++i) {
    std::filesystem::remove(dir + "/log" + std::to_string(i) + ".txt");
    child[i] = fork();
    if (child[i] == 0) {
      const RunT r = PlaySeason(10 + i);
      std::ofstream(dir + "/log" + std::to_string(i) + ".txt", std::ios::binary) << r.log;
      _exit(r.rc == 0 ? 0 : 1);
    }
  }
  bool ok = true;
  for (int i = 0; i < 2; ++i) {
    int status = -1;
    ok = child[i] > 0 && waitpid(child[i], &status, 0) == child[i] && WIFEXITED(status) && ok;
    runs[i].rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    runs[i].log = ReadFile(dir + "/log" + std::to_string(i) + ".txt");
    runs[i].results = ReadFile(dir + "/results" + std::to_string(10 + i) + ".json");
  }
  return ok;
}

TEST(SeasonRun, TheRunRepeatsItsLogStandingsAndResults) {
  VELTRA_LONG_TEST();
  RunT runs[2];
  ASSERT_TRUE(PlayTwiceAtOnce(runs));
  ASSERT_EQ(runs[0].rc, 0) << runs[0].log;
  ASSERT_EQ(runs[1].rc, 0) << runs[1].log;
  EXPECT_NE(runs[0].log.find("vui: trace leave the play-off"), std::string::npos) << runs[0].log;
  EXPECT_EQ(WithoutResultsPath(runs[0].log), WithoutResultsPath(runs[1].log));
  EXPECT_NE(runs[0].results.find("\"race\""), std::string::npos);
  EXPECT_EQ(runs[0].results, runs[1].results);
}
}  // namespace

namespace {
// Save, a new process, load by pad: every saved table comes back as it was.
TEST(SeasonRun, ASavedSeasonLoadsBackInANewProcessTableForTable) {
  const std::string card = TestTempFolder("seasonrun") + "/card_a.img";
  std::filesystem::remove(card);
  const auto digests = [](const std::string& log) {
    std::string out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("report: table ", 0) == 0) out += line + "\n";
    return out;
  };
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 200000;
  o.cardA = card;
  int rc = -1;
  AbsentResetAll();
  // Both reports are read on the calendar after Continue Season: leaving a
  // season puts the quick race's tables back in its place.
  PadRouteT save = FirstRaceRoute();
  LeaveAndSave(save);
  SeasonHubRow(save, SEASON_HUB_CONTINUE_SEASON).Line("test report").Press("b").Press("b", 40).Line("test exit");
  const std::string saved = TestRunVeltra(o, save.Text(), &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_NE(saved.find("vui: trace card: save"), std::string::npos) << saved;
  ASSERT_NE(saved.find("vui: trace saves 1 status 1"), std::string::npos) << saved;
  AbsentResetAll();
  PadRouteT load = LoadAndContinueRoute();
  load.Line("test report").Press("b").Press("b", 40).Line("test exit");
  const std::string loaded = TestRunVeltra(o, load.Text(), &rc);
  ASSERT_EQ(rc, 0);
  std::string missing;
  ASSERT_TRUE(TestLogInOrder(loaded, {"vui: trace card: load 0", "popup 12 \"!\": Load successful.",
                                      "vui: trace continue the season"},
                             &missing))
      << missing << "\n"
      << loaded;
  const std::string before = digests(saved), after = digests(loaded);
  EXPECT_GT(std::count(before.begin(), before.end(), '\n'), 50);
  EXPECT_EQ(before, after);
}
}  // namespace

namespace {
// The card words' lines of a run after the given one, without the purchase.
std::string CardLines(const std::string& log, const std::string& after) {
  std::string out;
  const size_t from = log.find(after);
  if (from == std::string::npos) return out;
  std::istringstream in(log.substr(from));
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("cards: ");
    if (at != std::string::npos && line.find(" bought") == std::string::npos) out += line.substr(at) + "\n";
  }
  return out;
}

// A card bought, saved, and loaded by the built program in a new process:
// the card is still unlocked and everything the cards open is as it was
// before the save (the refresh after the load derives it again). The new
// season by pad pays the points the card costs.
TEST(SeasonRun, ABoughtCardAndWhatCardsOpenSurviveASaveAndALoad) {
  const std::string exe = std::string(VELTRA_BINARY_DIR) + "/veltra";
  if (!std::filesystem::exists(exe)) GTEST_SKIP() << exe << " is not built";
  const std::string dir = TestTempFolder("seasonrun");
  const std::string card = dir + "/card_cards.img";
  std::filesystem::remove(card);
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 20000;
  o.cardA = card;
  int rc = -1;
  AbsentResetAll();
  // The season started, then left; on the main menu the card is bought and
  // the cards listed, then the game saved to a new file.
  PadRouteT save = SeasonBootRoute();
  SeasonNewRoute(save, 0, 0).Line("test points");
  save.Press("b").Press("b", 40).Line("test cards buy 57").Wait(2).Line("test cards list").Wait(2);
  SeasonCardRoute(save, true).Line("test exit");
  const std::string saved = TestRunVeltra(o, save.Text(), &rc);
  ASSERT_EQ(rc, 0) << saved;
  ASSERT_NE(saved.find("cards: card 57 bought (price 50, 0 points left)"), std::string::npos) << saved;
  ASSERT_NE(saved.find("vui: trace saves 1 status 1"), std::string::npos) << saved;
  const std::string script = dir + "/cards_load.script";
  PadRouteT load = SeasonBootRoute();
  SeasonCardRoute(load, false).Line("test cards list").Wait(2).Line("test exit");
  std::ofstream(script) << load.Text();
  std::string loaded;
  std::FILE* p = popen((exe + " --disc " + TestDiscRoot() + " --virtual --frames 20000 --card-a " + card +
                        " --script " + script + " 2>&1")
                           .c_str(),
                       "r");
  char buf[4096];
  while (p && std::fgets(buf, sizeof buf, p)) loaded += buf;
  const int status = p ? pclose(p) : -1;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << loaded;
  ASSERT_NE(loaded.find("popup 12 \"!\": Load successful."), std::string::npos) << loaded;
  const std::string before = CardLines(saved, " bought ("), after = CardLines(loaded, "Load successful.");
  EXPECT_NE(before.find("cards: card 57 type 1 unlocked on price 50"), std::string::npos) << before;
  EXPECT_NE(before.find("cards: content ECAR rows "), std::string::npos) << before;
  EXPECT_EQ(before, after);
}

// The lines of a run's report (the last one, or the first): its date line
// and the standings.
std::string Standings(const std::string& log, bool last = true) {
  const size_t at = last ? log.rfind("report: year ") : log.find("report: year ");
  if (at == std::string::npos) return {};
  std::string out;
  std::istringstream in(log.substr(log.rfind('\n', at) + 1));
  for (std::string line; std::getline(in, line);) {
    const size_t word = line.find("report: ");
    if (word == std::string::npos) continue;
    // The next report begins.
    if (!out.empty() && line.find("report: year ") != std::string::npos) break;
    if (line.find("report: year ") != std::string::npos || line.find("report: series ") != std::string::npos)
      out += line.substr(word) + "\n";
  }
  return out;
}

// A season saved after its first race, loaded in a new process, continued
// and simulated to its end from a re-seeded stream ends as the unbroken run
// re-seeded at the same point. A load that lays a table's rows out anew
// changes the field of every later race. Both runs boot with a fresh card in
// slot A: the boot's questions differ without one, the race starts at
// another point of the random stream, and the first race already ends
// otherwise.
TEST(SeasonRun, ASplitSeasonEndsAsTheUnbrokenOneAfterTheSameSeed) {
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 200000;
  o.cardA = TestTempFolder("seasonrun") + "/card_unbroken.img";
  std::filesystem::remove(o.cardA);
  int rc = -1;
  AbsentResetAll();
  PadRouteT whole = FirstRaceRoute();
  whole.Line("test report").Line("test seed 7");
  SeasonCalendarGo(whole, 8, false).Wait(600).Line("test report").Press("b").Press("b", 40).Line("test exit");
  const std::string unbroken = TestRunVeltra(o, whole.Text(), &rc);
  ASSERT_EQ(rc, 0);
  o.cardA = TestTempFolder("seasonrun") + "/card_split.img";
  std::filesystem::remove(o.cardA);
  AbsentResetAll();
  PadRouteT first = FirstRaceRoute();
  first.Line("test report");
  LeaveAndSave(first).Line("test exit");
  const std::string saved = TestRunVeltra(o, first.Text(), &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_NE(saved.find("vui: trace saves 1 status 1"), std::string::npos) << saved;
  // Up to the save both runs are one run.
  ASSERT_EQ(Standings(saved, false), Standings(unbroken, false));
  AbsentResetAll();
  PadRouteT rest = LoadAndContinueRoute();
  rest.Line("test laps 1").Line("test seed 7");
  SeasonCalendarGo(rest, 8, false).Wait(600).Line("test report").Press("b").Press("b", 40).Line("test exit");
  const std::string split = TestRunVeltra(o, rest.Text(), &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_NE(split.find("popup 12 \"!\": Load successful."), std::string::npos) << split;
  const std::string want = Standings(unbroken), got = Standings(split);
  ASSERT_NE(want.find("100% complete; end of year 2"), std::string::npos) << want;
  EXPECT_GT(std::count(want.begin(), want.end(), '\n'), 40);
  EXPECT_EQ(got, want);
}
}  // namespace
