// The quick-race set-up tour (tours/setup): the main menu's Quick Race, the
// series, difficulty, length, track, two players, their drivers, a wedge
// change and the start, until the race loads. The rows the screens leave in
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

constexpr s64 kFrames = 1100;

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
  QDbCompilePerformOp(nullptr, "select 'GDEW' into \x82 from 'TSCC' where 'DILP' = 0 and 'SRES' = 0 and 'DHPT' = 2",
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

TEST(SetupTour, AQuickRaceSetUpFromTheMenusLoadsAndRepeats) {
  const RunT a = RunTour();
  ASSERT_EQ(a.rc, 0) << a.log;
  EXPECT_EQ(a.log.find("vui: expect at line"), std::string::npos) << a.log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(a.log,
                             {"vui: trace screen main", "vui: trace choose main Quick Race", "vui: trace screen series",
                              "vui: trace series 0", "vui: trace screen difficulty", "vui: trace length 25",
                              "vui: trace screen track", "vui: trace track ", "vui: trace race ",
                              "vui: trace screen players", "vui: trace screen drivers", "vui: trace player 1 drives",
                              "vui: trace player 2 drives", "vui: trace all players assigned 1",
                              "vui: trace screen setup", "vui: trace wedge ", "vui: trace quick race with 2 players",
                              "-> 8 \"Interface LoadingIngame\""},
                             &missing))
      << missing << "\n"
      << a.log;
  EXPECT_EQ(a.rows.length, 25);
  EXPECT_EQ(a.rows.difficulty, 2);
  EXPECT_EQ(a.rows.players, 2);
  EXPECT_NE(a.rows.held0, -1);
  EXPECT_NE(a.rows.held1, -1);
  EXPECT_NE(a.rows.held0, a.rows.held1);
  const RunT b = RunTour();
  EXPECT_EQ(a.log, b.log);
}

}  // namespace
