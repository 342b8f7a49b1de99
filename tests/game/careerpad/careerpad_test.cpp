// The career's pages played by pad alone: a team started in the race shop,
// its sponsor signed, crew and car stars bought, a backup driver hired and
// let go; a whole year simulated from the calendar's last event, the year
// ended with its retirements and a contract of the new year's offers signed.
// Each press is checked by what the career's tables hold afterwards (the
// career report of the test device).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "Source/Common/absent/absent.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/mode_routes.h"
#include "support/veltra_run.h"

namespace {

// The career hub's rows.
enum HubRowE {
  HUB_CALENDAR = 0,
  HUB_CONTRACTS = 1,
  HUB_SPONSORS = 2,
  HUB_PHONE = 3,
  HUB_PIT_CREW = 5,
  HUB_TUNE_UP = 6,
  HUB_STATUS = 9,
  HUB_BACKUP = 10,
};
constexpr int kRaceShopRow = 2;  // of the career status hub

std::string Play(const std::string& script, int* rc, int frames) {
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = frames;
  AbsentResetAll();
  return TestRunVeltra(o, script, rc);
}

// From the hub's first row to a row of it, chosen; the hub keeps its focus,
// so the way there starts at the top.
PadRouteT& HubRow(PadRouteT& r, int row) {
  r.PressN("up", 11, 4).PressN("down", row, 6).Wait(10).Press("a");
  return r;
}

// The report's line of a series ("career: series S status ...").
std::string SeriesLine(const std::string& log, int series) {
  const std::string head = "career: series " + std::to_string(series) + " status ";
  std::string last;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(head, 0) == 0) last = line;
  return last;
}

// The number after `word` in the first trace line that starts with `head`.
int TracedNumber(const std::string& log, const std::string& head, const char* word) {
  const size_t at = log.find("vui: trace " + head);
  if (at == std::string::npos) return -1;
  const size_t w = log.find(word, at);
  int v = -1;
  if (w == std::string::npos || std::sscanf(log.c_str() + w + std::strlen(word), "%d", &v) != 1) return -1;
  return v;
}

TEST(CareerPad, ARaceShopTeamSignsItsSponsorBuysStarsAndHiresABackupDriver) {
  PadRouteT r = CareerRoute();
  // Career status, the race shop: a team in the truck series (2), paid from
  // the bank; A again on the same series starts nothing more.
  HubRow(r, HUB_STATUS).PressN("down", kRaceShopRow, 6).Press("a");
  r.PressN("up", 5, 4).PressN("down", 2, 6).Press("a", 30).Press("a", 30).Press("b").Press("b");
  // The sponsors of series 2 (the hub shows the lowest series, 3): the first offer.
  HubRow(r, HUB_SPONSORS).Press("left").Press("a", 30).Press("b");
  // A crew chief star for series 0, an engine star for series 2.
  HubRow(r, HUB_PIT_CREW).Press("a").Press("b");
  HubRow(r, HUB_TUNE_UP).Press("a").Press("b");
  // The first backup driver hired for series 2, then the second (refused:
  // the series has one), then the first let go and hired again.
  HubRow(r, HUB_BACKUP).Press("a").Press("down").Press("a").Press("up").Press("a").Press("a");
  r.Wait(10).Line("test career report").Wait(20).Line("test exit");
  int rc = -1;
  const std::string log = Play(r.Text(), &rc, r.Frame() + 200);
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"vui: trace screen raceshop", "vui: trace team started in series 2 in 2004",
                              "vui: trace series 2 already entered", "vui: trace screen sponsors", "vui: trace series 2",
                              "vui: trace sponsor ", "vui: trace crew star 0 bought",
                              "vui: trace car star 0 of series 2 bought", "vui: trace backup driver ",
                              "vui: trace series 2 has a backup driver", "vui: trace backup driver ",
                              "vui: trace backup driver ", "career: series 2 status 2"},
                             &missing))
      << missing << "\n"
      << log;
  const int sponsor = TracedNumber(log, "sponsor ", "sponsor ");
  const int hired = TracedNumber(log, "backup driver ", "backup driver ");
  ASSERT_GT(sponsor, 0) << log;
  ASSERT_GE(hired, 0) << log;
  EXPECT_NE(log.find("vui: trace backup driver " + std::to_string(hired) + " fired"), std::string::npos) << log;
  // The team, its sponsor, the hired driver and the engine star are the career's.
  const std::string s2 = SeriesLine(log, 2);
  EXPECT_EQ(s2.rfind("career: series 2 status 2 contract -1 ", 0), 0u) << s2;
  EXPECT_NE(s2.find(" sponsor " + std::to_string(sponsor) + " backup " + std::to_string(hired) + " garage 55 50 50"),
            std::string::npos)
      << s2;
  EXPECT_NE(log.find("career: crew 1 0 0 0 0 0"), std::string::npos) << log;
}

