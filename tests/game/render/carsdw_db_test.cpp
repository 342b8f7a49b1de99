// Car shadows: the database's shadow values of the race's track, read by
// the stored statement, with the rules over them.
#include <string>

#include "../world/world_fixture.h"
#include "game/render/carsdw.h"

namespace {

// Loads small text databases and checks what the shadow getters make of the selected track's row.
// One test builds its own table to push values past their limits; the other steps through a
// ready-made database.
class CarSdwDbTest : public WorldTest {
 protected:
  // The row text is appended as is, so its values must follow the column order above.
  static std::string Rows(const char* row) {
    return std::string(
               "table WDSC 16\ncol DIRT uint 8\ncol VELE float 32\ncol 1TNC int 32\ncol 1THL float 32\n"
               "col 2TNC int 32\ncol 2THL float 32\ncol HTPD float 32\n") +
           row;
  }
};

TEST_F(CarSdwDbTest, TheTracksRowGivesTheValuesWithTheirLimits) {
  for (const bool clockwise : {false, true}) {
    // Row 0 breaks the limits: 1.5 is held to 1, count 3 rises to 5, height 0 to 0.01. Row 1
    // differs in every column, exposing a wrong pick.
    LoadWithTrack(Rows("row 0 1.5 3 0.0 12 40.0 55.0\nrow 1 0.3 20 30.0 20 30.0 4.0\n"), Oval(0, clockwise));
    f32 e = -1.0f;
    SdwCalcDayDBParms(&e);
    EXPECT_FLOAT_EQ(e, 1.0f);
    s32 c1 = 0, c2 = 0;
    f32 h1 = 0.0f, h2 = 0.0f;
    SdwCalcNightDBParms(&c1, &c2, &h1, &h2);
    // Row 1 is the stored first row, or the second on a clockwise track.
    EXPECT_EQ(c1, clockwise ? 12 : 5) << clockwise;
    EXPECT_FLOAT_EQ(h1, clockwise ? 40.0f : 0.01f) << clockwise;
    EXPECT_EQ(c2, clockwise ? 5 : 12) << clockwise;
    EXPECT_FLOAT_EQ(h2, clockwise ? 0.01f : 40.0f) << clockwise;
    EXPECT_FLOAT_EQ(SdwDBDepthValue(), 55.0f);
    // The getter returns 55 unchanged; only here is it held to 40.
    EXPECT_FLOAT_EQ(llCShadowDepthEnd(SdwDBDepthValue()), 1.0f - 40.0f * 0.00023325f);
    // Gives the second direction a fresh fixture, leaving one SetUp for the framework's own
    // TearDown.
    TearDown();
    SetUp();
  }
}

TEST_F(CarSdwDbTest, TheSampleDatabasesRowsAreRead) {
  Load(dbbuild::kVeltraSource);
  struct Case {
    s32 track;
    f32 elevation;
    s32 c1, c2;
    f32 depth;
  } const cases[] = {{0, 0.6f, 24, 18, 12.0f}, {1, 0.7f, 40, 32, 8.0f}, {2, 0.5f, 30, 30, 16.0f}};
  for (const Case& c : cases) {
    // With no condition, this sets every FNIG row to the wanted track.
    ASSERT_EQ(QDbCompilePerformOp(nullptr, QDbStmt("update 'FNIG' set 'DIRT' = :i32").c_str(), c.track),
              QDB_ERROR_NONE);
    f32 e = -1.0f;
    SdwCalcDayDBParms(&e);
    EXPECT_FLOAT_EQ(e, c.elevation) << c.track;
    s32 c1 = 0, c2 = 0;
    f32 h1 = 0.0f, h2 = 0.0f;
    SdwCalcNightDBParms(&c1, &c2, &h1, &h2);
    EXPECT_EQ(c1, c.c1) << c.track;
    EXPECT_EQ(c2, c.c2) << c.track;
    EXPECT_FLOAT_EQ(SdwDBDepthValue(), c.depth) << c.track;
  }
}

}  // namespace
