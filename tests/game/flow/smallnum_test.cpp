// The driver-number module on the sample game database: one reference to the
// number of every car in the race, released again on stop.
#include <gtest/gtest.h>

#include "support/engine_state.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "platform/dvd.h"
#include "Source/NGC/main/veltra_main.h"
#include "game/flow/fmmodules.h"
#include "qdbstmt/qdbstmt.h"
#include "ui/host/vui.h"

namespace {

class Runner : public GSFlowManagerC {
 public:
  void Start(FlowModuleC* m) {
    const FlowModuleListEntryT list[] = {{m}, {nullptr}};
    PreStartModuleList(list);
    StartModuleList(list);
  }
  void Stop(FlowModuleC* m) {
    const FlowModuleListEntryT list[] = {{m}, {nullptr}};
    StopModuleList(list);
  }
};

// The library items asked of the interface by one call, in call order.
std::vector<std::string> Items(const char* call) {
  std::vector<std::string> out;
  for (const auto& [name, arg] : VuiRecentRequests())
    if (name == call) out.push_back(arg);
  return out;
}

std::map<std::string, int> Counts(const std::vector<std::string>& items) {
  std::map<std::string, int> m;
  for (const std::string& i : items) ++m[i];
  return m;
}

class SmallNum : public ::testing::Test {
 protected:
  void SetUp() override {
    AbsentResetAll();
    AbsentClearAnswers();
    PlatDvdSetRoot(TestDiscRoot());
    VeltraMainInit();
    flowManager.Init();
    runner.Start(&FMFileIO);
    runner.Start(&FMDB);
    ASSERT_EQ(FMDBGetStartError(), nullptr) << FMDBGetStartError();
  }
  void TearDown() override {
    runner.Stop(&FMDB);
    runner.Stop(&FMFileIO);
    flowManager.Shutdown();
    VeltraMainShutdown();
  }
  template <class... A>
  QDbErrorE Run(const std::string& readable, A... args) {
    return QDbCompilePerformOp(nullptr, QDbStmt(readable).c_str(), args...);
  }
  std::vector<std::string> StartItems() {
    VuiClearRecentRequests();
    runner.Start(&FMSmallNum);
    return Items("VuiLoadLibraryItem");
  }
  std::vector<std::string> StopItems() {
    VuiClearRecentRequests();
    runner.Stop(&FMSmallNum);
    return Items("VuiUnloadLibraryItem");
  }
  Runner runner;
};

TEST_F(SmallNum, LoadsTheNumberOfEveryRaceCarInItsSchemeOnceAndReleasesThemOnStop) {
  // Cars 40 and up stay out of the race; car 3 runs its alternate scheme,
  // numbered 77; car 5 carries number 208. The game manager (which the
  // numbers need) picks its field first; the test's field replaces it.
  runner.Start(&FMGameManager);
  ASSERT_EQ(Run("update 'PMRC' set 'DILP' = -1 where 'DIRC' < 40"), QDB_ERROR_NONE);
  ASSERT_EQ(Run("update 'PMRC' set 'DILP' = -2 where 'DIRC' >= 40"), QDB_ERROR_NONE);
  ASSERT_EQ(Run("update 'PMRC' set 'NTSC' = 1 where 'DIRC' = 3"), QDB_ERROR_NONE);
  ASSERT_EQ(Run("update 'KSRC' set 'DINC' = 77 where 'DIRC' = 3 and 'NXTC' = 1"), QDB_ERROR_NONE);
  ASSERT_EQ(Run("update 'KSRC' set 'DINC' = 208 where 'DIRC' = 5"), QDB_ERROR_NONE);
  ASSERT_EQ(Run("update 'PMRC' set 'DILP' = 0 where 'DIRC' = 7"), QDB_ERROR_NONE);  // a player's car counts too

  std::map<std::string, int> want;
  want["3 0"] = 1;
  for (int car = 0; car < 40; ++car) {
    const int number = car == 3 ? 77 : car == 5 ? 208 : car + 1;
    want["3 " + std::to_string(number)] += 1;
  }
  for (const char* shared : {"3 204", "3 205", "3 206"}) want[shared] = 1;

  const std::vector<std::string> loads = StartItems();
  ASSERT_FALSE(loads.empty());
  EXPECT_EQ(loads.front(), "3 0");
  EXPECT_EQ(std::vector<std::string>(loads.end() - 3, loads.end()),
            (std::vector<std::string>{"3 204", "3 205", "3 206"}));
  EXPECT_EQ(Counts(loads), want);
  EXPECT_TRUE(FMSmallNum.IsStarted());

  // Every load released once, and number 208 a second time.
  std::map<std::string, int> released = want;
  released["3 208"] = 2;
  const std::vector<std::string> unloads = StopItems();
  EXPECT_EQ(Counts(unloads), released);
  EXPECT_FALSE(FMSmallNum.IsStarted());
  runner.Stop(&FMGameManager);
}

TEST_F(SmallNum, StartStopStartGivesTheSameItems) {
  // One field for both starts: each game-manager start draws a new one.
  runner.Start(&FMGameManager);
  const std::vector<std::string> first = StartItems();
  const std::vector<std::string> firstStop = StopItems();
  const std::vector<std::string> second = StartItems();
  const std::vector<std::string> secondStop = StopItems();
  // The selected field (43 racers and the pace car), item 0 and the shared three.
  EXPECT_EQ(first.size(), 44u + 4u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(firstStop, secondStop);
  EXPECT_EQ(Counts(first), Counts(firstStop));
  runner.Stop(&FMGameManager);
}

}  // namespace