// A whole year: the calendar paged to its last week (pressing past it
// stays there), the year's last event simulated with every day before it,
// the year ended (its retirements, then the new year) and, in the new year,
// a contract of the lowest series' new offers signed, whose first week
// the calendar's X finds (and whose year is not done).
TEST(CareerPad, AYearSimulatedFromTheCalendarEndsAndANewOfferIsSigned) {
  PadRouteT r = CareerRoute();
  HubRow(r, HUB_CALENDAR).Press("left").PressN("right", 60, 4).PressN("down", 3, 6).Press("a").Press("x");
  r.Wait(1500).Press("b");
  // The calendar's last row ends the year; on the year's page, the last row
  // starts the new one.
  r.PressN("down", 3, 6).Press("a").PressN("down", 4, 6).Press("a", 30).Press("b");
  // The contracts page stops at the last series; back on the lowest, the
  // new year's first offer is signed.
  HubRow(r, HUB_CONTRACTS).PressN("right", 2).Press("left").Press("a", 30).Press("b");
  // The calendar paged on two weeks; X goes back to the week of the next
  // appointment, the new contract's first.
  HubRow(r, HUB_CALENDAR).PressN("right", 2).Press("x").Press("b");
  r.Wait(10).Line("test career report").Wait(20).Line("test exit");
  int rc = -1;
  const std::string log = Play(r.Text(), &rc, r.Frame() + 200);
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"vui: trace calendar week 0, ", "vui: trace simulate event day ", "vui: trace simulation ends",
                              "vui: trace end of year 2004, ", "vui: trace new year 2005",
                              // The contract ended with the year: with no place, the year may end again.
                              "vui: trace calendar week 0, 0 events, the year is done",
                              "vui: trace series 4", "vui: trace series 3", "vui: trace contract ",
                              "vui: trace calendar week 2, ", "vui: trace calendar week 0, 2 events\n",
                              "career: year 2005 week 1"},
                             &missing))
      << missing << "\n"
      << log;
  const int contract = TracedNumber(log, "contract ", "contract ");
  ASSERT_GT(contract, 0) << log;
  // Neither the weeks nor the series page past their ends.
  EXPECT_EQ(log.find("vui: trace calendar week -1"), std::string::npos);
  EXPECT_EQ(log.find("vui: trace series 5"), std::string::npos);
  EXPECT_NE(log.find("vui: trace contract " + std::to_string(contract) + " signed in series 3"), std::string::npos);
  EXPECT_EQ(SeriesLine(log, 3).rfind("career: series 3 status 1 contract " + std::to_string(contract) + " ", 0), 0u)
      << SeriesLine(log, 3);
}

// Y cancels a simulation the event page started: it stops after the
// appointment under way, short of the year's end; the phone's first
// message plays its clip by X and Y stops it.
TEST(CareerPad, ACancelledSimulationStopsShortOfTheYearsEndAndAClipPlaysAndStops) {
  PadRouteT r = CareerRoute();
  HubRow(r, HUB_CALENDAR).PressN("right", 60, 4).PressN("down", 3, 6).Press("a").Press("x", 3).Press("y", 200);
  r.Press("b").Press("b");
  HubRow(r, HUB_PHONE).Press("a").Press("x", 30).Press("y").Press("b").Press("b");
  r.Wait(10).Line("test career report").Wait(20).Line("test exit");
  int rc = -1;
  const std::string log = Play(r.Text(), &rc, r.Frame() + 200);
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"vui: trace simulate event day ", "vui: trace simulation cancel", "vui: trace simulation stops",
                              "vui: trace screen calendar", "vui: trace screen phonemsg", "vui: trace clip of ",
                              "vui: trace clip stopped: 0", "career: year 2004 ", "; end of year 0;"},
                             &missing))
      << missing << "\n"
      << log;
  const size_t cancel = log.find("vui: trace simulation cancel");
  EXPECT_EQ(log.find("vui: trace simulation ends", cancel), std::string::npos) << log;
  EXPECT_EQ(log.find("vui: trace end of year"), std::string::npos) << log;
}

}  // namespace
