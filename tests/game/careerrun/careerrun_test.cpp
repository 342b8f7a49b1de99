// A career played from a script: the career screen's words, then whole years
// simulated by the autopilot with backup drivers. The long runs repeat byte
// for byte, and a save after the second year loads back table for table.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "Source/Common/absent/absent.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/veltra_run.h"

namespace {
std::string Play(const std::string& script, int* rc, const std::string& card = "", int frames = 200000) {
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = frames;
  if (!card.empty()) o.cardA = card;
  AbsentResetAll();
  return TestRunVeltra(o, script, rc);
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
  const std::string log = Play(
      "20 popup 0\n40 popup 0\n60 fe career new\n61 fe career contract 3 1\n62 fe career hire 3 243\n"
      "63 fe career crew 4\n64 fe career garage 3 0\n65 fe career team 4\n66 fe career sim 1\n67 fe report\n"
      "68 fe quit\n69 fe exit\n",
      &rc);
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"frontend: new career", "career: series 3 has no contract offer 1",
                              "career: backup driver 243 hired for series 3", "career: crew star 4 bought",
                              "career: garage star 0 of series 3 bought (0)", "career: team founded in series 4",
                              "frontend: simulate through race", "report: table RAEC", "frontend: leave the career"},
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

TEST(CareerRun, ThreeYearsRepeatAndASaveAfterTheSecondLoadsBack) {
  VELTRA_LONG_TEST();
  const std::string dir = TestTempFolder("careerrun");
  const char* kUnbroken =
      "20 popup 0\n40 popup 0\n60 fe career new\n61 fe seed 7\n62 fe career auto 2\n63 fe card save 0\n"
      "64 fe report\n65 fe seed 9\n66 fe career auto 1\n67 fe quit\n68 fe exit\n";
  bool ok = false;
  std::filesystem::remove(dir + "/card_a.img");
  const std::string first = PlayInChild(kUnbroken, dir + "/card_a.img", 1, &ok);
  ASSERT_TRUE(ok) << first;
  ASSERT_NE(first.find("frontend: card save of slot 0 done (0)"), std::string::npos) << first;
  EXPECT_NE(first.find("career: year 1 of 1 done"), std::string::npos);
  // The same run again, on a card of its own: the same reports.
  std::filesystem::remove(dir + "/card_b.img");
  const std::string second = PlayInChild(kUnbroken, dir + "/card_b.img", 2, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Reports(first), Reports(second));
  // Each year's balance is the opening balance with every logged deposit and withdrawal.
  std::string bad;
  EXPECT_EQ(LedgerAgrees(first, &bad), 4) << bad;  // three years and the report after the save
  // A new process loads the save: the saved tables as they were; then, with
  // the same seed, the third year as the unbroken run played it.
  const std::string loaded = PlayInChild(
      "20 popup 0\n40 popup 0\n60 fe card load 0\n61 popup 0\n62 fe report\n63 fe career continue\n64 fe seed 9\n"
      "65 fe career auto 1\n66 fe quit\n67 fe exit\n",
      dir + "/card_a.img", 3, &ok);
  ASSERT_TRUE(ok) << loaded;
  // The unbroken run's report after the save is its third (two yearly ones before it).
  const std::string saved = Reports(first, 2), atLoad = Reports(loaded, 0);
  EXPECT_EQ(Tables(saved.substr(0, saved.find("report: year ", 1))),
            Tables(atLoad.substr(0, atLoad.find("report: year ", 1))));
  EXPECT_EQ(Reports(first, 3), Reports(loaded, 1));
}
}  // namespace
