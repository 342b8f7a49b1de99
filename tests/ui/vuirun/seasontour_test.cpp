// The season and career-status tour (tours/modes_season), by pad from the
// start screen: the season hub's screens (a custom schedule of two races
// built, saved and then seen on the calendar; a play-off rank given a
// driver) and, through the career hub, the career status hub's screens. Two
// runs log the same and present the same pictures; the screens' traces and
// the career and season modes' absent calls match the checked-in journal
// (rewritten with VELTRA_REGEN_TOUR_JOURNAL=1; review the difference).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "build_paths.h"
#include "platform/hostalloc.h"
#include "support/engine_state.h"
#include "support/picture_hashes.h"
#include "support/veltra_run.h"
#include "ui/host/vui.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxValue.h"

namespace {

constexpr s64 kFrames = 1420;
// The custom schedule is saved and the play-off rank given; the play-off
// standings and Career, which book appointments of their own, are not yet
// opened.
constexpr s64 kSeasonDone = 924;
constexpr char kModesSubsystem[] = "Career, season and game modes";

std::string ReadFile(const std::string& path) {
  std::ifstream s(path);
  return std::string((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
}

std::string RootText(const char* name) {
  char text[256] = "";
  IvoxValue* v = gIvoxActionInterpreter.getVariable(_IvoxGetAnimationAtLevel(0), name);
  if (v) v->toString(text, sizeof text);
  return text;
}

// Per run, in host memory: a hash of every presented picture, the rows each
// screen showed last (by its header), the modes' absent calls and the
// schedule and play-off rows the season's screens wrote, read before Career.
struct RecordT {
  TestPictureHashesT pictures;
  std::map<std::string, std::string> rows;
  std::string journal;
  s32 appointments = -1, firstRace = -1, rankOne = -2;
};
RecordT* g_record = nullptr;

void RecordFrame(s64 frame) {
  std::string header, rows;
  if (VuiIsStarted() && VuiLevelMovie(0) == "screens/temp/loader") {
    header = RootText("_level0.header");
    for (int i = 0; i < 9; ++i) {
      const std::string row = RootText(("_level0.row" + std::to_string(i)).c_str());
      if (row != " " && !row.empty()) rows += row + "|";
    }
  }
  s32 appointments = -1, firstRace = -1, rankOne = -2;
  std::string journal;
  if (frame == kSeasonDone) {
    u32 n = 0;
    QDbCompilePerformOp(nullptr, "select count(*) into \x85 from 'DHCS'", &n);
    appointments = s32(n);
    QDbCompilePerformOp(nullptr, "select 'DIAR' into \x82 from 'DHCS' where 'KEEW' = 0", &firstRace);
    QDbCompilePerformOp(nullptr, "select 'DIRD' into \x82 from 'RDHC' where 'KNRC' = 1", &rankOne);
  }
  if (frame == kFrames - 1) {
    static AbsentJournalEntryT entries[4096];
    const u32 count = AbsentGetJournal(entries, 4096);
    for (u32 i = 0; i < count; ++i)
      if (std::string(entries[i].pSubsystem) == kModesSubsystem)
        journal += std::string("absent: ") + entries[i].pCall + " " + entries[i].aArg + "\n";
  }
  plat::HostAllocScope host;
  if (!header.empty()) g_record->rows[header] = rows;
  if (frame == kSeasonDone) {
    g_record->appointments = appointments;
    g_record->firstRace = firstRace;
    g_record->rankOne = rankOne;
  }
  if (frame == kFrames - 1) g_record->journal = journal;
  g_record->pictures.Take();
}

struct RunT {
  std::string log;
  int rc = -1;
  RecordT record;
};

RunT RunTour() {
  AbsentResetAll();
  RunT run;
  g_record = &run.record;
  const std::string card = TestTempFolder("seasontour") + "/card_a.img";
  std::remove(card.c_str());
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = kFrames;
  o.cardA = card;
  o.frameHook = RecordFrame;
  const std::string script = ReadFile(std::string(VELTRA_SOURCE_DIR) + "/tours/modes_season");
  EXPECT_FALSE(script.empty());
  run.log = TestRunVeltra(o, script, &run.rc);
  g_record = nullptr;
  return run;
}

// The screens' traces and the modes' absent calls, one a line.
std::string Journal(const RunT& r) {
  std::istringstream in(r.log);
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind("vui: trace ", 0) == 0) out += line + "\n";
  return out + r.record.journal;
}

TEST(SeasonTour, EverySeasonAndCareerStatusScreenByPadRepeatsOverTwoRuns) {
  const RunT a = RunTour();
  ASSERT_EQ(a.rc, 0) << a.log;
  EXPECT_EQ(a.log.find("vui: expect at line"), std::string::npos) << a.log;
  const std::string path = std::string(VELTRA_SOURCE_DIR) + "/tests/data/tours/modes_season.journal";
  const std::string journal = Journal(a);
  if (std::getenv("VELTRA_REGEN_TOUR_JOURNAL")) std::ofstream(path) << journal;
  EXPECT_EQ(journal, ReadFile(path));
  // What the screens wrote: two races on Sundays of weeks 0 and 1, and the
  // play-off's first rank given the list's second driver.
  EXPECT_EQ(a.record.appointments, 2);
  EXPECT_GE(a.record.firstRace, 0);
  EXPECT_GE(a.record.rankOne, 0);
  // What they showed.
  // The hub's first nine rows; Continue Play-off is below them.
  EXPECT_EQ(a.record.rows.at("Season"),
            "Standings|Calendar|Custom Schedule|Play-off Setup|Play-off Standings|Simulation|New Season|"
            "Continue Season|New Play-off|");
  // One career hub: the list scrolled to its last row, Career Status.
  EXPECT_EQ(a.record.rows.at("Career"),
            "Contracts|Sponsors|Phone|Merchandise|Pit Crew|Tune-Up|Revenue|All-Star|Career Status|");
  EXPECT_EQ(a.record.rows.at("Career Status"),
            "Game Status|Trophy Room|Race Shop|Silly Season|Career Statistics|Rivals|");
  const std::string calendar = a.record.rows.at("Season Calendar");
  EXPECT_EQ(calendar.rfind("Week 1  ", 0), 0u) << calendar;
  EXPECT_NE(calendar.find("|Week 2  "), std::string::npos) << calendar;
  EXPECT_EQ(a.record.rows.at("Silly Season"), "No retirements this year|");
  // Career started the career, so its statistics are on.
  EXPECT_EQ(a.record.rows.at("Career Statistics"), "Prestige  0|Fans  0|Hero or villain  0|");
  EXPECT_EQ(a.record.rows.at("Rivals"), "No changes in respect|Style points  0|");
  EXPECT_GT(a.record.pictures.hashes.size(), 300u);

  const RunT b = RunTour();
  EXPECT_EQ(a.log, b.log);
  EXPECT_TRUE(a.record.pictures.hashes == b.record.pictures.hashes) << "the presented pictures differ";
}

}  // namespace
