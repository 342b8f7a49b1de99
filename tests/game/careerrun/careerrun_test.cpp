// A career played from a script: the career screen's words, then whole years
// simulated by the autopilot with backup drivers. The long runs repeat byte
// for byte, and saves load back table for table; every year keeps the
// career's limits.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/modes/seasonmgr.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/mode_routes.h"
#include "support/veltra_run.h"

namespace {
std::string Play(const std::string& script, int* rc, const std::string& card = "", int frames = 200000, u32 seed = 0) {
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = frames;
  o.seed = seed;
  if (!card.empty()) o.cardA = card;
  AbsentResetAll();
  return TestRunVeltra(o, script, rc);
}

// A new career by pad (the main menu's Career), then the career's test
// words from retrace 600, one a retrace, and the end of the run.
std::string CareerScript(std::initializer_list<const char*> words, const std::string& before = "") {
  PadRouteT r = CareerRoute(before);
  r.At(600);
  for (const char* w : words) r.Line(w).Wait(1);
  r.Line("test exit");
  return r.Text();
}

// The report lines from the nth report on (0 the first).
std::string Reports(const std::string& log, int from = 0) {
  std::string out;
  std::istringstream in(log);
  int seen = -1;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("report: year ", 0) == 0) ++seen;
    if (seen >= from && (line.rfind("report: ", 0) == 0 || line.rfind("career: ", 0) == 0)) out += line + "\n";
  }
  return out;
}

// The money ledger: from each opening balance, every logged deposit and
// withdrawal. Each career report's balance must be the ledger's; the count of
// reports that agree, or -1 with the first that does not in *bad.
int LedgerAgrees(const std::string& log, std::string* bad) {
  std::istringstream in(log);
  long long ledger = 0;
  int agreed = 0;
  for (std::string line; std::getline(in, line);) {
    long long v = 0;
    if (std::sscanf(line.c_str(), "money: opening balance %lld", &v) == 1 ||
        std::sscanf(line.c_str(), "money: balance set to %lld", &v) == 1)
      ledger = v;
    else if (std::sscanf(line.c_str(), "money: deposit %lld", &v) == 1)
      ledger += v;
    else if (std::sscanf(line.c_str(), "money: withdraw %lld", &v) == 1)
      ledger -= v;
    else if (std::sscanf(line.c_str(), "career: balance %lld", &v) == 1) {
      if (v != ledger) {
        *bad = line + " against the ledger's " + std::to_string(ledger);
        return -1;
      }
      ++agreed;
    }
  }
  return agreed;
}

TEST(CareerRun, TheCareerScreensWordsActOnTheCareer) {
  int rc = -1;
  const std::string log = Play(CareerScript({"test career contract 3 1", "test career hire 3 243",
                                              "test career crew 4", "test career garage 3 0", "test career team 4",
                                              "test career sim 1", "test career report"}),
                                &rc);
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"vui: trace choose main Career", "career: series 3 has no contract offer 1",
                              "career: backup driver 243 hired for series 3", "career: crew star 4 bought",
                              "career: garage star 0 of series 3 bought (0)", "career: team founded in series 4",
                              "career: simulate through race",
                              "career: year 2004 week 1", "career: series 4 status 2", "frontend: leave the career"},
                             &missing))
      << missing;
  // The crew and car stars, the team and the simulated race all pass through the ledger.
  std::string bad;
  EXPECT_EQ(LedgerAgrees(log, &bad), 1) << bad;
  EXPECT_NE(log.find("money: withdraw "), std::string::npos);
}

// A run in a child process of its own, as a fresh program starts: its log
// and whether it ended well.
std::string PlayInChild(const std::string& script, const std::string& card, int tag, bool* ok) {
  const std::string file = TestTempFolder("careerrun") + "/log" + std::to_string(tag) + ".txt";
  std::filesystem::remove(file);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    int rc = -1;
    const std::string log = Play(script, &rc, card, 2000000);
    std::ofstream(file, std::ios::binary) << log;
    _exit(rc == 0 ? 0 : 1);
  }
  int status = -1;
  *ok = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::ifstream f(file, std::ios::binary);
  std::stringstream text;
  text << f.rdbuf();
  return text.str();
}

std::string Tables(const std::string& reports) {
  std::string out;
  std::istringstream in(reports);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("report: table ", 0) == 0) out += line + "\n";
  return out;
}

// The report and career lines from the first line holding `from` on.
std::string LinesFrom(const std::string& log, const std::string& from) {
  const size_t at = log.find(from);
  if (at == std::string::npos) return {};
  std::string out;
  std::istringstream in(log.substr(at));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("report: ", 0) == 0 || line.rfind("career: ", 0) == 0) out += line + "\n";
  return out;
}

