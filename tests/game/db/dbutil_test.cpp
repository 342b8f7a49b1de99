// Database utilities on a live vrdb built from readable sources: the
// constants buffer layout, mode backups, favourite driver, enum display
// texts, the demo race and the size-counting backend.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_local.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sort/sort.h"
#include "dbbuild/dbbuild.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/world/carphys_local.h"
#include "game/time/gamerand.h"
#include "platform/byteorder.h"
#include "platform/memmap.h"
#include "qdbstmt/qdbstmt.h"
#include "support/db_engine.h"

namespace {
constexpr u32 Ref4(const char (&s)[5]) {
  return (u32(u8(s[0])) << 24) | (u32(u8(s[1])) << 16) | (u32(u8(s[2])) << 8) | u32(u8(s[3]));
}

class VrDb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x400000));
    SortInit();
  }
  void TearDown() override {
    DBCShutdown();
    SortShutdown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdown();
  }
  void Load(const char* source) {
    ASSERT_TRUE(TestDbLoadSource(source));
  }
  template <class... A>
  QDbErrorE Run(const std::string& readable, A... args) {
    return QDbCompilePerformOp(nullptr, QDbStmt(readable).c_str(), args...);
  }
  // The (DIRD -> DIAR) rows of the race-wins table or a backup of it, or the
  // (FIDS -> NLRS) rows of the gameplay settings or a backup of them.
  std::map<s32, s32> Rows(u32 table) {
    const bool settings = table == Ref4("PPGS") || table == Ref4("QPGS") || table == Ref4("ESGS");
    std::map<s32, s32> out;
    QDbExprCursor_t c{};
    if (Run("declare :cursor cursor for select * from :ref", &c, table) != QDB_ERROR_NONE) {
      QDbSQLDestroyCursor(&c);
      return out;
    }
    s32 d = 0, v = 0;
    const char* fetch = settings ? "fetch next :cursor 'FIDS' into :i32 and 'NLRS' into :i32"
                                 : "fetch next :cursor 'DIRD' into :i32 and 'DIAR' into :i32";
    while (Run(fetch, &c, &d, &v) == QDB_ERROR_NONE) out[d] = v;
    QDbSQLDestroyCursor(&c);
    return out;
  }
  // The race the game info names.
  u16 FnigRace() {
    u16 race = 0;
    Run("select 'DIAR' into :u16 from 'FNIG'", &race);
    return race;
  }
  static s32 Slot(u32 i) { return s32(plat::be32(DBC_Buffer + 4 * i)); }
  static f32 FSlot(u32 i) { return plat::bef32(DBC_Buffer + 4 * i); }
};

// ---- constants buffer -------------------------------------------------------
const char* const kConstSource = R"(
table TSNC 8
col MANT string 64
col BDRO string 64
row "ABAT" "RDRO"
row "RTST" ""
row "PMET" ""
row "BBAT" ""
table TABA 8
col ZETA int 32
col ORDR uint 8
col NAME string 64
col ALFA float 32
row -7 2 "c" 2.5
row 5 0 "a" 0.5
row 6 1 "b" 1.5
table TSTR 4
col NAME string 64
col TEXT string 64
row "x" "y"
table TEMP 4
col VALU int 32
table TABB 4
col BBBB uint 16
col AAAA int 32
row 9 -1
)";

TEST_F(VrDb, ConstantsFollowCatalogueOrderColumnAndIdOrderSkippingStrings) {
  Load(kConstSource);
  ASSERT_EQ(DBCInit(), 0);
  ASSERT_NE(DBC_Buffer, nullptr);
  // TABA by ORDR (which takes no slot): ALFA then ZETA; NAME skipped.
  EXPECT_EQ(FSlot(0), 0.5f);
  EXPECT_EQ(Slot(1), 5);
  EXPECT_EQ(FSlot(2), 1.5f);
  EXPECT_EQ(Slot(3), 6);
  EXPECT_EQ(FSlot(4), 2.5f);
  EXPECT_EQ(Slot(5), -7);
  // TSTR (strings only) and TEMP (no rows) add nothing: TABB follows.
  EXPECT_EQ(Slot(6), -1);
  EXPECT_EQ(Slot(7), 9);
  EXPECT_EQ(Slot(8), 0);
}

