// AI configuration: rating shaping, driver data from the database (with a
// substitute driver), the skill level and the track's AI values.
#include "../world/world_fixture.h"
#include "game/ai/aicore.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"

namespace {

// Sample rows picked so that a scale or a limit shows in the results. In SIAC, IAGA is 1 and IAED
// is 2, so aggression takes its scale from OMGA of MESA row 1 (1.5) and defence from OMFD of row 2
// (0.5). SDIA row 1 caps control at 80 and lifts pit quality to at least 70.
const char* const kSource = R"DB(
table SRAC 8
col DIRC int 32
col IDRO int 32
col DPSD int 8
col RAVD int 8
col LTCD int 8
col RUDD int 8
col RGAD int 8
col FEDD int 8
col QCPD int 8
row 0 100 70 0 60 55 40 50 65
row 1 200 50 0 50 50 50 50 50
table SIAD 4
col LVLS int 8
col IAFW int 8
col IAGA int 8
col IAED int 8
col IASP int 8
row 0 0 0 0 0
row 2 3 2 1 4
table SIAC 1
col IAFW int 8
col IAGA int 8
col IAED int 8
col IASP int 8
row 1 1 2 1
table MESA 4
col MSIA int 8
col OMGA float 32
col OMFD float 32
row 1 1.5 1.0
row 2 1.0 0.5
table SDIA 4
col FIDS int 8
col NSDA float 32
col XSDA float 32
col SSDA float 32
col NCDA float 32
col XCDA float 32
col SCDA float 32
col NDDA float 32
col XDDA float 32
col SDDA float 32
col NADA float 32
col XADA float 32
col SADA float 32
col NEDA float 32
col XEDA float 32
col SEDA float 32
col NQDA float 32
col XQDA float 32
col SQDA float 32
row 1 0.0 100.0 1.0 0.0 80.0 1.5 0.0 100.0 1.0 0.0 100.0 1.0 0.0 100.0 1.0 70.0 100.0 1.0
table LPGC 1
col FIDS int 8
row 1
)DB";

class AIConfig : public WorldTest {
 protected:
  // The random generator starts from a fixed seed once the base fixture is up, and TearDown
  // releases the two in the opposite order.
  void SetUp() override {
    WorldTest::SetUp();
    InitRand(7);
  }
  void TearDown() override {
    DeInitRand();
    WorldTest::TearDown();
  }
};

TEST(AIShape, ShapingExamples) {
  struct Case {
    f32 value, scale, lo, hi, out;
  };
  const Case cases[] = {{60, 1.5f, 0, 80, 80}, {50 * 1.02f, 1.0f, 0, 100, 51}, {30, 0.5f, 20, 100, 20}, {70, 1.0f, 0, 100, 70}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(AIShapeRating(c.value, c.scale, c.lo, c.hi), c.out) << c.value;
}

// The SRAC row is found by iCarId 0, not by iCarIndex 5, which has no row. Ratings of 0 to 100
// come out as fractions of 1.
TEST_F(AIConfig, DriverDataFromTheDatabase) {
  LoadWithTrack(kSource, Oval(3));
  Answer("GameGetDifficultySetting", 1);
  Car_t car{};
  CarInfo_t info{};
  car.pInfo = &info;
  car.cPlayerIndex = CAR_PLAYER_AI;
  car.iCarIndex = 5;
  info.iCarId = 0;
  info.iDriverId = 100;
  AIInitDriverData(&car);
  const AICarData_t* d = AICarGetData(&car);
  EXPECT_FLOAT_EQ(d->fDrvSpeed, 0.70f);
  EXPECT_FLOAT_EQ(d->fDrvControl, 0.80f);   // 60 x 1.5 limited to 80
  EXPECT_FLOAT_EQ(d->fDrvAggression, 0.60f);  // 40 x 1.5 (setting 1)
  EXPECT_FLOAT_EQ(d->fDrvDefence, 0.25f);     // 50 x 0.5 (setting 2)
  EXPECT_FLOAT_EQ(d->fDrvPitQuality, 0.70f);  // 65 raised to the minimum 70
  // Car 1's regular driver is 200: 201 is a substitute.
  info.iCarId = 1;
  // Row 1 rates durability and speed at 50, and a substitute gets 50 x 1.02 = 51 for both. The
  // pointer d, taken before the second call, still reads the car's data after it.
  info.iDriverId = 201;
  AIInitDriverData(&car);
  EXPECT_FLOAT_EQ(d->fDrvDurability, 0.51f);
  EXPECT_FLOAT_EQ(d->fDrvSpeed, 0.51f);
}

// Row 2 of SIAD swaps the values SIAC starts with (IAGA 1, IAED 2), so a copy that did nothing
// would fail on both. The chosen level itself lands in LPGC, which started at 1.
TEST_F(AIConfig, SkillLevelCopiesItsSettings) {
  LoadWithTrack(kSource, Oval(3));
  AISetSkillLevel(2);
  s8 agai = 0, deai = 0;
  ASSERT_EQ(QDbCompilePerformOp(nullptr, QDbStmt("select 'IAGA' into :i8 and 'IAED' into :i8 from 'SIAC'").c_str(),
                                &agai, &deai),
            QDB_ERROR_NONE);
  EXPECT_EQ(agai, 2);
  EXPECT_EQ(deai, 1);
  s8 level = 0;
  ASSERT_EQ(QDbCompilePerformOp(nullptr, QDbStmt("select 'FIDS' into :i8 from 'LPGC'").c_str(), &level),
            QDB_ERROR_NONE);
  EXPECT_EQ(level, 2);
}

TEST_F(AIConfig, TrackValuesWithThreeLanes) {
  LoadWithTrack(kSource, Oval(3));
  AIReadTrackData();
  EXPECT_EQ(PtkGetNumLines(1), 6u);
  EXPECT_EQ(AI_Globals.uNumFastLanes, 3u);
  EXPECT_EQ(AI_Globals.uBypassLinesPerPitRoad, 2u);
  EXPECT_FLOAT_EQ(AIGetInsideWallClearance(), 3.0f);
  EXPECT_FLOAT_EQ(AIGetOutsideWallClearance(), 3.0f);
  EXPECT_FLOAT_EQ(AIGetTargetInOutDeltaLimit(), 2.0f);
  EXPECT_FLOAT_EQ(AI_Globals.fPitApproachOffset, 6.25f);
}

// Together with the test above this ties lines to lanes: 6 lines of type 1 give 3 fast lanes and 3
// lines give 2, which fits n(n + 1)/2 lines for n lanes.
TEST_F(AIConfig, TwoLanesFromThreeFastLines) {
  trackgen::Params p = Oval(3);
  p.lanes = 2;
  LoadWithTrack(kSource, p);
  AIReadTrackData();
  EXPECT_EQ(PtkGetNumLines(1), 3u);
  EXPECT_EQ(AI_Globals.uNumFastLanes, 2u);
}

}  // namespace
