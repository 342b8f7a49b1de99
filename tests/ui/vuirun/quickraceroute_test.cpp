// The quick-race routes: from boot by pad to races of each series, one and two
// players, and the races the menus do not offer refused by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Source/Common/absent/absent.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/quickrace_route.h"
#include "support/veltra_run.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream s(path);
  return std::string((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
}

// A run of the route to a few hundred retraces past the hub's "Start Race";
// the log, or the route's error.
std::string RunRoute(const QuickRaceT& q, int* rc) {
  PadRouteT route;
  std::string error;
  if (!QuickRaceRoute(q, &route, &error)) {
    *rc = -1;
    return error;
  }
  const std::string dir = TestTempFolder("quickraceroute");
  const std::string out = dir + "/race" + std::to_string(q.race) + "_" + std::to_string(q.players);
  std::string mk = "mkdir -p '" + out + "'";
  if (std::system(mk.c_str()) != 0) return "no folder";
  std::remove((out + "/log.txt").c_str());
  std::remove((out + "/rc.txt").c_str());
  const s64 frames = route.Frame() + 600;
  TestInChild([&] {
    AbsentResetAll();
    const std::string card = out + "/card_a.img";
    std::remove(card.c_str());
    VeltraOptionsT o;
    o.disc = TestDiscRoot();
    o.virtualClock = true;
    o.frames = frames;
    o.cardA = card;
    int code = -1;
    const std::string log = TestRunVeltra(o, route.Text(), &code);
    std::ofstream(out + "/rc.txt") << code;
    std::ofstream(out + "/log.txt") << log;
    return true;
  });
  *rc = std::atoi(ReadFile(out + "/rc.txt").c_str());
  return ReadFile(out + "/log.txt");
}

struct ArrivalT {
  int race, series, players, length;
};

// The run's log, checked for the menus' choices, the race's set-up and its green.
std::string ExpectArrival(const ArrivalT& c) {
  SCOPED_TRACE("race " + std::to_string(c.race) + ", " + std::to_string(c.players) + " players");
  QuickRaceT q;
  q.race = c.race;
  q.players = c.players;
  q.length = c.length;
  int rc = -1;
  const std::string log = RunRoute(q, &rc);
  EXPECT_EQ(rc, 0) << log;
  std::string missing;
  const std::string chosen = "vui: trace race " + std::to_string(c.race);
  const std::string with = "vui: trace quick race with " + std::to_string(c.players) + " players";
  const std::string p = std::to_string(c.players);
  const std::string setup = "game: set-up mode 0 (quick race) race " + std::to_string(c.race) + " series " +
                            std::to_string(c.series) + " players " + p + "/" + p;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"vui: trace choose main Quick Race", chosen.c_str(), with.c_str(), setup.c_str(),
                              "vui: trace menu weekend", "\"RaceWeekend\" -> 19 \"TransitionToRace\"",
                              "27 \"RacePreGreen\" -> 28 \"Race\""},
                             &missing))
      << missing << "\n"
      << log;
  return log;
}

// Two players, each on a driver of their own, reach the short oval's green.
TEST(QuickRaceRoute, TwoPlayersReachTheShortOvalsGreen) {
  const std::string log = ExpectArrival({3, 0, 2, 0});
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log, {"vui: trace player 1 drives", "vui: trace player 2 drives", "all players assigned 1"},
                             &missing))
      << missing;
}

// A race of another track in each of the other series, one at 8 percent.
TEST(QuickRaceRoute, ReachesTheGreenOfRacesOfEachSeries) {
  VELTRA_LONG_TEST();
  for (const ArrivalT& c : {ArrivalT{3, 0, 1, 0}, ArrivalT{54, 1, 1, 0}, ArrivalT{64, 2, 1, 1}, ArrivalT{91, 3, 1, 0}})
    ExpectArrival(c);
}

TEST(QuickRaceRoute, RefusesRacesTheMenusDoNotOffer) {
  // Locked events, a race no series offers, the production series (a model
  // is chosen first) and a race id the database does not have.
  for (int race : {2, 7, 12, 45, 49, 84, 100, 9999}) {
    SCOPED_TRACE(race);
    QuickRaceT q;
    q.race = race;
    PadRouteT r;
    std::string error;
    EXPECT_FALSE(QuickRaceRoute(q, &r, &error));
    EXPECT_NE(error.find("race " + std::to_string(race) + " "), std::string::npos) << error;
    EXPECT_TRUE(r.Text().empty());
  }
}

TEST(QuickRaceRoute, RefusesChoicesNoMenuHas) {
  struct Case {
    int players, length, difficulty;
    const char* says;
  };
  const Case cases[] = {{0, 0, 0, "players"}, {5, 0, 0, "players"}, {1, -1, 0, "length"},
                        {1, 6, 0, "length"},  {1, 0, -1, "difficulty"}, {1, 0, 5, "difficulty"}};
  for (const Case& c : cases) {
    QuickRaceT q;
    q.players = c.players;
    q.length = c.length;
    q.difficulty = c.difficulty;
    PadRouteT r;
    std::string error;
    EXPECT_FALSE(QuickRaceRoute(q, &r, &error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // The last of each is taken.
  QuickRaceT q;
  q.players = 4;
  q.length = 5;
  q.difficulty = 4;
  PadRouteT r;
  std::string error;
  EXPECT_TRUE(QuickRaceRoute(q, &r, &error)) << error;
}

TEST(QuickRaceRoute, FindsTheShortOvalsNightRaceWhereTheTourGoes) {
  // tours/quickrace: the first track row, the third of its events, and the
  // hub's fourth row (Practice, Qualify, Happy Hour, Start Race).
  QuickRaceT q;
  QuickRacePlaceT at;
  std::string error;
  ASSERT_TRUE(QuickRaceFind(q, &at, &error)) << error;
  EXPECT_EQ(at.series, 0);
  EXPECT_EQ(at.trackRow, 0);
  EXPECT_EQ(at.eventRow, 2);
  EXPECT_EQ(at.startRaceRow, 3);
}

}  // namespace