TEST_F(VrDb, ConstantsRefreshRewritesTheSameBlockAndKeepsItWhenTheCatalogueFails) {
  Load(kConstSource);
  ASSERT_EQ(DBCRefresh(), 0);
  u8* first = DBC_Buffer;
  std::vector<u8> before(first, first + DBC_BUFFER_BYTES);
  ASSERT_EQ(DBCRefresh(), 0);
  EXPECT_EQ(DBC_Buffer, first);
  EXPECT_EQ(std::vector<u8>(first, first + DBC_BUFFER_BYTES), before);
  ASSERT_EQ(Run("update 'TABB' set 'AAAA' = 44"), QDB_ERROR_NONE);
  ASSERT_EQ(DBCRefresh(), 0);
  EXPECT_EQ(DBC_Buffer, first);
  EXPECT_EQ(Slot(6), 44);
  ASSERT_EQ(QDbTblDestroy(DB_VRDB, Ref4("TSNC")), QDB_ERROR_NONE);
  EXPECT_NE(DBCRefresh(), 0);
  EXPECT_EQ(Slot(6), 44);
  EXPECT_EQ(DBCShutdown(), 0);
  EXPECT_EQ(DBC_Buffer, nullptr);
}

// The buffer's block may be one a loading picture just gave back: the slots
// the disc's tables do not reach must read 0 (the readers' "missing"), not
// the picture's texels, or the cars race on made-up grip.
TEST_F(VrDb, ConstantsSlotsNoTableReachesReadZeroOverAReusedBlock) {
  Load(kConstSource);
  // A freed block full of positive floats (0.25) where the buffer will go;
  // the guard after it keeps the freed block from joining the free tail.
  void* picture = MemHAllocMem(MEM_HEAP_MAIN, DBC_BUFFER_BYTES, 0, 0);
  void* guard = MemHAllocMem(MEM_HEAP_MAIN, 64, 0, 0);
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(guard, nullptr);
  for (u32 i = 0; i < DBC_BUFFER_BYTES / 4; ++i) plat::put_be32(static_cast<u8*>(picture) + 4 * i, 0x3E800000u);
  MemFree(picture);
  ASSERT_EQ(DBCInit(), 0);
  ASSERT_EQ(static_cast<void*>(DBC_Buffer), picture) << "the buffer did not take the freed block";
  EXPECT_EQ(Slot(7), 9);
  for (u32 i = 8; i < DBC_BUFFER_BYTES / 4; ++i) ASSERT_EQ(Slot(i), 0) << "slot " << i;
  // So the car physics take their built-in surfaces and curve.
  EXPECT_EQ(carphys::SurfaceGrip(0), 1.0f);
  EXPECT_EQ(carphys::SurfaceGrip(1), 0.6f);
  EXPECT_EQ(carphys::SurfaceRollResist(2), 30.0f);
  EXPECT_EQ(carphys::MomentumCurve(5), 0.5f);

  // A refresh after a table lost its rows leaves no stale slot behind.
  ASSERT_EQ(Run("delete from 'TABB'"), QDB_ERROR_NONE);
  ASSERT_EQ(DBCRefresh(), 0);
  EXPECT_EQ(Slot(5), -7);
  EXPECT_EQ(Slot(6), 0);
  EXPECT_EQ(Slot(7), 0);
  MemFree(guard);
}

TEST_F(VrDb, CompareRefsSortsIdsAscending) {
  u32 ids[] = {Ref4("ZETA"), Ref4("ALFA"), Ref4("NAME"), Ref4("ABCD")};
  // The reversed compare with a descending call sorts upward.
  SortArray(SORT_TYPE_BUBBLE, ids, 4, 4, [](void* a, void* b) { return s32(DbUtilCompareRefs(a, b)); }, nullptr,
            nullptr, 0);
  EXPECT_EQ(ids[0], Ref4("ABCD"));
  EXPECT_EQ(ids[1], Ref4("ALFA"));
  EXPECT_EQ(ids[2], Ref4("NAME"));
  EXPECT_EQ(ids[3], Ref4("ZETA"));
}

