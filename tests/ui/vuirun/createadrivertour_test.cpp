// The create-a-driver tour (tours/createadriver): from the create-a-car
// screen's last row, the biography's first name typed anew on the keyboard
// screen through the name keyboard, the next home state, then the looks
// page beside the created driver's figure: build, face, suit and shades
// stepped, kept when the page opens again, and in the database at the
// run's last frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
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

constexpr s64 kFrames = 1680;

struct RowsT {
  char first[32] = {};
  s32 state = -1, body = -1, head = -1, face = -1, suit = -1, shades = -1, hat = -1;
};
RowsT* g_rows = nullptr;

void ReadRows(s64 frame) {
  if (frame != kFrames - 1) return;
  RowsT r;
  char first[256] = {};
  QDbCompilePerformOp(nullptr,
                      "select 'MANF' into \x88 and 'DITS' into \x82 and 'BDAC' into \x82 and 'SFDC' into \x82 and "
                      "'FDAC' into \x82 from 'TDAC' where 'DIRD' = \x82",
                      first, &r.state, &r.body, &r.head, &r.face, 4321);
  std::strncpy(r.first, first, sizeof r.first - 1);
  // Outside a career the create-a-car screen works on the first series.
  QDbCompilePerformOp(nullptr,
                      "select 'DDAC' into \x82 and 'GSDC' into \x82 and 'THDC' into \x82 from 'GDAC' where 'SRES' = 0",
                      &r.suit, &r.shades, &r.hat);
  plat::HostAllocScope host;
  *g_rows = r;
}

TEST(CreateADriverTour, TheBiographyAndLooksAreEditedAndKept) {
  AbsentResetAll();
  std::ifstream s(std::string(VELTRA_SOURCE_DIR) + "/tours/createadriver");
  const std::string script((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(script.empty());
  const std::string card = TestTempFolder("createadrivertour") + "/card_a.img";
  std::remove(card.c_str());
  RowsT rows;
  g_rows = &rows;
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = kFrames;
  o.cardA = card;
  o.frameHook = ReadRows;
  int rc = -1;
  const std::string log = TestRunVeltra(o, script, &rc);
  g_rows = nullptr;
  ASSERT_EQ(rc, 0) << log;
  EXPECT_EQ(log.find("vui: expect at line"), std::string::npos) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(
      log,
      {"vui: trace choose main Create-a-Car", "vui: trace screen cac", "vui: trace choose cac Create-a-Driver",
       "vui: trace create-a-driver open",
       "vui: trace scene 3d down", "vui: trace screen cad", "vui: trace choose cad Biography",
       "vui: trace screen cadbio", "vui: trace keyboard Enter First Name 3-14: Casey", "vui: trace screen keyboard",
       "vui: trace keyboard done Ida", "vui: trace create-a-driver bio Ida Novak, Lowmarsh, Quarrant, Novak Racing, 24",
       "vui: trace create-a-driver bio Ida Novak, Lowmarsh, Junquel, Novak Racing, 24",
       "vui: trace figure 3d up", "vui: trace screen cadlooks",
       "vui: trace create-a-driver looks Build 2 of 3; Head 1 of 4; Face 1 of 10; Helmet Full Helmet; Suit Suit #1; "
       "Shades None; figure build 1 face 0",
       "vui: trace create-a-driver Build 3 of 3", "vui: trace create-a-driver Face 2 of 10",
       "vui: trace create-a-driver Suit Suit #2", "vui: trace create-a-driver Shades Shades #1",
       "vui: trace figure 3d down", "vui: trace figure 3d up",
       "vui: trace create-a-driver looks Build 3 of 3; Head 1 of 4; Face 2 of 10; Helmet Full Helmet; Suit Suit #2; "
       "Shades Shades #1; figure build 2 face 1",
       "vui: trace figure 3d down", "vui: trace create-a-driver closed", "vui: trace car shown 300000000",
       "vui: trace screen main", "vui: trace create-a-car saved"},
      &missing))
      << missing << "\n"
      << log;
  // Deleting went letter by letter and nothing was refused.
  EXPECT_EQ(log.find("keyboard key"), std::string::npos) << log;
  EXPECT_STREQ(rows.first, "Ida");
  EXPECT_EQ(rows.state, 1);
  EXPECT_EQ(rows.body, 2);
  EXPECT_EQ(rows.head, 0);
  EXPECT_EQ(rows.face, 1);
  EXPECT_EQ(rows.suit, 1);
  EXPECT_EQ(rows.shades, 1);
  EXPECT_EQ(rows.hat, 1);
}

}  // namespace