// From boot, the file of the card's slot loaded on the main menu (its
// question answered) and the state reported; the caller goes on from there,
// 400 retraces on, when the load is over.
PadRouteT LoadRoute(int slot) {
  PadRouteT r = SeasonBootRoute();
  r.Line("test card load " + std::to_string(slot)).Line("popup 0").Wait(400).Line("test report");
  return r;
}

TEST(CareerRun, ThreeYearsRepeatAndASaveAfterTheSecondLoadsBack) {
  VELTRA_LONG_TEST();
  const std::string dir = TestTempFolder("careerrun");
  const std::string unbroken = CareerScript({"test seed 7", "test career auto 2", "test card save", "test report",
                                             "test career report", "test seed 9", "test career auto 1",
                                             "test report"});
  bool ok = false;
  std::filesystem::remove(dir + "/card_a.img");
  const std::string first = PlayInChild(unbroken, dir + "/card_a.img", 1, &ok);
  ASSERT_TRUE(ok) << first;
  ASSERT_NE(first.find("test: card save of slot 0 done (0)"), std::string::npos) << first;
  EXPECT_NE(first.find("career: year 1 of 1 done"), std::string::npos);
  // The same run again, on a card of its own: the same reports.
  std::filesystem::remove(dir + "/card_b.img");
  const std::string second = PlayInChild(unbroken, dir + "/card_b.img", 2, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Reports(first), Reports(second));
  // Each year's balance is the opening balance with every logged deposit and
  // withdrawal: three years and the report after the save.
  std::string bad;
  EXPECT_EQ(LedgerAgrees(first, &bad), 4) << bad;
  // A new process loads the save: the saved tables as they were; then the
  // career goes on from the main menu and, with the same seed, plays the
  // third year as the unbroken run played it.
  PadRouteT load = LoadRoute(0);
  load.PressN("up", 8, 6).PressN("down", 2, 10).Press("a", 20).Wait(100);
  for (const char* w : {"test career report", "test seed 9", "test career auto 1", "test report", "test exit"})
    load.Line(w).Wait(1);
  const std::string loaded = PlayInChild(load.Text(), dir + "/card_a.img", 3, &ok);
  ASSERT_TRUE(ok) << loaded;
  ASSERT_NE(loaded.find("test: card load of slot 0 done (0)"), std::string::npos) << loaded;
  // The unbroken run's report after the save is its first.
  const std::string saved = Reports(first, 0), atLoad = Reports(loaded, 0);
  EXPECT_EQ(Tables(saved.substr(0, saved.find("report: year ", 1))),
            Tables(atLoad.substr(0, atLoad.find("report: year ", 1))));
  EXPECT_EQ(LinesFrom(first, "test: random stream seeded with 9"),
            LinesFrom(loaded, "test: random stream seeded with 9"));
}

// What every year of an autopilot run must keep, read from its log: at most
// three retirements, the inbox within its 60 messages, every tip sent once,
// every contracted series under a contract, the balance within its limits
// and equal to its ledger, and one champion in each series of the calendar.
// The number of years checked, or -1 with the first fault in *bad.
int YearsKeepTheirLimits(const std::string& log, std::string* bad) {
  std::istringstream in(log);
  std::map<int, std::set<int>> tipIds;  // tip -> message ids that carried it
  int years = 0, inbox = -1;
  auto fail = [&](const std::string& why) {
    *bad = why;
    return -1;
  };
  for (std::string line; std::getline(in, line);) {
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    long long balance = 0;
    if (line.rfind("career: year ", 0) == 0 && line.find(" done") != std::string::npos) {
      ++years;
      if (inbox > 60) return fail("an inbox of " + std::to_string(inbox) + " messages");
      inbox = -1;
    } else if (std::sscanf(line.c_str(), "phone: %d type %d status %d answers %d parameter %d", &a, &b, &c, &d, &e) == 5) {
      inbox = inbox < 0 ? 1 : inbox + 1;
      if (b == 2) tipIds[e].insert(a);
      if (tipIds[e].size() > 1 && b == 2) return fail("tip " + std::to_string(e) + " sent twice: " + line);
    } else if (std::sscanf(line.c_str(), "career: silly season, %d drivers retire", &a) == 1) {
      if (a < 0 || a > 3) return fail(line);
    } else if (std::sscanf(line.c_str(), "career: series %d status %d contract %d", &a, &b, &c) == 3) {
      if (b == 1 && c < 0) return fail("a contracted series without a contract: " + line);
    } else if (std::sscanf(line.c_str(), "career: balance %lld", &balance) == 1) {
      if (balance < EconomyManagerC::kMinBalance || balance > EconomyManagerC::kMaxBalance) return fail(line);
    } else if (std::sscanf(line.c_str(), "career: series %d has %d champion(s)", &a, &b) == 2) {
      if (b != 1) return fail(line);
    }
  }
  if (LedgerAgrees(log, bad) < 0) return -1;
  return years;
}

