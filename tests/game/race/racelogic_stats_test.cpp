// Race statistics in the database: the rows of the race and of every driver
// before the race, the results after it (laps completed, laps led, finish,
// purse, winner), and the track lap record.
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "qdbstmt/qdbstmt.h"
#include "racelogic_fixture.h"
#include "support/db_engine.h"

namespace {

const char kSource[] = R"(table FNIG 1
col DIAR uint 16
row 18
table TTSR 16
col DIAR uint 16
col SRES int 8
col NIWR int 32
col HCLN int 16
col PLCR int 16
col LCSR int 16
row 18 0 7 1 1 1
table SRRD 256
col DIAR uint 16
col DIRD int 32
col SOPS uint 8
col SRES int 8
col DPST float 32
col PALF float 32
col NPLF int 16
col NRAE int 32
col PALN int 16
col DLLN int 16
col SOPE uint 8
col TIPF float 32
row 18 999 0 0 0.0 0.0 0 0 0 0 0 0.0
table NIWR 64
col DIRD int 32
col DIAR uint 16
row 7 18
table ECAR 4
col DIAR uint 16
col RUPR int 32
row 18 100000
table STNP 4
col CALP uint 8
col TCPP float 32
row 0 100.0
row 1 20.0
row 2 10.0
row 3 5.0
table MTLB 8
col TPAL int 32
col DIRD int 32
col TNOM int 32
col YYAD int 32
col RAEY int 32
col DHPT uint 8
col SRES int 8
table SHLB 8
col TPAL int 32
col DIRD int 32
col TNOM int 32
col YYAD int 32
col RAEY int 32
col DHPT uint 8
col SRES int 8
row 31000 5 1 1 2000 0 0
)";

class RaceLogicStats : public RaceLogicTest {
 protected:
  void SetUp() override {
    RaceLogicTest::SetUp();
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    ASSERT_TRUE(TestDbLoadSource(kSource));
    m_db = true;
  }
  void TearDown() override {
    if (m_db) {
      QDbSQLShutdown();
      QDbShutdown();
      QDbExtShutdown();
    }
    RaceLogicTest::TearDown();
  }
  template <class... A>
  QDbErrorE Run(const std::string& readable, A... args) {
    return QDbCompilePerformOp(nullptr, QDbStmt(readable).c_str(), args...);
  }
  u32 Count(const std::string& table, const std::string& where) {
    u32 n = 0;
    Run("select count(*) into :u32 from '" + table + "' where " + where, &n);
    return n;
  }
  bool m_db = false;
};

