// The front end's 3D viewers by pad (tours/fe3dviewers): the garage shows a
// car once its paint has arrived and a second paint after it, the trophies
// show theirs, and leaving the viewers puts the scene down.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Source/Common/absent/absent.h"
#include "build_paths.h"
#include "support/engine_state.h"
#include "support/veltra_run.h"

namespace {

TEST(FE3DViewerTour, TheGarageAndTrophiesShowTheirObjects) {
  AbsentResetAll();
  std::ifstream s(std::string(VELTRA_SOURCE_DIR) + "/tours/fe3dviewers");
  const std::string script((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(script.empty());
  const std::string card = TestTempFolder("fe3dtour") + "/card_a.img";
  std::remove(card.c_str());
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 1200;
  o.cardA = card;
  int rc = -1;
  const std::string log = TestRunVeltra(o, script, &rc);
  ASSERT_EQ(rc, 0) << log;
  EXPECT_EQ(log.find("vui: expect at line"), std::string::npos) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"vui: trace screen extras", "vui: trace scene 3d up", "vui: trace screen garage",
                              "vui: trace car shown 0", "vui: trace car shown 1", "vui: trace scene 3d down",
                              "vui: trace screen extras", "vui: trace scene 3d up", "vui: trace trophy shown 40",
                              "vui: trace screen trophyview", "vui: trace trophy shown 6", "vui: trace scene 3d down",
                              "vui: trace screen extras", "vui: trace screen main"},
                             &missing))
      << missing << "\n"
      << log;
}

}  // namespace
