// The quick-race set-up tour (tours/setup): the favourite driver from the
// options, the main menu's Quick Race, the series, difficulty, length, track
// and its remembered event, two players, their drivers (player 1 reads the driver's info and steps the
// paint, player 2 takes the custom car), a wedge change and the start, until the race loads as a quick race (mode 0 and its
// sessions from the start). The rows the screens leave in
// the database are read at the run's last frame; two runs log the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "build_paths.h"
#include "platform/hostalloc.h"
#include "support/engine_state.h"
#include "support/veltra_run.h"

namespace {

constexpr s64 kFrames = 1490;

struct RowsT {
  s32 length = -1, difficulty = -1, race = -1, players = -1, wedge = -99, held0 = -1, held1 = -1;
};
RowsT* g_rows = nullptr;

void ReadRows(s64 frame) {
  if (frame != kFrames - 1) return;
  RowsT r;
  QDbCompilePerformOp(nullptr, "select 'NLRS' into \x82 from 'PPGS'", &r.length);
  QDbCompilePerformOp(nullptr, "select 'FFID' into \x82 from 'LPGC'", &r.difficulty);
  QDbCompilePerformOp(nullptr, "select 'DIAR' into \x82 from 'ERPP'", &r.race);
  QDbCompilePerformOp(nullptr, "select 'LPMN' into \x82 from 'FNIG'", &r.players);
  QDbCompilePerformOp(nullptr, "select 'GDEW' into \x82 from 'TSCC' where 'DILP' = 0 and 'SRES' = 0 and 'DHPT' = 0",
                      &r.wedge);
  QDbCompilePerformOp(nullptr, "select 'DIRC' into \x82 from 'PMRC' where 'DILP' = 0", &r.held0);
  QDbCompilePerformOp(nullptr, "select 'DIRC' into \x82 from 'PMRC' where 'DILP' = 1", &r.held1);
  plat::HostAllocScope host;
  *g_rows = r;
}

struct RunT {
  std::string log;
  int rc = -1;
  RowsT rows;
};

RunT RunTour() {
  AbsentResetAll();
  RunT run;
  g_rows = &run.rows;
  const std::string card = TestTempFolder("setuptour") + "/card_a.img";
  std::remove(card.c_str());
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = kFrames;
  o.cardA = card;
  o.frameHook = ReadRows;
  std::ifstream s(std::string(VELTRA_SOURCE_DIR) + "/tours/setup");
  const std::string script((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(script.empty());
  run.log = TestRunVeltra(o, script, &run.rc);
  g_rows = nullptr;
  return run;
}

// Each run in a process of its own, as the command line runs it: a race
// leaves state in the process (its mode, what it loaded) that a second run
// in the same process would start from.
RunT RunTourInChild(const char* tag) {
  const std::string file = TestTempFolder("setuptour") + "/" + tag + ".txt";
  std::remove(file.c_str());
  TestInChild([&] {
    const RunT r = RunTour();
    std::ofstream o(file);
    o << r.rc << " " << r.rows.length << " " << r.rows.difficulty << " " << r.rows.race << " " << r.rows.players << " "
      << r.rows.wedge << " " << r.rows.held0 << " " << r.rows.held1 << "\n"
      << r.log;
    return true;
  });
  RunT r;
  std::ifstream i(file);
  i >> r.rc >> r.rows.length >> r.rows.difficulty >> r.rows.race >> r.rows.players >> r.rows.wedge >> r.rows.held0 >>
      r.rows.held1;
  i.get();
  r.log.assign(std::istreambuf_iterator<char>(i), std::istreambuf_iterator<char>());
  return r;
}

TEST(SetupTour, AQuickRaceSetUpFromTheMenusLoadsAndRepeats) {
  const RunT a = RunTourInChild("first");
  ASSERT_EQ(a.rc, 0) << a.log;
  EXPECT_EQ(a.log.find("vui: expect at line"), std::string::npos) << a.log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(a.log,
                             {"vui: trace screen main", "vui: trace screen favorite", "vui: trace favorite ",
                              "vui: trace choose main Quick Race", "vui: trace screen series",
                              "vui: trace series 0", "vui: trace screen difficulty", "vui: trace length 25",
                              "vui: trace screen track", "vui: trace events of track 0: 16, at 6", "vui: trace screen events",
                              "vui: trace track ", "vui: trace race ",
                              "vui: trace screen players", "vui: trace screen drivers", "vui: trace screen driverinfo",
                              "vui: trace paint 2 ", "vui: trace paint 2 is locked", "vui: trace paint 1 ",
                              "vui: trace player 1 drives", "vui: trace category custom cars from row",
                              "vui: trace player 2 drives Custom Car #6 #88", "vui: trace all players assigned 1",
                              "vui: trace screen setup", "vui: trace wedge ", "vui: trace quick race with 2 players",
                              "-> 8 \"Interface LoadingIngame\"",
                              "game: set-up mode 0 (quick race) race 18 series 0 players 2/2 field 20 racers 19 ai 17 laps 50 "
                              "length 25% sessions 0x33",
                              "game: sessions practice, qualifying, happy hour, race",
                              "-> 10 \"Interface RaceWeekend\""},
                             &missing))
      << missing << "\n"
      << a.log;
  EXPECT_EQ(a.rows.length, 25);
  EXPECT_EQ(a.rows.difficulty, 2);
  EXPECT_EQ(a.rows.players, 2);
  // The sample's last race is 18, the seventh of its track's events: the
  // track select remembers it and the events screen focuses it.
  EXPECT_EQ(a.rows.race, 18) << "the focused track's remembered event";
  EXPECT_EQ(a.rows.wedge, 12) << "0.7 turns and half a turn more, stored in tenths";
  EXPECT_NE(a.rows.held0, -1);
  EXPECT_EQ(a.rows.held1, 180) << "the sample's custom car";
  EXPECT_NE(a.rows.held0, a.rows.held1);
  const RunT b = RunTourInChild("second");
  EXPECT_EQ(a.log, b.log);
}

}  // namespace