// ---- backups ------------------------------------------------------------------
TEST_F(VrDb, SeasonBackupBringsTheQuickRaceStateBackUnlessAskedNotTo) {
  Load(dbbuild::kVeltraSource);
  const u32 NIWR = Ref4("NIWR"), SNWR = Ref4("SNWR"), PPGS = Ref4("PPGS"), QPGS = Ref4("QPGS"), ESGS = Ref4("ESGS");
  ASSERT_EQ(Run("update 'NIWR' set 'DIAR' = 77"), QDB_ERROR_NONE);
  ASSERT_EQ(Run("insert into 'QPGS' set 'FIDS' = 1 and 'NLRS' = 2"), QDB_ERROR_NONE);
  auto working = Rows(PPGS);
  DbUtilBackupData(4, 1);
  EXPECT_FALSE(Rows(NIWR).empty());
  EXPECT_EQ(Rows(SNWR), Rows(NIWR));
  EXPECT_EQ(Rows(ESGS), working);
  EXPECT_EQ(Rows(PPGS), working);  // left as it was
  DbUtilBackupData(4, 0);
  EXPECT_EQ(Rows(PPGS), Rows(QPGS));
  EXPECT_EQ(Rows(PPGS), (std::map<s32, s32>{{1, 2}}));
}

TEST_F(VrDb, RestoreParksTheQuickRaceStateAndQuickRaceRestoreDoesNotRecurse) {
  Load(dbbuild::kVeltraSource);
  const u32 PPGS = Ref4("PPGS"), QPGS = Ref4("QPGS"), ESGS = Ref4("ESGS");
  ASSERT_EQ(Run("insert into 'QPGS' set 'FIDS' = 1 and 'NLRS' = 2"), QDB_ERROR_NONE);
  DbUtilRestoreData(3, 0);
  EXPECT_EQ(Rows(PPGS), (std::map<s32, s32>{{1, 2}}));
  EXPECT_EQ(Rows(QPGS), (std::map<s32, s32>{{1, 2}}));
  ASSERT_EQ(Run("insert into 'ESGS' set 'FIDS' = 5 and 'NLRS' = 6"), QDB_ERROR_NONE);
  DbUtilRestoreData(4, 0);
  EXPECT_EQ(Rows(QPGS), (std::map<s32, s32>{{1, 2}}));  // parked
  EXPECT_EQ(Rows(PPGS), Rows(ESGS));
  EXPECT_EQ(Rows(PPGS), (std::map<s32, s32>{{5, 6}}));
  // Other groups do nothing.
  DbUtilBackupData(7, 0);
  DbUtilRestoreData(7, 0);
  EXPECT_EQ(Rows(PPGS), (std::map<s32, s32>{{5, 6}}));
}

TEST_F(VrDb, BackupListsPairEveryModeTableAndPlayOffHasNoNwhs) {
  int n[4] = {};
  for (int i = 0; aDbUtilBackupLists[i]; ++i)
    for (const DbUtilTablePair_t* p = aDbUtilBackupLists[i]; p->backup; ++p) ++n[i];
  // The sixteen (play-off fifteen) shared tables, then our pairs: the career
  // five, the season one.
  EXPECT_EQ(n[0], 16 + 5);
  EXPECT_EQ(n[1], 16 + 1);
  EXPECT_EQ(n[2], 15);
  EXPECT_EQ(n[3], 1);
  EXPECT_EQ(aCareerTables[15].source, Ref4("FNIG"));
  EXPECT_EQ(aSeasonTables[15].source, Ref4("FNIG"));
  for (const DbUtilTablePair_t* p = aDravinTables; p->backup; ++p) {
    EXPECT_NE(p->source, Ref4("NWHS"));
    EXPECT_NE(p->source, Ref4("NWNW"));
  }
  const auto pairs = [](const DbUtilTablePair_t* list) {
    std::map<u32, u32> m;
    for (const DbUtilTablePair_t* p = list; p->backup; ++p) m[p->source] = p->backup;
    return m;
  };
  const std::map<u32, u32> career = pairs(aCareerTables), season = pairs(aSeasonTables);
  EXPECT_EQ(career.at(Ref4("NWNW")), Ref4("CNWN"));
  EXPECT_EQ(career.at(Ref4("GRGC")), Ref4("CRGC"));
  EXPECT_EQ(career.at(Ref4("RACC")), Ref4("CACC"));
  EXPECT_EQ(career.at(Ref4("LAPC")), Ref4("CAPC"));
  EXPECT_EQ(career.at(Ref4("SRAC")), Ref4("CRAC"));
  EXPECT_EQ(season.at(Ref4("NWNW")), Ref4("SNWN"));
  EXPECT_EQ(season.count(Ref4("SRAC")), 0u);
}