// One test: the database heap is set up once per test binary.
TEST_F(RaceLogicStats, ARaceWritesItsRowsBeforeAndItsResultsAfterAndTheLapRecord) {
  Field(4, 1, RS_RACETYPE_RACE, 3);
  RMODumpPreRaceStats();
  // The race's old rows are gone; one driver row for each car of the field.
  EXPECT_EQ(Count("SRRD", "'DIAR' = 18"), 4u);
  EXPECT_EQ(Count("SRRD", "'DIRD' = 999"), 0u);
  EXPECT_EQ(Count("TTSR", "'DIAR' = 18"), 1u);
  EXPECT_EQ(Count("NIWR", "'DIAR' = 18"), 0u);
  for (s32 i = 0; i < 4; ++i) EXPECT_EQ(Count("SRRD", "'DIRD' = " + std::to_string(100 + i)), 1u) << i;

  // Car 2 won its 3 laps, car 0 finished a lap down, car 1 and 3 on the
  // lead lap after the winner.
  const s32 pos[4] = {3, 1, 0, 2};
  const s16 lapNum[4] = {3, 4, 4, 4};
  const f32 amount[4] = {2.0f, 3.0f, 3.0f, 3.0f};
  for (s32 i = 0; i < 4; ++i) {
    RMOSetRaceFinishPosition(i, pos[i]);
    RMOSetLapNum(i, lapNum[i]);
    RMOSetAmtRaceCompleted(i, amount[i]);
    RMOForceRaceFinishTime(i, 90.0f + f32(pos[i]));
  }
  RMOLapComplete(&r->car[2], 1, 30.0f, 10.0f);
  RMOLapComplete(&r->car[1], 2, 30.0f, 40.0f);
  RMOLapComplete(&r->car[2], 3, 30.0f, 70.0f);
  RMODumpPostRaceStats();

  struct Row {
    s32 driver;
    s16 laps, led;
    u8 end;
    s32 earnings;
  } rows[4] = {{100, 2, 0, 3, 5000}, {101, 3, 1, 1, 20000}, {102, 3, 2, 0, 100000}, {103, 3, 0, 2, 10000}};
  for (const Row& w : rows) {
    s16 laps = -1, led = -1;
    u8 end = 99;
    s32 earnings = -1;
    const std::string where = " from 'SRRD' where 'DIAR' = 18 and 'DIRD' = :i32";
    ASSERT_EQ(Run("select 'PALN' into :i16" + where, &laps, w.driver), QDB_ERROR_NONE) << w.driver;
    ASSERT_EQ(Run("select 'DLLN' into :i16" + where, &led, w.driver), QDB_ERROR_NONE) << w.driver;
    ASSERT_EQ(Run("select 'SOPE' into :u8" + where, &end, w.driver), QDB_ERROR_NONE) << w.driver;
    ASSERT_EQ(Run("select 'NRAE' into :i32" + where, &earnings, w.driver), QDB_ERROR_NONE) << w.driver;
    // Laps completed, not the lap number (a finisher's is one more).
    EXPECT_EQ(laps, w.laps) << w.driver;
    EXPECT_EQ(led, w.led) << w.driver;
    EXPECT_EQ(end, w.end) << w.driver;
    EXPECT_EQ(earnings, w.earnings) << w.driver;
  }
  s32 winner = 0;
  ASSERT_EQ(Run("select 'NIWR' into :i32 from 'TTSR' where 'DIAR' = 18", &winner), QDB_ERROR_NONE);
  EXPECT_EQ(winner, 102);
  EXPECT_EQ(Count("NIWR", "'DIAR' = 18 and 'DIRD' = 102"), 1u);
  s16 changes = -1;
  ASSERT_EQ(Run("select 'HCLN' into :i16 from 'TTSR' where 'DIAR' = 18", &changes), QDB_ERROR_NONE);
  EXPECT_EQ(changes, 2);

  // The track lap record of the player (car 0) is set only by a faster lap.
  // The default record of the track is 31.000 s.
  RMOSetFastestLapNum(0, 2);
  RMOSetFastestLapTime(0, 31.0f);
  EXPECT_EQ(RMOCheckTrackFastestLap(0), 0);
  EXPECT_EQ(Count("MTLB", "'DHPT' = 0"), 0u);
  RMOSetFastestLapTime(0, 30.5f);
  EXPECT_EQ(RMOCheckTrackFastestLap(0), 30500);
  s32 ms = 0, driver = 0;
  ASSERT_EQ(Run("select 'TPAL' into :i32 from 'MTLB' where 'DHPT' = 0", &ms), QDB_ERROR_NONE);
  ASSERT_EQ(Run("select 'DIRD' into :i32 from 'MTLB' where 'DHPT' = 0", &driver), QDB_ERROR_NONE);
  EXPECT_EQ(ms, 30500);
  EXPECT_EQ(driver, 100);
  // Now the written record holds: an equal lap sets none.
  EXPECT_EQ(RMOCheckTrackFastestLap(0), 0);
  RMOSetFastestLapTime(0, 30.4f);
  EXPECT_EQ(RMOCheckTrackFastestLap(0), 30400);
  EXPECT_EQ(Count("MTLB", "'DHPT' = 0"), 1u);
}

}  // namespace
