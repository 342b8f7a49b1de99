// The season's screens by pad without a race: the calendar's X simulates
// through the focused race, done races take neither A nor X, B off the hub
// leaves the season and Continue Season brings it back where it was; a
// raced race waits on its weekend hub.
#include <gtest/gtest.h>

#include <string>

#include "Source/Common/absent/absent.h"
#include "support/engine_state.h"
#include "support/mode_routes.h"
#include "support/veltra_run.h"

namespace {
std::string Play(const PadRouteT& r, int* rc) {
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 20000;
  AbsentResetAll();
  return TestRunVeltra(o, r.Text(), rc);
}

size_t Count(const std::string& log, const std::string& line) {
  size_t n = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
  return n;
}

TEST(SeasonFlow, TheCalendarSimulatesThroughARaceAndDoneRacesTakeNoPress) {
  PadRouteT r = SeasonBootRoute();
  SeasonNewRoute(r, 0, 0);
  // X on the third race: the first three are simulated, none raced.
  SeasonCalendarGo(r, 2, false).Wait(300).Line("test report");
  // Back on the first row: a done race takes neither A nor X.
  r.PressN("up", 2, 6).Press("a").Press("x").Wait(60).Line("test report");
  // The fourth, the next to run, is simulated by X as well.
  r.PressN("down", 3, 6).Press("x").Wait(200).Line("test report");
  // Off the calendar and the hub: the season is left; Continue Season.
  r.Press("b").Press("b", 40);
  SeasonHubRow(r, SEASON_HUB_CONTINUE_SEASON).Line("test report").Press("b").Press("b", 40).Line("test exit");
  int rc = -1;
  const std::string log = Play(r, &rc);
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(
      log,
      {"vui: trace season starts", "vui: trace simulate week 3 day 6", "vui: trace simulation ends",
       "report: year 2004 week 3 day 6; 33% complete; end of year 0; next race", "vui: trace calendar race 1 is done",
       "vui: trace calendar race 1 is done", "report: year 2004 week 3 day 6; 33% complete",
       "vui: trace simulate week 4 day 6", "report: year 2004 week 4 day 6; 44% complete",
       "vui: trace leave the season", "vui: trace continue the season",
       "report: year 2004 week 4 day 6; 44% complete"},
      &missing))
      << missing << "\n"
      << log;
  // No race was loaded, and the done row started nothing.
  EXPECT_EQ(log.find("Interface LoadingIngame"), std::string::npos);
  EXPECT_EQ(Count(log, "vui: trace simulate week"), 2u);
  EXPECT_EQ(log.find("vui: trace race week"), std::string::npos);
}

// A race chosen on the calendar loads and waits on its weekend hub: with no
// Start Race pressed, no session begins, however long the hub shows.
TEST(SeasonFlow, ARaceWaitsOnItsWeekendHubForStartRace) {
  PadRouteT r = SeasonBootRoute("test laps 1\ntest drive ai\n");
  SeasonNewRoute(r, 0, 0);
  SeasonCalendarGo(r, 0, true);
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = r.Frame() + 3 * kWeekendHubUp;
  AbsentResetAll();
  int rc = -1;
  const std::string log = TestRunVeltra(o, r.Text(), &rc);
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"start group 2 \"Race_Group\" at stage 17 \"RaceWeekend\"",
                              "game: sessions practice, qualifying, heat race, happy hour, race",
                              "\"Interface RaceWeekend\"", "vui: trace menu weekend"},
                             &missing))
      << missing << "\n"
      << log;
  EXPECT_EQ(log.find("stage 17 \"RaceWeekend\" ->"), std::string::npos) << log;
  EXPECT_EQ(log.find("\"Interface RaceWeekend\" ->"), std::string::npos) << log;
}

TEST(SeasonFlow, ContinueWithNothingStoredStaysOnTheHub) {
  struct Case {
    int row;
    const char* trace;
  } cases[] = {{SEASON_HUB_CONTINUE_SEASON, "vui: trace no season to continue"},
               {SEASON_HUB_CONTINUE_PLAYOFF, "vui: trace no play-off to continue"}};
  for (const Case& c : cases) {
    PadRouteT r = SeasonBootRoute();
    SeasonHubRow(r, c.row).Wait(20).Press("b").Line("test exit");
    int rc = -1;
    const std::string log = Play(r, &rc);
    ASSERT_EQ(rc, 0) << log;
    EXPECT_NE(log.find(c.trace), std::string::npos) << c.row << "\n" << log;
    EXPECT_EQ(log.find("start group 4 \"Season Group\""), std::string::npos) << c.row;
    EXPECT_EQ(log.find("start group 13 \"Dravin Group\""), std::string::npos) << c.row;
  }
}
}  // namespace