// Our pairs on the sample database: a career's car popularity and a season's
// open winners come back from their own backups, whatever ran between.
TEST_F(VrDb, CareerCarsAndSeasonOpenWinnersComeBackFromTheirOwnBackups) {
  Load(dbbuild::kVeltraSource);
  const auto popularity = [&] {
    s32 v = -1;
    Run("select 'POPD' into :i32 from 'SRAC' where 'DIRC' = 0", &v);
    return v;
  };
  const auto openWinner = [&](s32 year) {
    s32 d = -1;
    Run("select 'DIRD' into :i32 from 'NWNW' where 'RAEY' = :i32", &d, year);
    return d;
  };
  ASSERT_EQ(Run("update 'SRAC' set 'POPD' = 5 where 'DIRC' = 0"), QDB_ERROR_NONE);
  DbUtilBackupData(5, 1);
  ASSERT_EQ(Run("insert into 'NWNW' set 'RAEY' = 2005 and 'DIRD' = 111"), QDB_ERROR_NONE);
  DbUtilBackupData(4, 1);
  ASSERT_EQ(Run("update 'SRAC' set 'POPD' = 9 where 'DIRC' = 0"), QDB_ERROR_NONE);
  ASSERT_EQ(Run("delete from 'NWNW'"), QDB_ERROR_NONE);
  DbUtilRestoreData(4, 1);
  EXPECT_EQ(openWinner(2005), 111);
  EXPECT_EQ(popularity(), 9);  // the season keeps no copy of the cars
  DbUtilRestoreData(5, 1);
  EXPECT_EQ(popularity(), 5);
  EXPECT_EQ(openWinner(2005), -1);  // the career's open winners: the shipped two
  EXPECT_EQ(openWinner(2004), 105);
}

// ---- favourite driver and display texts ----------------------------------------
TEST_F(VrDb, FavouriteDriverSetGetAndClear) {
  Load(dbbuild::kVeltraSource);
  int driver = 0, series = 0;
  EXPECT_FALSE(FavoriteDriverGet(&driver, &series));
  ASSERT_EQ(FavoriteDriverSet(112, 2), 0);
  EXPECT_TRUE(FavoriteDriverGet(&driver, &series));
  EXPECT_EQ(driver, 112);
  EXPECT_EQ(series, 2);
  ASSERT_EQ(FavoriteDriverClear(), 0);
  EXPECT_FALSE(FavoriteDriverGet(&driver, &series));
  EXPECT_EQ(driver, -1);
  EXPECT_EQ(series, -1);
  QDbTblDestroy(DB_VRDB, Ref4("CDVF"));
  EXPECT_FALSE(FavoriteDriverGet(&driver, &series));
}

TEST_F(VrDb, EnumDisplayFindsTheTextOrReturnsTheQueryError) {
  Load(dbbuild::kVeltraSource);
  char out[64] = "junk";
  EXPECT_EQ(DbGetEnumDisplay(Ref4("NSER"), 2, out), 0);
  EXPECT_STREQ(out, "Hauler Circuit");
  std::strcpy(out, "junk");
  EXPECT_EQ(DbGetEnumDisplay(Ref4("NSER"), 9, out), int(QDB_ERROR_NOROWRESOLVE));
  EXPECT_STREQ(out, "");
}

// ---- demo race --------------------------------------------------------------------
const char* const kDemoSource = R"(
table ECAR 8
col DIAR uint 16
col HCDR int 8
col SRES int 8
row 10 1 0
row 11 0 0
row 12 3 0
table SRAC 8
col DIRC uint 16
col SRES int 8
col CRCC uint 8
col PYTC uint 8
col TACD uint 8
row 1 1 1 0 0
row 2 0 1 3 0
row 3 0 1 0 0
row 4 0 1 0 0
table PMRC 8
col DIRC uint 16
col DILP int 8
col TTSD int 8
row 1 5 -1
row 2 5 -1
row 3 5 -1
row 4 5 0
table FNIG 1
col DIAR uint 16
col DIRT int 32
col LPMN uint 8
col LLPN uint 8
col PYTR uint 8
row 0 0 0 0 0
)";