TEST(CareerRun, TwoAutopilotYearsKeepTheCareersLimits) {
  int rc = -1;
  const std::string log = Play(CareerScript({"test career auto 2"}), &rc, "", 2000000, 3);
  ASSERT_EQ(rc, 0) << log;
  std::string bad;
  EXPECT_EQ(YearsKeepTheirLimits(log, &bad), 2) << bad;
  EXPECT_NE(log.find("career: series 3 has 1 champion(s) in 2004"), std::string::npos);
  EXPECT_NE(log.find("career: new year 2005"), std::string::npos);
}

// With "race" each year's first race is raced, the computer at the player's
// wheel, and left at its closing menu; the others are simulated. The run's
// seed 3 keeps the player's series-3 place into the second year (with some
// seeds his one raced race misses the contract's expectation and no offer
// follows).
TEST(CareerRun, TheAutopilotRacesEachYearsFirstRace) {
  int rc = -1;
  const std::string log = Play(CareerScript({"test career auto 2 race"}, "test laps 1"), &rc, "", 2000000, 3);
  ASSERT_EQ(rc, 0) << log;
  std::string bad;
  EXPECT_EQ(YearsKeepTheirLimits(log, &bad), 2) << bad;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"career: race 85", "players 1/1", "career: the raced appointment is left",
                              "results: race 85", "career: simulate through race 99", "career: year 1 of 2 done",
                              "career: new year 2005", "career: contract 1 signed in series 3", "career: race 85",
                              "career: the raced appointment is left", "results: race 85",
                              "career: simulate through race 99", "career: year 2 of 2 done"},
                             &missing))
      << missing;
}

TEST(CareerRun, TwentyYearsEndIn2023AndSavesAlongTheWayLoadBack) {
  VELTRA_LONG_TEST();
  const std::string dir = TestTempFolder("careerrun");
  // Saves after years 5, 10 and 19, to the card's slots 0, 1 and 2. With
  // seed 3 the player keeps a place to the end: a player left without one
  // has an empty calendar, whose year never reaches its end.
  const std::string career = CareerScript(
      {"test seed 3", "test career auto 5", "test card save", "test report", "test career auto 5", "test card save",
       "test report", "test career auto 9", "test card save", "test report", "test career auto 1",
       "test career year", "test report"});
  bool ok = false;
  std::filesystem::remove(dir + "/card20_a.img");
  const std::string first = PlayInChild(career, dir + "/card20_a.img", 20, &ok);
  ASSERT_TRUE(ok) << first.substr(first.size() > 4000 ? first.size() - 4000 : 0);
  for (int slot = 0; slot < 3; ++slot)
    ASSERT_NE(first.find("test: card save of slot " + std::to_string(slot) + " done (0)"), std::string::npos)
        << "slot " << slot;
  std::string bad;
  EXPECT_EQ(YearsKeepTheirLimits(first, &bad), 20) << bad;
  // The last year ends the career in 2023, and no year follows it.
  EXPECT_NE(first.find("report: year 2023 week 38 day 3; 100% complete; end of year 2"), std::string::npos);
  EXPECT_NE(first.find("career: the career is over"), std::string::npos);
  EXPECT_EQ(first.find("career: new year 2024"), std::string::npos);
  EXPECT_NE(first.find("career: the career is over; no new year"), std::string::npos);
  EXPECT_EQ(Reports(first, 3).rfind("report: year 2023", 0), 0u) << Reports(first, 3).substr(0, 200);
  // The same run again: the same reports.
  std::filesystem::remove(dir + "/card20_b.img");
  const std::string second = PlayInChild(career, dir + "/card20_b.img", 21, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Reports(first), Reports(second));
  // Each save loads in a new process with the tables it saved: the reports
  // after the saves are the unbroken run's first three.
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    PadRouteT load = LoadRoute(slot);
    load.Line("test exit");
    const std::string loaded = PlayInChild(load.Text(), dir + "/card20_a.img", 30 + slot, &ok);
    ASSERT_TRUE(ok) << loaded;
    ASSERT_NE(loaded.find("test: card load of slot " + std::to_string(slot) + " done (0)"), std::string::npos)
        << loaded;
    const std::string saved = Reports(first, slot), atLoad = Reports(loaded, 0);
    EXPECT_EQ(Tables(saved.substr(0, saved.find("report: year ", 1))),
              Tables(atLoad.substr(0, atLoad.find("report: year ", 1))));
  }
}
}  // namespace

