// The reward-card and style-task tour (tours/rewards) on the sample
// database: Extras opens the plates (pages turn and wrap, a locked card is
// not bought without points) and a rank's style tasks; two runs log the same.
// The sample has 40 plates while the secret cards are locked: seven pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Source/Common/absent/absent.h"
#include "build_paths.h"
#include "support/engine_state.h"
#include "support/veltra_run.h"

namespace {

std::string RunTourInChild(const char* tag) {
  const std::string file = TestTempFolder("rewardtour") + "/" + tag + ".txt";
  std::remove(file.c_str());
  TestInChild([&] {
    AbsentResetAll();
    const std::string card = TestTempFolder("rewardtour") + "/card_a.img";
    std::remove(card.c_str());
    VeltraOptionsT o;
    o.disc = TestDiscRoot();
    o.virtualClock = true;
    o.frames = 880;
    o.cardA = card;
    std::ifstream s(std::string(VELTRA_SOURCE_DIR) + "/tours/rewards");
    const std::string script((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    int rc = -1;
    const std::string log = TestRunVeltra(o, script, &rc);
    std::ofstream out(file);
    out << rc << "\n" << log;
    return true;
  });
  std::ifstream i(file);
  return std::string((std::istreambuf_iterator<char>(i)), std::istreambuf_iterator<char>());
}

TEST(RewardTour, PlatesPageAndWrapALockedCardWaitsForPointsAndARanksTasksShow) {
  const std::string a = RunTourInChild("first");
  ASSERT_EQ(a.substr(0, 2), "0\n") << a;
  EXPECT_EQ(a.find("vui: expect at line"), std::string::npos) << a;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(a,
                             {"vui: trace choose extras Reward Cards", "vui: trace plates page 1 of 7",
                              "vui: trace screen plates", "vui: trace plates page 2 of 7",
                              "vui: trace plates page 1 of 7", "vui: trace plates page 7 of 7",
                              "vui: trace plate 231 not bought", "vui: trace screen extras",
                              "vui: trace choose taskranks Rank 1", "vui: trace style tasks rank 1: 24",
                              "vui: trace screen tasks", "vui: trace screen taskranks", "vui: trace screen extras"},
                             &missing))
      << missing << "\n"
      << a;
  EXPECT_EQ(a, RunTourInChild("second"));
}

}  // namespace
