// The demo's set-up as the log reports it: the first player's car with its
// number from the car table, and no custom-car banner baked for a player who
// has no custom car.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "Source/Common/absent/absent.h"
#include "game/flow/gsmain.h"
#include "support/engine_state.h"
#include "support/veltra_run.h"

namespace {

TEST(DemoSetUp, ThePlayersCarNumberComesFromTheCarTable) {
  AbsentResetAll();
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 400;
  int rc = -1;
  const std::string log = TestRunVeltra(o, "20 popup 0\n40 popup 0\n60 test demo 3\n", &rc);
  ASSERT_EQ(rc, 0) << log;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(game: player 1 car (\d+) #(-?\d+))"))) << log;
  EXPECT_GE(std::stoi(m[2].str()), 0) << m[0].str();
  EXPECT_EQ(log.find("banner of car -1"), std::string::npos) << log;
}

}  // namespace