namespace {
// The year's first race (85) taken for a testing session, set every frame (a
// new career reloads its tables; the hook counts loop frames, not the
// script's retraces).
void EveryRaceATestingSession(s64) {
  EXPECT_EQ(QDbCompilePerformOp(nullptr, "update 'ECAR' set 'YTSA' = 6 where 'DIAR' = 85"), QDB_ERROR_NONE);
}

// Simulating that appointment goes through the career's testing path (the
// speed-zone group started and stopped around it) and reports nothing, with
// no race started.
TEST(CareerRun, ASimulatedTestingSessionStartsNoRace) {
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 200000;
  o.frameHook = EveryRaceATestingSession;
  AbsentResetAll();
  int rc = -1;
  const std::string log = TestRunVeltra(o, CareerScript({"test career sim 1", "test career report"}), &rc);
  AbsentResetAll();
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"career: simulate through race", "start group 9 \"SpeedZone_Group\"",
                              "sessions 0x20", "stop group 9 \"SpeedZone_Group\"", "career: year 2004"},
                             &missing))
      << missing;
  // A simulated race pauses after it; a testing session goes straight on.
  EXPECT_EQ(log.find("\"Simulation Pause\""), std::string::npos);
  EXPECT_EQ(log.find("no car for player"), std::string::npos);
}
}  // namespace

namespace {
// The sample's testing contract (14, truck-class) brought within the new
// career's prestige, set every frame as above: the first played race's
// evaluation books its testing session on race 118.
void TestingContractWithinReach(s64) {
  EXPECT_EQ(QDbCompilePerformOp(nullptr, "update 'STNC' set 'RPLP' = 0 where 'ITNC' = 14"), QDB_ERROR_NONE);
}

std::string PlayWithTestingContract(const std::string& script, int frames) {
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = frames;
  o.frameHook = TestingContractWithinReach;
  AbsentResetAll();
  int rc = -1;
  std::string log = TestRunVeltra(o, script, &rc);
  AbsentResetAll();
  EXPECT_EQ(rc, 0) << log;
  return log;
}

// The first played race books the testing session; simulated, it reports
// nothing and offers nothing.
TEST(CareerRun, ASimulatedTestingSessionOnTheSampleRaceOffersNothing) {
  std::string missing;
  const std::string simulated = PlayWithTestingContract(CareerScript({"test career auto 1 race"}, "test laps 1"), 2000000);
  EXPECT_TRUE(TestLogInOrder(simulated,
                             {"career: race 85", "career: testing session for contract 14 booked on race 118",
                              "career: simulated testing session of scenario 4: no report", "career: year 1 of 1 done"},
                             &missing))
      << missing;
  EXPECT_EQ(simulated.find("career: testing session of scenario 4 for contract"), std::string::npos);
}
}  // namespace

namespace {
// The season's first race made the sample's testing session (scenario 4, of
// contract 14) with a gold time any finish reaches, set every frame as above:
// the first played race of an auto career is that session, driven by the
// computer.
void FirstRaceAnEasyTestingSession(s64) {
  EXPECT_EQ(QDbCompilePerformOp(nullptr, "update 'ECAR' set 'YTSA' = 6 where 'DIAR' = 85"), QDB_ERROR_NONE);
  // The speed-zone table is there once the career's mode tables are loaded.
  QDbCompilePerformOp(nullptr,
                      "update 'CSZS' set 'DIAR' = 85 and 'LVGS' = 590.0 and 'LVSS' = 595.0 and 'LVBS' = 599.0 where "
                      "'ISZS' = 4");
}

// Played, the session leaves its press-start stage for the race, ends, and
// its gold offers the contract.
TEST(CareerRun, APlayedTestingSessionWithGoldBringsTheOffer) {
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 100000;  // about 13,000 are needed; a loop fails fast
  o.frameHook = FirstRaceAnEasyTestingSession;
  AbsentResetAll();
  int rc = -1;
  const std::string log = TestRunVeltra(o, CareerScript({"test career auto 1 race"}, "test laps 1"), &rc);
  AbsentResetAll();
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"start group 9 \"SpeedZone_Group\"", "\"SpeedZone Race\"",
                              "career: testing session of scenario 4 for contract 14: medal 3, contract offered",
                              "career: year 1 of 1 done"},
                             &missing))
      << missing;
}
}  // namespace