TEST_F(VrDb, DemoRacePicksByWeightAndSetsTheFieldUp) {
  Load(kDemoSource);
  const u32 seed = 1234;
  InitRand(seed);
  std::map<u16, int> picks;
  for (int i = 0; i < 200; ++i) {
    DbUtilStartDemoRace();
    picks[FnigRace()]++;
  }
  DeInitRand();
  EXPECT_EQ(picks.count(11), 0u) << "seed " << seed;  // weight 0 never
  EXPECT_GT(picks[12], picks[10]) << "seed " << seed;
  EXPECT_EQ(picks[10] + picks[12], 200) << "seed " << seed;
  EXPECT_EQ(GameGetGameMode(), 3);
  u8 a = 0, b = 0, c = 0;
  ASSERT_EQ(Run("select 'LPMN' into :u8 and 'LLPN' into :u8 and 'PYTR' into :u8 from 'FNIG'", &a, &b, &c),
            QDB_ERROR_NONE);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 4);
  // Series 0: car 2 is of type 3, so car 3 is the player's; the series'
  // unset starts become 2, a set one stays.
  s8 player[5] = {}, start[5] = {};
  for (u32 car = 1; car <= 4; ++car)
    ASSERT_EQ(Run("select 'DILP' into :i8 and 'TTSD' into :i8 from 'PMRC' where 'DIRC' = :u32", &player[car],
                  &start[car], car),
              QDB_ERROR_NONE);
  EXPECT_EQ(player[1], -1);
  EXPECT_EQ(player[2], -1);
  EXPECT_EQ(player[3], 0);
  EXPECT_EQ(player[4], -1);
  EXPECT_EQ(start[1], -1);
  EXPECT_EQ(start[2], 2);
  EXPECT_EQ(start[3], 2);
  EXPECT_EQ(start[4], 0);
}

// Weights 1 (race 10) and 3 (race 12): draw 0 picks the first, draws 1 to 3
// the second. The draws are replayed from the same seed to know each one.
TEST_F(VrDb, DemoRaceWeightDrawPicksTheRaceWhoseWeightItFallsIn) {
  Load(kDemoSource);
  bool seen[4] = {};
  for (u32 seed = 1; seed <= 64; ++seed) {
    InitRand(seed);
    // Only series 0 has weighted races: draws repeat until it comes up.
    for (int i = 0; i < 16 && Rand32(4) != 0; ++i) {
    }
    const s32 draw = Rand32(4);
    DeInitRand();
    seen[draw] = true;
    InitRand(seed);
    DbUtilStartDemoRace();
    DeInitRand();
    EXPECT_EQ(FnigRace(), draw == 0 ? 10 : 12) << "seed " << seed << " draw " << draw;
  }
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(seen[d]) << "draw " << d << " never came up";
}

TEST_F(VrDb, DemoRaceWithNoWeightedRaceEndsAndLeavesNoQuery) {
  Load(R"(
table ECAR 4
col DIAR uint 16
col HCDR int 8
col SRES int 8
row 1 0 0
table FNIG 1
col DIAR uint 16
col DIRT int 32
row 5 0
)");
  InitRand(99);
  DbUtilStartDemoRace();
  DeInitRand();
  EXPECT_EQ(FnigRace(), 0xFFFF);
  EXPECT_EQ(_qDbQueries, nullptr);
}

// ---- size-counting backend --------------------------------------------------------
TEST_F(VrDb, CountingBackendCountsExactlyTheBytesWritten) {
  Load(dbbuild::kVeltraSource);
  u32 counter = 12345;
  ASSERT_EQ(QDbSave(DB_VRDB, &counter, &qdb_SizeCalcCallback), QDB_ERROR_NONE);
  ASSERT_GT(counter, 0u);
  std::vector<u8> buf(counter);
  QDbIOMemSpecT where{buf.data(), 0, counter, 0};
  EXPECT_EQ(QDbSave(DB_VRDB, &where, &qdbiomemCallback), QDB_ERROR_NONE);  // fills the buffer exactly
  std::vector<u8> bigger(counter + 1);
  QDbIOMemSpecT where2{bigger.data(), 0, counter + 1, 0};
  EXPECT_EQ(QDbSave(DB_VRDB, &where2, &qdbiomemCallback), QDB_ERROR_IO_FAILED);

  const QDbIOCallback_t& io = qdb_SizeCalcCallback;
  EXPECT_EQ(io.fPadding(counter), 0u);
  EXPECT_EQ(io.fSeek, nullptr);
  u8 state[128] = {};
  EXPECT_EQ(io.fOpen(state, 0, nullptr, 0), QDB_ERROR_IO_FAILED);
  u32 done = 0;
  EXPECT_EQ(io.fWrite(state, buf.data(), 4, &done), QDB_ERROR_BADARGUMENT);
  EXPECT_EQ(io.fRead(state, buf.data(), 4, &done), QDB_ERROR_BADARGUMENT);
  EXPECT_EQ(io.fClose(state), QDB_ERROR_NONE);
}
}  // namespace
