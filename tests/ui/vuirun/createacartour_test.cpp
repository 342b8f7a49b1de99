// The create-a-car tour (tours/createacar): the main menu's Create-a-Car,
// the paint scheme, the first colour, the first sponsor and the number
// changed and saved on leaving, the turning car repainted after each change
// (its new bake arrives a few frames later); driver select then offers the design among
// the custom cars and the quick race starts with it. The design's rows are
// read at the run's last frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "build_paths.h"
#include "platform/hostalloc.h"
#include "support/engine_state.h"
#include "support/veltra_run.h"

namespace {

constexpr s64 kFrames = 1300;
// The sample's free design of the first series (skin slot 5).
constexpr s32 kDesign = 180;

struct RowsT {
  s32 scheme = -1, number = -1, sponsor = -1, red = -1, green = -1, blue = -1, held = -1;
};
RowsT* g_rows = nullptr;

void ReadRows(s64 frame) {
  if (frame != kFrames - 1) return;
  RowsT r;
  QDbCompilePerformOp(nullptr, "select 'MHCS' into \x82 and 'MUNC' into \x82 and 'OPSP' into \x82 from 'RACC' where 'DIRC' = \x82",
                      &r.scheme, &r.number, &r.sponsor, kDesign);
  QDbCompilePerformOp(nullptr,
                      "select 'DERP' into \x82 and 'NRGP' into \x82 and 'ULBP' into \x82 from 'LAPC' where 'DIRC' = \x82 "
                      "and 'DIOC' = 0",
                      &r.red, &r.green, &r.blue, kDesign);
  QDbCompilePerformOp(nullptr, "select 'DIRC' into \x82 from 'PMRC' where 'DILP' = 0", &r.held);
  plat::HostAllocScope host;
  *g_rows = r;
}

TEST(CreateACarTour, TheDesignIsSavedOfferedAndDriven) {
  RowsT rows;
  std::string log;
  int rc = -1;
  const std::string file = TestTempFolder("createacartour") + "/run.txt";
  std::remove(file.c_str());
  // In a process of its own: the race it starts leaves state behind.
  TestInChild([&] {
    AbsentResetAll();
    RowsT r;
    g_rows = &r;
    const std::string card = TestTempFolder("createacartour") + "/card_a.img";
    std::remove(card.c_str());
    VeltraOptionsT o;
    o.disc = TestDiscRoot();
    o.virtualClock = true;
    o.frames = kFrames;
    o.cardA = card;
    o.frameHook = ReadRows;
    std::ifstream s(std::string(VELTRA_SOURCE_DIR) + "/tours/createacar");
    const std::string script((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    int code = -1;
    const std::string text = TestRunVeltra(o, script, &code);
    g_rows = nullptr;
    std::ofstream out(file);
    out << code << " " << r.scheme << " " << r.number << " " << r.sponsor << " " << r.red << " " << r.green << " "
        << r.blue << " " << r.held << "\n"
        << text;
    return true;
  });
  std::ifstream i(file);
  i >> rc >> rows.scheme >> rows.number >> rows.sponsor >> rows.red >> rows.green >> rows.blue >> rows.held;
  i.get();
  log.assign(std::istreambuf_iterator<char>(i), std::istreambuf_iterator<char>());
  ASSERT_EQ(rc, 0) << log;
  EXPECT_EQ(log.find("vui: expect at line"), std::string::npos) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"vui: trace choose main Create-a-Car", "vui: trace create-a-car career false series -1",
                              "vui: trace screen cac", "vui: trace scene 3d up", "vui: trace car shown 300000000",
                              "vui: trace create-a-car Paint Scheme Twin Arrow", "vui: trace car shown 300000000",
                              "vui: trace create-a-car Colour 1 #", "vui: trace create-a-car Colour 1 #",
                              "vui: trace create-a-car picker saturation",
                              "vui: trace create-a-car Colour 1 #", "vui: trace create-a-car picker value",
                              "vui: trace create-a-car fine input on", "vui: trace create-a-car Colour 1 #",
                              "vui: trace create-a-car Colour 1 #", "vui: trace create-a-car fine input off",
                              "vui: trace car shown 300000000", "vui: trace create-a-car Sponsor 1 ",
                              "vui: trace car shown 300000000", "vui: trace create-a-car Number #89",
                              "vui: trace car shown 300000000", "vui: trace scene 3d down",
                              "vui: trace create-a-car saved", "vui: trace choose main Quick Race",
                              "vui: trace category custom cars from row", "vui: trace choose drivers #89  Custom Car #6",
                              "vui: trace player 1 drives Custom Car #6 #89",
                              "game: set-up mode 0 (quick race) race 18 series 0 players 1/1",
                              "game: player 1 car 180 #89 "},
                             &missing))
      << missing << "\n"
      << log;
  // The car turns on the page: its heading differs between the changes.
  std::set<std::string> headings;
  for (size_t at = log.find("create-a-car car turned to "); at != std::string::npos;
       at = log.find("create-a-car car turned to ", at + 1))
    headings.insert(log.substr(at, log.find('\n', at) - at));
  EXPECT_GE(headings.size(), 3u) << log;
  // The design as the database holds it: scheme 1, number 89, the first
  // offered sponsor (9), the first colour's hue two steps on (#5514A0), its
  // saturation a step up (#500AA0), its value three fine steps down (the
  // picker's quicker repeat takes one held press twice).
  EXPECT_EQ(rows.scheme, 1);
  EXPECT_EQ(rows.number, 89);
  EXPECT_EQ(rows.sponsor, 9);
  EXPECT_EQ(rows.red, 0x4E);
  EXPECT_EQ(rows.green, 0x09);
  EXPECT_EQ(rows.blue, 0x9D);
  EXPECT_EQ(rows.held, kDesign);
}

}  // namespace
