// The sample database as built for the disc: the tables and columns the game
// reads by fixed id with their types, the race ids the modes name in the
// series they expect, the lightning challenges' shapes, and no real-world
// series or sponsor word in any text.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "dbbuild/careertables.h"
#include "dbbuild/dbbuild.h"
#include "dbbuild/seasontables.h"
#include "kmvenc/kmvenc.h"
#include "game/render/carobj_local.h"
#include "platform/memmap.h"
#include "qdbstmt/qdbstmt.h"
#include "resfile/uiart.h"
#include "support/db_engine.h"

namespace {
constexpr u32 kDb = 0x76726462u;  // vrdb

u32 Ref4(const std::string& s) {
  return (u32(u8(s[0])) << 24) | (u32(u8(s[1])) << 16) | (u32(u8(s[2])) << 8) | u32(u8(s[3]));
}
std::string Name4(u32 id) {
  return {char(id >> 24), char(id >> 16), char(id >> 8), char(id)};
}

class SampleDb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x400000));
  }
  void TearDown() override {
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdown();
  }
  void Load(const char* source) {
    std::vector<u8> image;
    std::string error;
    ASSERT_TRUE(dbbuild::BuildImage(source, &image, &error)) << error;
    QDbDestroy(kDb);
    ASSERT_EQ(QDbCreate(kDb, 0xB4000), QDB_ERROR_NONE);
    ASSERT_EQ(QDbExtLoadFromMemory(kDb, image.data(), u32(image.size()), QDB_LOADTYPE_REPLACE), QDB_ERROR_NONE);
    QDbTblDefaultDbPop();
    ASSERT_EQ(QDbTblDefaultDbPush(kDb, nullptr, nullptr), QDB_ERROR_NONE);
  }
  template <class... A>
  QDbErrorE Run(const std::string& readable, A... args) {
    return QDbCompilePerformOp(nullptr, QDbStmt(readable).c_str(), args...);
  }
  std::vector<QDbColDef_t> Columns(u32 table) {
    std::vector<QDbColDef_t> defs(256);
    u32 n = u32(defs.size());
    if (QDbTblColEnum(kDb, table, defs.data(), &n) != QDB_ERROR_NONE) return {};
    defs.resize(n);
    return defs;
  }
  // Every text of every string column of every table.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    u32 tables[256];
    u32 n = 256;
    if (QDbTblEnum(kDb, tables, &n) != QDB_ERROR_NONE) return out;
    for (u32 t = 0; t < n; ++t) {
      for (const QDbColDef_t& c : Columns(tables[t])) {
        if (c.eType != QDB_COLTYPE_STRING) continue;
        QDbExprCursor_t cur{};
        if (Run("declare :cursor cursor for select * from :ref", &cur, tables[t]) != QDB_ERROR_NONE) {
          QDbSQLDestroyCursor(&cur);
          continue;
        }
        char text[512] = {};
        const std::string fetch = "fetch next :cursor '" + Name4(c.ref) + "' into :str";
        while (Run(fetch, &cur, text) == QDB_ERROR_NONE) out.push_back(text);
        QDbSQLDestroyCursor(&cur);
      }
    }
    return out;
  }
};

enum Kind { I, U, F, S };

struct ColumnCase {
  const char* table;
  const char* column;
  Kind kind;
};

// Tables and columns read by fixed id: game info and settings, races and
// rates, cars and drivers, qualifying, the race weekend's sizes.
const ColumnCase kColumns[] = {
    {"FNIG", "DIAR", U}, {"FNIG", "DIRT", I}, {"FNIG", "LPMN", U}, {"FNIG", "LLPN", U}, {"FNIG", "SRES", I},
    {"FNIG", "PYTR", U}, {"GLRP", "DIAR", U}, {"GLRP", "DICP", I}, {"GLRP", "DICC", I}, {"GLRP", "TLPC", U},
    {"DOMG", "RTSS", U}, {"DOMG", "TSHC", U}, {"LPGC", "FIDS", I}, {"LPGC", "NLRS", U}, {"LPGC", "TIPS", I}, {"LPGC", "MADS", I},
    {"LPGC", "LEYS", I}, {"LPGC", "PMCS", U}, {"LPGC", "CIAM", U}, {"LPGC", "FFID", I}, {"LPGC", "ISSA", U},
    {"PPGS", "FFID", I}, {"PPGS", "FIDS", I}, {"PGSO", "FIDS", I}, {"FFID", "FFID", I}, {"FFID", "FIDS", I},
    {"FFID", "MADS", I}, {"FFID", "TIPS", I}, {"FFID", "LEYS", I}, {"FFID", "HTAS", U}, {"SIAD", "LVLS", I},
    {"SIAC", "LVLS", I}, {"ECAR", "DIAR", U}, {"ECAR", "PALR", I}, {"ECAR", "SRES", I}, {"ECAR", "YTSA", I},
    {"ECAR", "DIRT", I}, {"ECAR", "TCPE", I}, {"ECAR", "HCDR", I}, {"ECAR", "MANR", S}, {"ECAR", "WNCR", U},
    {"ECAR", "LESR", I}, {"ECAR", "ROSR", I}, {"ECAR", "TINR", U}, {"ECAR", "RUPR", I}, {"FRTP", "WT40", F},
    {"FRTP", "RF40", F}, {"FRTP", "WT80", F}, {"FRTP", "RF80", F}, {"FRTP", "WT21", F}, {"FRTP", "RF21", F},
    {"FRTP", "WT52", F}, {"FRTP", "RF52", F}, {"FRTP", "WT05", F}, {"FRTP", "RF05", F}, {"FRTP", "T001", F},
    {"FRTP", "F001", F}, {"SWIA", "40SW", F}, {"SWIA", "00SW", F}, {"WTIA", "52SW", F}, {"WFIA", "05SW", F},
    {"MIRG", "NLRS", I}, {"MIRG", "TCPG", I}, {"LESR", "SRES", I}, {"LESR", "RMUN", I}, {"SAEC", "DILP", I},
    {"SAEC", "SEBS", U}, {"SAEC", "HTAS", U}, {"NOCC", "NAHC", U}, {"NOCC", "GFCC", U}, {"NOCC", "BIVS", U},
    {"SIDC", "DILP", I}, {"SIDC", "SCDS", U}, {"SIDC", "MACS", I}, {"SIDC", "VOFS", U}, {"SIDC", "TSAG", U}, {"SIDC", "NISP", U},
    {"PMRC", "DIRC", U},
    {"PMRC", "DIRD", I}, {"PMRC", "DILP", I},
    {"PMRC", "NTSC", U}, {"PMRC", "TTSD", I}, {"PMRC", "CRCC", U}, {"SRAC", "DIRC", U}, {"SRAC", "SRES", I},
    {"SRAC", "TACD", U}, {"SRAC", "LDMC", I}, {"SRAC", "POPD", I}, {"SRAC", "PYTC", U}, {"RACD", "DIRC", U},
    {"RACD", "DRCD", U}, {"RACD", "CLES", U}, {"KSRC", "DIRC", U}, {"KSRC", "PTSC", U}, {"KSRC", "YKSC", U},
    {"KSRC", "NXTC", U}, {"RVRD", "DIRD", I}, {"RVRD", "MANF", S}, {"RVRD", "MANL", S}, {"ERPP", "DIRC", U},
    {"ERPP", "DICD", U}, {"ERPP", "2IRC", U}, {"ERPP", "2ICD", U}, {"SQRD", "SRES", I}, {"SQRD", "DIRD", I},
    {"SQRD", "TPAL", I}, {"GSQD", "DHPT", U}, {"GSQD", "SRES", I}, {"GSQD", "MITP", F}, {"GSQD", "DRPS", F},
    {"GSQD", "LOPR", F}, {"GSQD", "LOPV", F}, {"GSQD", "LOPL", F}, {"GSQD", "LUMR", F}, {"GSQD", "LUMV", F},
    {"GSQD", "LUML", F}, {"LKSD", "DIRD", I}, {"LKSD", "PYTT", I}, {"LKSD", "LKSD", I}, {"SSRD", "DIRD", I},
    {"SSRD", "SRES", I}, {"SSRD", "RAEY", I}, {"SSRD", "KNRC", I}, {"TMSQ", "CPSQ", I}, {"TMSQ", "DNSQ", I},
    {"TMSQ", "BMSQ", I}, {"NWNW", "RAEY", I}, {"NWNW", "DIRD", I}, {"NSER", "LAVE", I}, {"NSER", "SIDE", S},
    // Race statistics: season earnings, all-star purses, the career economy, lap records.
    {"SSRD", "NRAE", I}, {"SSRD", "DIRF", I}, {"SSRD", "SPRF", U}, {"SPSA", "DIRD", I}, {"SPSA", "RPSA", I},
    {"PERE", "BPRE", I}, {"PERE", "WRRE", I}, {"MTLB", "TPAL", I}, {"MTLB", "DHPT", U}, {"SHLB", "TPAL", I},
    {"SHLB", "SRES", I},
    // AI decisions: stored respect, error and breakdown planning, pit fuel levels.
    {"PRPA", "DIRD", I}, {"PRPA", "DILP", I}, {"PRPA", "PSER", U}, {"PRPA", "VERP", U}, {"SERD", "DIRO", I},
    {"SERD", "PSER", U}, {"REIA", "NLRS", U}, {"REIA", "RORE", I}, {"REIA", "ENVA", F}, {"REIA", "VLLP", F},
    {"OBRE", "DHPT", U}, {"CLRE", "FOOI", I}, {"DBIA", "DBNA", F}, {"MESA", "OMFW", F}, {"MESA", "OMSP", F},
    {"PFIA", "FLMP", F}, {"PFIA", "FLWO", F},
    // Caution laps by race length.
    {"ECAR", "4LCN", U}, {"ECAR", "8LCN", U}, {"ECAR", "21CN", U}, {"ECAR", "52CN", U}, {"ECAR", "05CN", U},
    {"ECAR", "001N", U},
    // The season: calendars, schedule, date, points, statistics, awards, history.
    {"DTSS", "KEEW", U}, {"DTSS", "YYAD", U}, {"DTSS", "DIAR", U}, {"DTSS", "SCAR", U}, {"SMNS", "KEEW", U},
    {"SMNS", "DIAR", U}, {"SMNS", "SCAR", U}, {"SMNS", "YTSS", I}, {"DHCS", "ETTA", U}, {"TDES", "RAEY", U},
    {"STNP", "STNP", I}, {"STES", "YTSS", I}, {"RDHC", "KNRC", I}, {"RDHC", "DIRD", I}, {"SSRD", "KRCP", I},
    {"SSRD", "NIFR", I}, {"SSRD", "RTSR", I}, {"SSRD", "NIWN", I}, {"SSRD", "5POT", I}, {"SSRD", "01PT", I},
    {"SSRD", "SPST", I}, {"SSRD", "SPFT", I}, {"SSRD", "PNFB", I}, {"SSRD", "DPST", F}, {"SSRD", "DLLN", I},
    {"SSRD", "PALN", I}, {"SRRD", "TNPC", I}, {"SRRD", "UNOB", I}, {"RAWA", "AWER", I}, {"LMSF", "CPSF", I},
    {"TSRD", "LOPN", I}, {"NIWP", "RAEY", I}, {"DTWA", "TSWA", S}, {"YKWA", "RAWA", I}, {"PMRC", "YTER", I},
    {"PMRC", "RYKR", I}, {"PMRC", "SAFC", I}, {"RVRD", "TADB", U}, {"RVRD", "NOMB", U}, {"RVRD", "REYB", I},
    {"RVRD", "YTIC", S}, {"RVRD", "TATS", S},
    // Trophies: a race's trophy, their look, and the two tables of trophies won.
    {"ECAR", "DIHT", I}, {"KLMT", "DIHT", I}, {"KLMT", "MURT", I}, {"KLMT", "HTRT", I}, {"KLMT", "SURT", F},
    {"PORT", "DIHT", I}, {"PORT", "AVAI", U}, {"PORT", "RAEY", U}, {"PORT", "TNOM", U}, {"PORT", "YYAD", U},
    {"PRTC", "DIHT", I}, {"PRTC", "RAEY", U}, {"PRTC", "TNOM", U}, {"PRTC", "YYAD", U},
    // Style points: the bank, the achievements completed, each one's points.
    {"AAPS", "TPTS", I}, {"AAPS", "APTS", I}, {"ATPS", "IITS", I}, {"ATPS", "CATS", U}, {"LTPS", "IITS", I},
    {"LTPS", "TPTS", I},
    // Reward cards: each card unlocked by number and level.
    {"DCLU", "NDRC", I}, {"DCLU", "EDRC", U}, {"DCLU", "LVLC", I},
    // The cards, the names typed for the created driver, what cards open.
    {"DRAC", "NDRC", I}, {"DRAC", "LVLC", I}, {"DRAC", "TDRC", I}, {"DRAC", "MRPC", I}, {"DRAC", "DROU", I},
    {"DRAC", "TPTS", I}, {"DRAC", "RDRC", I}, {"TSUC", "SLUC", S}, {"TSUC", "NDRC", I}, {"NOPS", "DIPS", I},
    {"NOPS", "AVAI", U}, {"SRCC", "DIKS", I}, {"SRCC", "AVAI", U}, {"KCRT", "LEST", U}, {"RDLU", "DIRC", U},
    // The speed zone's saved results.
    {"SRZS", "ISZS", I}, {"SRZS", "SBRS", F}, {"SRZS", "DEMS", U},
};

TEST_F(SampleDb, EveryFixedIdColumnExistsWithItsType) {
  Load(dbbuild::kVeltraSource);
  for (const ColumnCase& c : kColumns) {
    const std::vector<QDbColDef_t> cols = Columns(Ref4(c.table));
    ASSERT_FALSE(cols.empty()) << c.table;
    auto it = std::find_if(cols.begin(), cols.end(), [&](const QDbColDef_t& d) { return d.ref == Ref4(c.column); });
    ASSERT_NE(it, cols.end()) << c.table << "." << c.column;
    const QDbColTypeE want[] = {QDB_COLTYPE_INT, QDB_COLTYPE_UINT, QDB_COLTYPE_FLOAT, QDB_COLTYPE_STRING};
    EXPECT_EQ(it->eType, want[c.kind]) << c.table << "." << c.column;
  }
  // Working mode tables come with the columns their modes read or not at all: no
  // two-column placeholders.
  // The weekly awards hold just an award and a driver.
  for (const char* t : {"DTWA", "NIWP"}) EXPECT_GT(Columns(Ref4(t)).size(), 2u) << t;
  EXPECT_TRUE(Columns(Ref4("SQRD")).size() == 3);
}

// The autograph grades answer every percentage (0 reads the lowest grade,
// each minimum reads its own, 100 the highest) with more fans for better
// grades; a new card has no refusals counted; every series' races run on
// tracks its best-lap table lists.
TEST_F(SampleDb, AutographGradesRefusalsAndSeriesTracks) {
  Load(dbbuild::kVeltraSource);
  struct Case {
    s32 pct;
    const char* grade;
    s32 fans;
  } cases[] = {{0, "Writer's Cramp", 0},       {24, "Writer's Cramp", 0},      {25, "Scribbler", 250},
               {49, "Scribbler", 250},         {50, "Steady Hand", 1000},      {75, "Fan Favorite", 2500},
               {89, "Fan Favorite", 2500},     {90, "Signature Star", 5000},   {100, "Signature Star", 5000}};
  for (const Case& c : cases) {
    QDbExprCursor_t cur{};
    QDbReturn_t ret{};
    ASSERT_EQ(QDbCompilePerformOp(&ret,
                                  QDbStmt("declare :cursor cursor for select * from 'RGUA' where 'CPNS' <= :i32 "
                                          "order by 'CPNS' desc")
                                      .c_str(),
                                  &cur, c.pct),
              QDB_ERROR_NONE)
        << c.pct;
    char grade[256] = "";
    s32 fans = -1;
    EXPECT_EQ(Run("fetch next :cursor 'EDRG' into :str and 'SAFC' into :i32", &cur, grade, &fans), QDB_ERROR_NONE);
    QDbSQLDestroyCursor(&cur);
    EXPECT_STREQ(grade, c.grade) << c.pct;
    EXPECT_EQ(fans, c.fans) << c.pct;
  }
  s32 denied = -1;
  ASSERT_EQ(Run("select 'TDUA' into :i32 from 'ERAC'", &denied), QDB_ERROR_NONE);
  EXPECT_EQ(denied, 0);
  QDbExprCursor_t cur{};
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'ECAR'", &cur), QDB_ERROR_NONE);
  u16 race = 0;
  while (Run("fetch next :cursor 'DIAR' into :u16", &cur, &race) == QDB_ERROR_NONE) {
    s32 track = -1, series = -1;
    ASSERT_EQ(Run("select 'DIRT' into :i32 and 'SRES' into :i32 from 'ECAR' where 'DIAR' = :u32", &track, &series,
                  u32(race)),
              QDB_ERROR_NONE);
    u32 listed = 0;
    Run("select count(*) into :u32 from 'LKTI' where 'DIRT' = :i32 and 'SRES' = :i32", &listed, track, series);
    EXPECT_EQ(listed, 1u) << "race " << race << " on track " << track << " in series " << series;
  }
  QDbSQLDestroyCursor(&cur);
}

// Every race runs its cautions behind the pace car at every race length:
// at least one lap, never more at a shorter length than at a longer one.
TEST_F(SampleDb, EveryRaceHasCautionLapsForEveryRaceLength) {
  Load(dbbuild::kVeltraSource);
  const char* const columns[] = {"4LCN", "8LCN", "21CN", "52CN", "05CN", "001N"};
  QDbExprCursor_t cur{};
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'ECAR'", &cur), QDB_ERROR_NONE);
  u16 race = 0;
  u32 rows = 0;
  while (Run("fetch next :cursor 'DIAR' into :u16", &cur, &race) == QDB_ERROR_NONE) {
    ++rows;
    s32 last = 0;
    for (const char* col : columns) {
      s32 laps = -1;
      ASSERT_EQ(Run(std::string("select '") + col + "' into :i32 from 'ECAR' where 'DIAR' = :u32", &laps, u32(race)),
                QDB_ERROR_NONE)
          << race << " " << col;
      EXPECT_GE(laps, 1) << race << " " << col;
      EXPECT_LE(laps, 10) << race << " " << col;
      EXPECT_GE(laps, last) << race << " " << col;
      last = laps;
    }
  }
  QDbSQLDestroyCursor(&cur);
  EXPECT_GT(rows, 100u);
}

TEST_F(SampleDb, RacesTheModesNameSitInTheSeriesTheyExpect) {
  Load(dbbuild::kVeltraSource);
  struct Case {
    u16 race;
    s8 series, allStar;
  } cases[] = {
      // The season opener's qualifying duels, the last race before the play-off.
      {0, 0, 3}, {15, 0, 0},
      // The ten play-off races.
      {28, 0, 0}, {40, 0, 0}, {18, 0, 0}, {30, 0, 0}, {17, 0, 0}, {16, 0, 0}, {1, 0, 0}, {31, 0, 0}, {14, 0, 0},
      {22, 0, 0},
      // The all-star race, the open and the shootout.
      {60, 0, 1}, {61, 0, 4}, {62, 0, 2},
      // Races unlocked by cards.
      {84, 1, 0}, {188, 2, 0},
      // The prologue's race, in the series where the career begins.
      {85, 3, 0},
      // The testing session of the truck-class testing contract.
      {118, 2, 6},
  };
  for (const Case& c : cases) {
    s8 series = -9, type = -9;
    ASSERT_EQ(Run("select 'SRES' into :i8 and 'YTSA' into :i8 from 'ECAR' where 'DIAR' = :u32", &series, &type,
                  u32(c.race)),
              QDB_ERROR_NONE)
        << c.race;
    EXPECT_EQ(series, c.series) << c.race;
    EXPECT_EQ(type, c.allStar) << c.race;
  }
  for (u16 race = 28; race <= 40; ++race) {
    s8 series = -9;
    EXPECT_EQ(Run("select 'SRES' into :i8 from 'ECAR' where 'DIAR' = :u32", &series, u32(race)), QDB_ERROR_NONE);
    EXPECT_EQ(series, 0) << race;
  }
  // Five series, each with races and a points-race limit; the top series
  // fields 43 racers and a pace car.
  for (s32 s = 0; s < 5; ++s) {
    u32 races = 0, limit = 0;
    Run("select count(*) into :u32 from 'ECAR' where 'SRES' = :i32", &races, s);
    EXPECT_GT(races, 0u) << s;
    EXPECT_EQ(Run("select count(*) into :u32 from 'LESR' where 'SRES' = :i32", &limit, s), QDB_ERROR_NONE);
    EXPECT_EQ(limit, 1u) << s;
  }
  u32 eligible = 0, pace = 0;
  Run("select count(*) into :u32 from 'SRAC' where 'SRES' = 0 and 'PYTC' = 0 and 'CRCC' = 1", &eligible);
  Run("select count(*) into :u32 from 'SRAC' where 'PYTC' = 4", &pace);
  EXPECT_GE(eligible, 43u);
  EXPECT_EQ(pace, 1u);
  // The prologue names its race and two drivers who drive cars of its series.
  u16 prologueRace = 0;
  s32 player = -1, rival = -1;
  ASSERT_EQ(Run("select 'DIAR' into :u16 and 'DICP' into :i32 and 'DICC' into :i32 from 'GLRP'", &prologueRace,
                &player, &rival),
            QDB_ERROR_NONE);
  EXPECT_EQ(prologueRace, 85);
  for (s32 driver : {player, rival}) {
    u32 cars = 0;
    Run("select count(*) into :u32 from 'PMRC' where 'DIRD' = :i32", &cars, driver);
    EXPECT_EQ(cars, 1u) << driver;
  }
}

TEST_F(SampleDb, EveryPlayerStartsWithTheNearChaseAndTheFullFieldOfView) {
  Load(dbbuild::kVeltraSource);
  for (s32 player = 0; player < 4; ++player) {
    s8 camera = -9;
    u8 fov = 0;
    ASSERT_EQ(Run("select 'MACS' into :i8 and 'VOFS' into :u8 from 'SIDC' where 'DILP' = :i32", &camera, &fov, player),
              QDB_ERROR_NONE)
        << player;
    EXPECT_EQ(camera, 0);
    EXPECT_EQ(fov, 100);
  }
}

// A new player's race shows the HUD with its track map: layout 0 would hide it in every race.
TEST_F(SampleDb, EveryPlayerStartsWithTheFullHudAndThePassingIndicator) {
  Load(dbbuild::kVeltraSource);
  for (s32 player = 0; player < 4; ++player) {
    u8 layout = 9, passing = 9;
    ASSERT_EQ(Run("select 'TSAG' into :u8 and 'NISP' into :u8 from 'SIDC' where 'DILP' = :i32", &layout, &passing,
                  player),
              QDB_ERROR_NONE)
        << player;
    EXPECT_EQ(layout, 2) << player;
    EXPECT_EQ(passing, 1) << player;
    // The track map (0), which also brings the gap to the leader; the damage
    // map (1) hides both.
    u8 map = 9;
    ASSERT_EQ(Run("select 'PAMG' into :u8 from 'SIDC' where 'DILP' = :i32", &map, player), QDB_ERROR_NONE) << player;
    EXPECT_EQ(map, 0) << player;
  }
}

TEST_F(SampleDb, LightningChallengesCountTheirCarsAndUseJudgedTasks) {
  Load(dbbuild::kGameModeSources[0]);
  const std::vector<QDbColDef_t> cols = Columns(Ref4("LAHC"));
  ASSERT_TRUE(std::any_of(cols.begin(), cols.end(), [](const QDbColDef_t& d) { return d.ref == Ref4("SRCN"); }));
  // Task types the challenge run judges; any other leaves a task unmet forever.
  const std::vector<s32> judged = {2, 5, 9, 10, 11, 12, 13, 14};
  QDbExprCursor_t c{};
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'LAHC'", &c), QDB_ERROR_NONE);
  s32 id = 0;
  s8 cars = 0, task[5] = {};
  int challenges = 0;
  while (Run("fetch next :cursor 'DILC' into :i32 and 'SRCN' into :i8 and '1STC' into :i8 and '2STC' into :i8 and "
             "'3STC' into :i8 and '4STC' into :i8 and '5STC' into :i8",
             &c, &id, &cars, &task[0], &task[1], &task[2], &task[3], &task[4]) == QDB_ERROR_NONE) {
    ++challenges;
    EXPECT_NE(task[0], -1) << id;
    for (s8 t : task) {
      if (t != -1) {
        EXPECT_NE(std::find(judged.begin(), judged.end(), t), judged.end()) << id << " task " << int(t);
      }
    }
    u32 placed = 0;
    Run("select count(*) into :u32 from 'CAHC' where 'DILC' = :i32", &placed, id);
    EXPECT_EQ(u32(cars), placed) << id;
  }
  QDbSQLDestroyCursor(&c);
  EXPECT_GT(challenges, 0);
}

// Every challenge's video (library x 100 + item) is a colour video of the
// disc's interface library, which the front end sets up as library 0; item 1
// holds alpha and colour frames in pairs, which the front end does not ask
// for. Neighbouring challenges show different videos.
TEST_F(SampleDb, EveryChallengeHasAVideoOfTheDisc) {
  Load(dbbuild::kGameModeSources[0]);
  const s32 items = s32(kmvenc::InterfaceVideos(1).size());
  std::map<s32, std::map<s16, s16>> byTier;  // tier -> order -> video
  QDbExprCursor_t c{};
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'LAHC'", &c), QDB_ERROR_NONE);
  s32 id = 0;
  s8 tier = 0;
  s16 order = 0, video = -1;
  while (Run("fetch next :cursor 'DILC' into :i32 and 'TLSC' into :i8 and 'ROHC' into :i16 and 'IRVC' into :i16", &c,
             &id, &tier, &order, &video) == QDB_ERROR_NONE) {
    EXPECT_EQ(video / 100, 0) << id;
    EXPECT_GE(video % 100, 0) << id;
    EXPECT_LT(video % 100, items) << id;
    EXPECT_NE(video % 100, 1) << id;
    byTier[tier][order] = video;
  }
  QDbSQLDestroyCursor(&c);
  ASSERT_EQ(byTier.size(), 4u);
  for (const auto& [t, videos] : byTier) {
    s16 before = -1;
    for (const auto& [o, v] : videos) {
      EXPECT_NE(v, before) << "tier " << t << " row " << o;
      before = v;
    }
  }
}

TEST_F(SampleDb, ChallengeEventsNameTheirCarsOpenBeforeTheyCloseAndCoverEveryKind) {
  Load(dbbuild::kGameModeSources[0]);
  QDbExprCursor_t c{};
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'VEHC'", &c), QDB_ERROR_NONE);
  s32 id = 0, type = 0;
  s8 car = 0;
  f32 start = 0, end = 0;
  std::set<s32> kinds;
  while (Run("fetch next :cursor 'DILC' into :i32 and 'DNIC' into :i8 and 'PPAL' into :f32 and 'ECPL' into :f32 and "
             "'PTEC' into :i32",
             &c, &id, &car, &start, &end, &type) == QDB_ERROR_NONE) {
    EXPECT_LE(start, end) << id << " car " << int(car);
    u32 placed = 0, challenge = 0;
    Run("select count(*) into :u32 from 'CAHC' where 'DILC' = :i32 and 'DNIC' = :i32", &placed, id, s32(car));
    EXPECT_EQ(placed, 1u) << id << " car " << int(car);
    s16 first = 0, laps = 0;
    Run("select count(*) into :u32 from 'LAHC' where 'DILC' = :i32", &challenge, id);
    ASSERT_EQ(challenge, 1u) << id;
    Run("select 'UNLS' into :i16 and 'PALN' into :i16 from 'LAHC' where 'DILC' = :i32", &first, &laps, id);
    EXPECT_GE(start, f32(first - 1)) << id;
    EXPECT_LE(end, f32(laps) + 1.0f) << id;
    kinds.insert(type);
  }
  QDbSQLDestroyCursor(&c);
  EXPECT_EQ(kinds, (std::set<s32>{1, 2, 32, 64, 128, 256, 512}));
  // Four tiers of about five; the first open.
  for (s32 tier = 0; tier < 4; ++tier) {
    u32 n = 0;
    Run("select count(*) into :u32 from 'LAHC' where 'TLSC' = :i32", &n, tier);
    EXPECT_GE(n, 4u) << tier;
  }
  u32 open = 0;
  Run("select count(*) into :u32 from 'LAHC' where 'TLSC' = 0 and 'LBHC' = 1", &open);
  EXPECT_EQ(open, 5u);
  // Every judged task type is asked for somewhere.
  std::set<s32> tasks;
  for (const char* col : {"1STC", "2STC", "3STC", "4STC", "5STC"}) {
    QDbExprCursor_t t{};
    ASSERT_EQ(Run(std::string("declare :cursor cursor for select * from 'LAHC'"), &t), QDB_ERROR_NONE);
    s8 v = 0;
    while (Run(std::string("fetch next :cursor '") + col + "' into :i8", &t, &v) == QDB_ERROR_NONE) tasks.insert(v);
    QDbSQLDestroyCursor(&t);
  }
  tasks.erase(-1);
  EXPECT_EQ(tasks, (std::set<s32>{2, 5, 9, 10, 11, 12, 13, 14}));
}

// The challenge build reads these columns as floats: an integer column read so
// gives a denormal, and a "finish 5th or better" read as 7e-45 is never met.
// Places asked for are 1 or more, and no tyre is worn past half (the wear
// model's floor: below it a car crawls round and the challenge never ends).
TEST_F(SampleDb, ChallengeValuesAreFloatsPlacesCountFromOneAndTyresKeepHalfTheirTread) {
  Load(dbbuild::kGameModeSources[0]);
  const std::pair<const char*, std::vector<const char*>> floats[] = {
      {"LAHC", {"1VTC", "2VTC", "3VTC", "4VTC", "5VTC"}},
      {"CAHC", {"PPAL", "DHPM", "FOOI"}},
      {"VEHC", {"PPAL", "ECPL", "VTEC", "2VEC"}},
  };
  for (const auto& [table, names] : floats) {
    const std::vector<QDbColDef_t> cols = Columns(Ref4(table));
    for (const char* name : names) {
      auto it = std::find_if(cols.begin(), cols.end(), [&](const QDbColDef_t& d) { return d.ref == Ref4(name); });
      ASSERT_NE(it, cols.end()) << table << "." << name;
      EXPECT_EQ(it->eType, QDB_COLTYPE_FLOAT) << table << "." << name;
    }
  }
  QDbExprCursor_t c{};
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'LAHC'", &c), QDB_ERROR_NONE);
  s32 id = 0;
  s8 type[5] = {};
  f32 value[5] = {};
  int placeTasks = 0;
  while (Run("fetch next :cursor 'DILC' into :i32 and '1STC' into :i8 and '1VTC' into :f32 and '2STC' into :i8 and "
             "'2VTC' into :f32 and '3STC' into :i8 and '3VTC' into :f32 and '4STC' into :i8 and '4VTC' into :f32 and "
             "'5STC' into :i8 and '5VTC' into :f32",
             &c, &id, &type[0], &value[0], &type[1], &value[1], &type[2], &value[2], &type[3], &value[3], &type[4],
             &value[4]) == QDB_ERROR_NONE) {
    for (int t = 0; t < 5; ++t) {
      if (type[t] != 9 && type[t] != 10 && type[t] != 12) continue;
      ++placeTasks;
      EXPECT_GE(value[t], 1.0f) << id << " task " << t;
    }
  }
  QDbSQLDestroyCursor(&c);
  EXPECT_GT(placeTasks, 0);
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'CAHC'", &c), QDB_ERROR_NONE);
  s8 car = 0;
  u8 wear[4] = {};
  while (Run("fetch next :cursor 'DILC' into :i32 and 'DNIC' into :i8 and 'FLWT' into :u8 and 'FRWT' into :u8 and "
             "'RLWT' into :u8 and 'RRWT' into :u8",
             &c, &id, &car, &wear[0], &wear[1], &wear[2], &wear[3]) == QDB_ERROR_NONE)
    for (u8 w : wear) EXPECT_LE(w, 50) << id << " car " << int(car);
  QDbSQLDestroyCursor(&c);
}

TEST_F(SampleDb, AllStarSegmentPlacesAreSevenEmptyRowsWithPurses) {
  Load(dbbuild::kVeltraSource);
  struct Place {
    s32 segment, place;
  };
  for (const Place& p : {Place{1, 0}, Place{1, 1}, Place{1, 2}, Place{2, 0}, Place{2, 1}, Place{2, 2}, Place{3, 0}}) {
    u32 n = 0;
    Run("select count(*) into :u32 from 'SPSA' where 'GSSA' = :i32 and 'PSSA' = :i32 and 'DIRD' = -1 and 'RPSA' > 0",
        &n, p.segment, p.place);
    EXPECT_EQ(n, 1u) << p.segment << " " << p.place;
  }
  u32 all = 0, won = 0;
  Run("select count(*) into :u32 from 'SPSA'", &all);
  EXPECT_EQ(all, 7u);
  Run("select count(*) into :u32 from 'SRHC'", &won);
  EXPECT_EQ(won, 0u);
}

// Every sponsor names its logo, an item of the front end's sponsor logos
// (item 0 is the no-sponsor logo).
TEST_F(SampleDb, EverySponsorHasALogoInTheLibrary) {
  Load(dbbuild::kVeltraSource);
  QDbExprCursor_t cur{};
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'NIPS'", &cur), QDB_ERROR_NONE);
  s32 sponsor = 0;
  u32 rows = 0;
  const s32 logos = s32(resfile::FrontEndArtItems("SPONLOGO.DAT"));
  while (Run("fetch next :cursor 'DIPS' into :i32", &cur, &sponsor) == QDB_ERROR_NONE) {
    ++rows;
    s32 logo = -1;
    ASSERT_EQ(Run("select 'GLPS' into :i32 from 'NIPS' where 'DIPS' = :i32", &logo, sponsor), QDB_ERROR_NONE) << sponsor;
    EXPECT_GE(logo, 1) << sponsor;
    EXPECT_LT(logo, logos) << sponsor;
  }
  QDbSQLDestroyCursor(&cur);
  EXPECT_EQ(rows, 40u);
}

TEST_F(SampleDb, NoTextNamesARealWorldSeriesOrSponsor) {
  // Real racing series, sponsors, tracks and makers (single words and word
  // pairs, lower case), kept as 32-bit FNV-1a hashes so this file names none.
  static const u32 kDenied[] = {0x006A61E5u, 0x027B410Au, 0x06977AA5u, 0x11586417u, 0x1369595Cu, 0x17C0B809u, 0x1E35CA7Du, 0x232C53D0u, 0x2E6CE958u, 0x3758B91Cu, 0x53F8B472u, 0x6B8272ACu, 0x9015476Au, 0xAA3B685Du, 0xB36EB001u, 0xC075320Cu, 0xC2C7E2D1u, 0xDAF1E4A4u, 0xE9A9E3A1u, 0xF1ED7E3Eu, 0xF542BDC8u, 0xF9B9CBB7u, 0xFA56340Fu, 0xFDC4A098u};
  auto fnv = [](const std::string& w) {
    u32 h = 0x811C9DC5u;
    for (char ch : w) h = (h ^ u8(ch)) * 0x01000193u;
    return h;
  };
  auto denied = [&](const std::string& w) { return std::find(std::begin(kDenied), std::end(kDenied), fnv(w)) != std::end(kDenied); };
  std::vector<const char*> sources = {dbbuild::kVeltraSource};
  for (const char* s : dbbuild::kGameModeSources) sources.push_back(s);
  for (const char* source : sources) {
    Load(source);
    const std::vector<std::string> texts = Texts();
    if (source == dbbuild::kVeltraSource) {
      EXPECT_GT(texts.size(), 300u);
    }
    for (const std::string& text : texts) {
      // Case-blind whole words: letters, digits and apostrophes.
      std::vector<std::string> words(1);
      for (char ch : text) {
        if (std::isalnum(u8(ch)) || ch == '\'') words.back() += char(std::tolower(u8(ch)));
        else if (!words.back().empty()) words.emplace_back();
      }
      for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].empty()) continue;
        EXPECT_FALSE(denied(words[i])) << text;
        if (i + 1 < words.size() && !words[i + 1].empty()) {
          EXPECT_FALSE(denied(words[i] + " " + words[i + 1])) << text;
        }
      }
    }
  }
}

// Results and the spotter name cars by number: within a series every car that
// can be in a field carries numbers of its own in every paint scheme, except
// the pairs the field selection never puts in one field (a legend and the car
// whose number it shares).
// Production-car races draw their own bodies: every series-4 car races one
// of the production models 9-16, and each of the eight is raced.
// The cars' environment reflection is cut into the sample's 5 bands a lap
// (stored doubled, as the car transforms read it).
TEST_F(SampleDb, CarsReadTheirScrollIntervalFromItsTable) {
  Load(dbbuild::kVeltraSource);
  u8 value = 0;
  ASSERT_EQ(Run("select 'TNIS' into :u8 from 'CSVE'", &value), QDB_ERROR_NONE);
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(CarObjReadEnvScrollIntervals(), 10u);
}

TEST_F(SampleDb, ProductionCarsRaceTheEightProductionModels) {
  Load(dbbuild::kVeltraSource);
  QDbExprCursor_t cur{};
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'SRAC' where 'SRES' = :i32", &cur, 4), QDB_ERROR_NONE);
  std::map<s32, u32> models;
  u16 car = 0;
  s8 model = 0;
  u32 cars = 0;
  while (Run("fetch next :cursor 'DIRC' into :u16 and 'LDMC' into :i8", &cur, &car, &model) == QDB_ERROR_NONE) {
    ++cars;
    ++models[model];
    EXPECT_TRUE(model >= 9 && model <= 16) << "car " << car << " races model " << s32(model);
  }
  QDbSQLDestroyCursor(&cur);
  EXPECT_GE(cars, 30u);
  EXPECT_EQ(models.size(), 8u);
}

TEST_F(SampleDb, EveryCarOfASeriesCarriesANumberOfItsOwn) {
  Load(dbbuild::kVeltraSource);
  std::set<std::pair<u32, u32>> sharers;
  {
    QDbExprCursor_t cur{};
    ASSERT_EQ(Run("declare :cursor cursor for select * from 'RACD'", &cur), QDB_ERROR_NONE);
    u16 a = 0, b = 0;
    while (Run("fetch next :cursor 'DIRC' into :u16 and 'DRCD' into :u16", &cur, &a, &b) == QDB_ERROR_NONE) {
      sharers.insert({a, b});
      sharers.insert({b, a});
    }
    QDbSQLDestroyCursor(&cur);
  }
  for (s32 series = 0; series < 5; ++series) {
    SCOPED_TRACE("series " + std::to_string(series));
    std::map<u32, u32> owner;  // number -> car
    u32 cars = 0;
    QDbExprCursor_t cur{};
    ASSERT_EQ(Run("declare :cursor cursor for select * from 'KSRC' inner join 'SRAC' on 'SRAC'.'DIRC' = "
                  "'KSRC'.'DIRC' where 'SRAC'.'SRES' = :i32 and 'SRAC'.'PYTC' != 4",
                  &cur, series),
              QDB_ERROR_NONE);
    u16 car = 0, number = 0;
    while (Run("fetch next :cursor 'KSRC'.'DIRC' into :u16 and 'KSRC'.'DINC' into :u16", &cur, &car, &number) ==
           QDB_ERROR_NONE) {
      ++cars;
      const auto [at, fresh] = owner.emplace(number, car);
      if (fresh || at->second == car) continue;
      EXPECT_TRUE(sharers.count({at->second, car})) << "cars " << at->second << " and " << car << " both carry #" << number;
    }
    QDbSQLDestroyCursor(&cur);
    EXPECT_GT(cars, 0u);
  }
}

}  // namespace

namespace {
struct CalendarRow {
  u32 week, day, race, sessions;
};
bool IsRaceSet(u32 s) { return s == 32 || s == 34 || s == 51 || s == 55; }
}  // namespace

// The full calendar: no day of the year holds a third session, no week a
// 17th race, and every session names a race that exists.
TEST_F(SampleDb, TheSeasonCalendarKeepsTwoSessionsADayAndSixteenRacesAWeek) {
  Load(dbbuild::kVeltraSource);
  std::vector<CalendarRow> rows;
  QDbExprCursor_t c{};
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'DTSS'", &c), QDB_ERROR_NONE);
  u8 week = 0, day = 0;
  u16 race = 0, sessions = 0;
  while (Run("fetch next :cursor 'KEEW' into :u8 and 'YYAD' into :u8 and 'DIAR' into :u16 and 'SCAR' into :u16", &c,
             &week, &day, &race, &sessions) == QDB_ERROR_NONE)
    rows.push_back({week, day, race, sessions});
  QDbSQLDestroyCursor(&c);
  ASSERT_FALSE(rows.empty());
  std::map<std::pair<u32, u32>, u32> perDay;
  std::map<u32, std::set<u32>> racesPerWeek;
  for (const CalendarRow& x : rows) {
    EXPECT_LE(++perDay[std::make_pair(x.week, x.day)], 2u) << "week " << x.week << " day " << x.day;
    EXPECT_LE(x.week, 51u);
    EXPECT_LE(x.day, 6u);
    u32 known = 0;
    Run("select count(*) into :u32 from 'ECAR' where 'DIAR' = :u32", &known, x.race);
    EXPECT_EQ(known, 1u) << x.race;
    if (x.sessions & 32) racesPerWeek[x.week].insert(x.race);
  }
  for (const auto& [w, races] : racesPerWeek) EXPECT_LE(races.size(), 16u) << "week " << w;
  // The shorter calendars name existing races too, at most 16 a week. Each
  // of their races falls on the week's Sunday, so one series of one size
  // holds at most two races a week.
  std::map<u32, u32> shortPerWeek[3];
  std::map<std::pair<s32, u32>, u32> seriesSundays[3];
  std::vector<std::pair<u32, u16>> shortRows;
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'SMNS'", &c), QDB_ERROR_NONE);
  s8 size = 0;
  while (Run("fetch next :cursor 'KEEW' into :u8 and 'DIAR' into :u16 and 'SCAR' into :u16 and 'YTSS' into :i8", &c,
             &week, &race, &sessions, &size) == QDB_ERROR_NONE) {
    EXPECT_TRUE(IsRaceSet(sessions)) << race;
    ASSERT_GE(size, 0);
    ASSERT_LE(size, 2);
    for (s32 s = size; s <= 2; ++s) EXPECT_LE(++shortPerWeek[s][week], 16u);
    shortRows.push_back({u32(week) | u32(size) << 8, race});
  }
  QDbSQLDestroyCursor(&c);
  for (const auto& [key, r] : shortRows) {
    s8 series = -1;
    ASSERT_EQ(Run("select 'SRES' into :i8 from 'ECAR' where 'DIAR' = :u32", &series, u32(r)), QDB_ERROR_NONE) << r;
    for (u32 s = key >> 8; s <= 2; ++s)
      EXPECT_LE(++seriesSundays[s][std::make_pair(s32(series), key & 0xFF)], 2u)
          << "series " << int(series) << " size " << s << " week " << (key & 0xFF);
  }
}

// A mode's end reloads the shared tables a new run must not inherit: the
// series statuses (a second season would find its series entered and get no
// races), the champions and the poles.
TEST_F(SampleDb, TheResetListReloadsTheSeasonsStatusesChampionsAndPoles) {
  Load(dbbuild::kVeltraSource);
  for (const char* id : {"CRMP", "CARS", "SRST", "CWIN", "DSPL"}) {
    u32 kind = 0;
    EXPECT_EQ(Run("select 'TLED' into :u32 from 'SRDC' where 'MANT' = :str", &kind, id), QDB_ERROR_NONE) << id;
    EXPECT_EQ(kind, 1u) << id;
  }
}

// The driver biography shows "city, state": every driver has a home town
// that fits the biography's 20-byte field and a two-letter state
// abbreviation, and the roster spreads over several towns and states.
TEST_F(SampleDb, EveryDriverHasAHomeTownAndAState) {
  Load(dbbuild::kVeltraSource);
  QDbExprCursor_t c{};
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'RVRD'", &c), QDB_ERROR_NONE);
  s32 driver = 0;
  char city[64], state[64];
  std::set<std::string> cities, states;
  u32 n = 0;
  while (Run("fetch next :cursor 'DIRD' into :i32 and 'YTIC' into :str and 'TATS' into :str", &c, &driver, city,
             state) == QDB_ERROR_NONE) {
    ++n;
    const std::string t(city), a(state);
    EXPECT_FALSE(t.empty()) << driver;
    EXPECT_LE(t.size(), 19u) << driver << " " << t;
    ASSERT_EQ(a.size(), 2u) << driver << " " << a;
    EXPECT_TRUE(std::isupper(u8(a[0])) && std::isupper(u8(a[1]))) << driver << " " << a;
    cities.insert(t);
    states.insert(a);
  }
  QDbSQLDestroyCursor(&c);
  EXPECT_GE(n, 55u);
  EXPECT_GE(cities.size(), 10u);
  EXPECT_GE(states.size(), 4u);
}

// The top series: race 15 in week 30, the ten play-off races in weeks 31-40 in
// their order, and 36 points races on the standard calendar.
// Every race's trophy and each series' championship trophy has a look, with
// a model the victory lane shows and a thumbnail; no race carries the generic
// trophy or a championship's.
TEST_F(SampleDb, EveryTrophyHasALook) {
  Load(dbbuild::kVeltraSource);
  std::set<s32> trophies = {106, 41, 6, 84};
  const std::set<s32> titles = trophies;
  QDbExprCursor_t c{};
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'ECAR'", &c), QDB_ERROR_NONE);
  u16 race = 0;
  s32 trophy = 0;
  while (Run("fetch next :cursor 'DIAR' into :u16 and 'DIHT' into :i32", &c, &race, &trophy) == QDB_ERROR_NONE) {
    EXPECT_NE(trophy, 40) << race;
    EXPECT_EQ(titles.count(trophy), 0u) << race;
    trophies.insert(trophy);
  }
  QDbSQLDestroyCursor(&c);
  for (s32 t : trophies) {
    s32 model = -1, thumbnail = -1;
    ASSERT_EQ(Run("select 'MURT' into :i32 and 'HTRT' into :i32 from 'KLMT' where 'DIHT' = :i32", &model, &thumbnail,
                  t),
              QDB_ERROR_NONE)
        << t;
    EXPECT_GE(model, 0) << t;
    EXPECT_LE(model, 71) << t;
    EXPECT_GE(thumbnail, 0) << t;
    EXPECT_LT(thumbnail, 125) << t;
  }
}

// Every achievement the style-points bank checks or another module completes
// has its row, not completed, and points; the bank starts empty.
TEST_F(SampleDb, EveryAchievementHasPointsAndStartsNotCompleted) {
  Load(dbbuild::kVeltraSource);
  const s32 kIds[] = {2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,
                      20,  21,  22,  23,  50,  51,  52,  53,  54,  55,  56,  57,  60,  62,  63,  64,  65,  66,
                      67,  68,  69,  70,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 119,
                      120, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 162, 163, 164, 165};
  for (s32 id : kIds) {
    s32 points = 0;
    u32 done = 9;
    EXPECT_EQ(Run("select 'TPTS' into :i32 from 'LTPS' where 'IITS' = :i32", &points, id), QDB_ERROR_NONE) << id;
    EXPECT_GT(points, 0) << id;
    EXPECT_EQ(Run("select 'CATS' into :u32 from 'ATPS' where 'IITS' = :i32", &done, id), QDB_ERROR_NONE) << id;
    EXPECT_EQ(done, 0u) << id;
  }
  u32 rows = 0;
  Run("select count(*) into :u32 from 'LTPS'", &rows);
  EXPECT_EQ(rows, std::size(kIds));
  Run("select count(*) into :u32 from 'ATPS'", &rows);
  EXPECT_EQ(rows, std::size(kIds));
  s32 total = -1, available = -1;
  ASSERT_EQ(Run("select 'TPTS' into :i32 and 'APTS' into :i32 from 'AAPS'", &total, &available), QDB_ERROR_NONE);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(available, 0);
}

// Every reward card names something that exists, every type is there, and
// the cards the game names (prologue, favourite driver, special races,
// groups, tracks, pit crew) exist; races are selectable by a 0/1 flag; the
// created driver's names open existing cards, four of them hidden codes.
TEST_F(SampleDb, EveryRewardCardNamesWhatExists) {
  std::set<s32> challenges;
  {
    Load(dbbuild::kGameModeSources[0]);
    QDbExprCursor_t c{};
    ASSERT_EQ(Run("declare :cursor cursor for select * from 'LAHC'", &c), QDB_ERROR_NONE);
    s32 id = 0, tier = -1;
    while (Run("fetch next :cursor 'DILC' into :i32 and 'TLSC' into :i32", &c, &id, &tier) == QDB_ERROR_NONE) {
      challenges.insert(id);
      EXPECT_GE(tier, 0) << id;  // the lightning difficulty pays 500-1500 points
      EXPECT_LE(tier, 3) << id;
    }
    QDbSQLDestroyCursor(&c);
  }
  Load(dbbuild::kVeltraSource);
  const struct {
    s32 type;
    const char* exists;  // statement counting the parameter's row
  } kTargets[] = {
      {0, "select count(*) into :u32 from 'KCRT' where 'DHPT' = :i32"},
      {1, "select count(*) into :u32 from 'ECAR' where 'DIAR' = :i32"},
      {2, "select count(*) into :u32 from 'SRAC' where 'DIRC' = :i32"},
      {3, "select count(*) into :u32 from 'RVRD' where 'DIRD' = :i32"},
      {4, "select count(*) into :u32 from 'NOPS' where 'DIPS' = :i32"},
      {5, "select count(*) into :u32 from 'SRCC' where 'DIKS' = :i32"},
      {8, "select count(*) into :u32 from 'SRAC' where 'DIRC' = :i32"},
  };
  std::map<s32, std::pair<s32, s32>> cards;  // number: type, parameter
  std::set<s32> types;
  QDbExprCursor_t c{};
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'DRAC'", &c), QDB_ERROR_NONE);
  s32 number = 0, level = 0, type = 0, param = 0, param2 = 0, price = 0;
  while (Run("fetch next :cursor 'NDRC' into :i32 and 'LVLC' into :i32 and 'TDRC' into :i32 and 'MRPC' into :i32 "
             "and 'DROU' into :i32 and 'TPTS' into :i32",
             &c, &number, &level, &type, &param, &param2, &price) == QDB_ERROR_NONE) {
    EXPECT_EQ(level, 0) << number;
    EXPECT_TRUE(price == -1 || price > 0) << number;
    EXPECT_EQ(cards.count(number), 0u) << number;
    cards[number] = {type, param};
    types.insert(type);
    for (const auto& t : kTargets) {
      u32 n = 0;
      if (t.type != type) continue;
      Run(t.exists, &n, param);
      EXPECT_EQ(n, 1u) << "card " << number << " names " << param;
    }
    if (type == 7) {
      EXPECT_EQ(challenges.count(param), 1u) << number;
    }
  }
  QDbSQLDestroyCursor(&c);
  EXPECT_EQ(types, (std::set<s32>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  for (s32 n : {6, 12, 28, 31, 38, 39, 43, 225, 226, 230, 231, 255, 300}) EXPECT_EQ(cards.count(n), 1u) << n;
  EXPECT_EQ(cards[54], std::make_pair(1, 84));
  EXPECT_EQ(cards[55], std::make_pair(1, 188));
  // Nothing starts unlocked.
  u32 rows = 9;
  Run("select count(*) into :u32 from 'DCLU'", &rows);
  EXPECT_EQ(rows, 0u);
  Run("select count(*) into :u32 from 'ECAR' where 'LESR' != 0 and 'LESR' != 1", &rows);
  EXPECT_EQ(rows, 0u);
  Run("select count(*) into :u32 from 'KCRT' where 'LEST' != 1", &rows);
  EXPECT_EQ(rows, 0u);
  // The names: each opens an existing card, and four are the hidden codes.
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'TSUC'", &c), QDB_ERROR_NONE);
  std::set<s32> codes;
  while (Run("fetch next :cursor 'NDRC' into :i32", &c, &number) == QDB_ERROR_NONE) {
    if (number < 0)
      codes.insert(number);
    else
      EXPECT_EQ(cards.count(number), 1u) << number;
  }
  QDbSQLDestroyCursor(&c);
  EXPECT_EQ(codes, (std::set<s32>{-4, -3, -2, -1}));
}

// The selectable-car list, which the unlock refresh rebuilds, has room for
// every car that may be chosen: each car not user-built or typeless, and
// every car a driver card names.
TEST_F(SampleDb, TheSelectableCarListHasRoomForEveryCarACardCanOpen) {
  Load(dbbuild::kVeltraSource);
  std::set<u32> cars;
  QDbExprCursor_t c{};
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'SRAC'", &c), QDB_ERROR_NONE);
  u32 car = 0, kind = 0;
  while (Run("fetch next :cursor 'DIRC' into :u32 and 'PYTC' into :u32", &c, &car, &kind) == QDB_ERROR_NONE)
    if (kind != 3 && kind != 255) cars.insert(car);
  QDbSQLDestroyCursor(&c);
  ASSERT_EQ(Run("declare :cursor cursor for select * from 'DRAC'", &c), QDB_ERROR_NONE);
  s32 type = 0, param = 0;
  while (Run("fetch next :cursor 'TDRC' into :i32 and 'MRPC' into :i32", &c, &type, &param) == QDB_ERROR_NONE)
    if (type == 2 || type == 8) cars.insert(u32(param));
  QDbSQLDestroyCursor(&c);
  ASSERT_GT(cars.size(), 100u);
  Run("delete from 'RDLU'");
  for (u32 id : cars) EXPECT_EQ(Run("insert into 'RDLU' set 'DIRC' = :u32", id), QDB_ERROR_NONE) << id;
}

// The drivers the style tasks name drive cars of the series the tasks need:
// 5, 6 and 8 in the top series, 120 there too, 229 in series 3.
TEST_F(SampleDb, TheDriversOfTheStyleTasksDriveCars) {
  Load(dbbuild::kVeltraSource);
  const struct {
    s32 driver, series;
  } kDrivers[] = {{5, 0}, {6, 0}, {8, 0}, {120, 0}, {229, 3}};
  for (const auto& d : kDrivers) {
    u32 car = 0;
    s8 series = -1;
    ASSERT_EQ(Run("select 'DIRC' into :u32 from 'PMRC' where 'DIRD' = :i32", &car, d.driver), QDB_ERROR_NONE) << d.driver;
    ASSERT_EQ(Run("select 'SRES' into :i8 from 'SRAC' where 'DIRC' = :u32", &series, car), QDB_ERROR_NONE) << d.driver;
    EXPECT_EQ(series, d.series) << d.driver;
    u32 named = 0;
    Run("select count(*) into :u32 from 'RVRD' where 'DIRD' = :i32", &named, d.driver);
    EXPECT_EQ(named, 1u) << d.driver;
  }
}

TEST_F(SampleDb, TheTopSeriesCalendarLeadsIntoThePlayoff) {
  Load(dbbuild::kVeltraSource);
  auto raceWeek = [&](u32 race) {
    u8 week = 0xFF;
    Run("select 'KEEW' into :u8 from 'DTSS' where 'DIAR' = :u32 and 'SCAR' = 32", &week, race);
    return u32(week);
  };
  EXPECT_EQ(raceWeek(15), 30u);
  const u32 playoff[] = {28, 40, 18, 30, 17, 16, 1, 31, 14, 22};
  for (u32 i = 0; i < 10; ++i) EXPECT_EQ(raceWeek(playoff[i]), 31 + i) << playoff[i];
  u32 standard = 0;
  Run("select count(*) into :u32 from 'SMNS' inner join 'ECAR' on 'ECAR'.'DIAR' = 'SMNS'.'DIAR' where "
      "'ECAR'.'SRES' = 0 and 'ECAR'.'TPSI' = 1 and 'SMNS'.'YTSS' <= 2",
      &standard);
  EXPECT_EQ(standard, 36u);
  // Every place of a 43-car field scores race points, best first.
  s32 last = 1 << 30;
  for (u32 place = 0; place < 43; ++place) {
    s32 points = -1;
    ASSERT_EQ(Run("select 'STNP' into :i32 from 'STNP' where 'CALP' = :u32", &points, place), QDB_ERROR_NONE) << place;
    EXPECT_GT(points, 0);
    EXPECT_LT(points, last);
    last = points;
  }
}

// The generated season rows are checked in exactly as the generator writes them.
TEST(SeasonTables, TheSourceHoldsTheGeneratorsRows) {
  EXPECT_NE(std::string(dbbuild::kVeltraSource).find(dbbuild::SeasonTablesSource()), std::string::npos)
      << "run dbbuild --season-tables and check its rows in";
}

// The career's tables: every offer band of every series has two sponsor maps
// to draw from, each series its no-sponsor map, contracts of both kinds with
// prestige 40-100 whose cars and maps exist, and contract 1 in series 3 on
// offer for the first start.
TEST_F(SampleDb, CareerContractsAndSponsorMapsCoverEverySeriesAndBand) {
  Load(dbbuild::kVeltraSource);
  for (s32 series = 0; series < 5; ++series) {
    for (s32 q = 50; q < 100; q += 10)
      for (s32 band = 0; band < 3; ++band) {
        const s32 lo = q + (band == 0 ? 0 : band == 1 ? 3 : 7), hi = q + (band == 0 ? 2 : band == 1 ? 6 : 9);
        u32 n = 0;
        Run("select count(*) into :u32 from 'PMPS' where 'SRES' = :i32 and 'AVAI' = 1 and 'PPSC' >= :i32 and "
            "'PPSC' <= :i32",
            &n, series, lo, hi);
        EXPECT_GE(n, 2u) << series << " " << lo;
      }
    const s32 none = series < 4 ? -1 - series : 0;
    u32 n = 0;
    Run("select count(*) into :u32 from 'PMPS' where 'DIMS' = :i32 and 'SRES' = :i32", &n, none, series);
    EXPECT_EQ(n, 1u) << series;
    for (s32 kind = 0; kind < 2; ++kind) {
      Run("select count(*) into :u32 from 'STNC' where 'SRES' = :i32 and 'PTRS' = :i32", &n, series, kind);
      EXPECT_GT(n, 0u) << series << " " << kind;
    }
  }
  u32 bad = 9;
  Run("select count(*) into :u32 from 'STNC' where 'SRPC' < 40 or 'SRPC' > 100", &bad);
  EXPECT_EQ(bad, 0u);
  // A team car is a car of the contract's series; a map is a map of it.
  Run("select count(*) into :u32 from 'STNC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'STNC'.'DIRS' where "
      "'STNC'.'PTRS' = 1 and 'SRAC'.'SRES' = 'STNC'.'SRES'",
      &bad);
  u32 teams = 0;
  Run("select count(*) into :u32 from 'STNC' where 'PTRS' = 1", &teams);
  EXPECT_EQ(bad, teams);
  Run("select count(*) into :u32 from 'STNC' inner join 'PMPS' on 'PMPS'.'DIMS' = 'STNC'.'DIRS' where "
      "'STNC'.'PTRS' = 0 and 'PMPS'.'SRES' = 'STNC'.'SRES'",
      &bad);
  u32 maps = 0;
  Run("select count(*) into :u32 from 'STNC' where 'PTRS' = 0", &maps);
  EXPECT_EQ(bad, maps);
  Run("select count(*) into :u32 from 'STNC' inner join 'OTNC' on 'OTNC'.'ITNC' = 'STNC'.'ITNC' where "
      "'STNC'.'ITNC' = 1 and 'STNC'.'SRES' = 3",
      &bad);
  EXPECT_EQ(bad, 1u);
  // The player's own car of each series has a custom-car record.
  for (s32 series = 0; series < 5; ++series) {
    s32 car = -1;
    ASSERT_EQ(Run("select 'ICRO' into :i32 from 'GRGC' where 'SRES' = :i32", &car, series), QDB_ERROR_NONE);
    u32 n = 0;
    Run("select count(*) into :u32 from 'RACC' where 'DIRC' = :i32", &n, car);
    EXPECT_EQ(n, 1u) << series;
  }
}

// Charity events race their own races of series 0-3, showdowns their own
// type-5 races of series 4 against a car with a driver; at most six
// merchandise items a series, each priced by the player; every help tip
// has its text, and text 44 is the unread reminder.
TEST_F(SampleDb, CareerLifeRowsNameWhatExists) {
  Load(dbbuild::kVeltraSource);
  u32 rows = 0, good = 0;
  Run("select count(*) into :u32 from 'RHCC'", &rows);
  Run("select count(*) into :u32 from 'RHCC' inner join 'ECAR' on 'ECAR'.'DIAR' = 'RHCC'.'DIAR' where "
      "'ECAR'.'SRES' >= 0 and 'ECAR'.'SRES' < 4 and 'ECAR'.'TPSI' = 0",
      &good);
  EXPECT_GT(rows, 0u);
  EXPECT_EQ(good, rows);
  Run("select count(*) into :u32 from 'RDSC'", &rows);
  Run("select count(*) into :u32 from 'RDSC' inner join 'ECAR' on 'ECAR'.'DIAR' = 'RDSC'.'DIAR' inner join 'PMRC' on "
      "'PMRC'.'DIRC' = 'RDSC'.'DICC' where 'ECAR'.'SRES' = 4 and 'ECAR'.'YTSA' = 5 and 'PMRC'.'DIRD' >= 0",
      &good);
  EXPECT_GT(rows, 0u);
  EXPECT_EQ(good, rows);
  for (s32 kind = 0; kind < 2; ++kind) {
    Run("select count(*) into :u32 from 'RDSC' where 'SRHS' = :i32", &rows, kind);
    EXPECT_GT(rows, 0u) << kind;
  }
  for (s32 series = 0; series < 5; ++series) {
    Run("select count(*) into :u32 from 'HCRM' where 'SRES' = :i32", &rows, series);
    Run("select count(*) into :u32 from 'SCRM' where 'SRES' = :i32", &good, series);
    EXPECT_GT(rows, 0u) << series;
    EXPECT_LE(rows, 6u) << series;
    EXPECT_EQ(good, rows) << series;
  }
  Run("select count(*) into :u32 from 'MPLH'", &rows);
  Run("select count(*) into :u32 from 'MPLH' inner join 'TXTM' on 'TXTM'.'DIXT' = 'MPLH'.'DIXT'", &good);
  EXPECT_EQ(rows, 34u);  // tips 8 and 11-43
  EXPECT_EQ(good, rows);
  Run("select count(*) into :u32 from 'TXTM' where 'DIXT' = 44", &rows);
  EXPECT_EQ(rows, 1u);
  Run("select count(*) into :u32 from 'ECAR' where 'TTAR' = 0", &rows);
  EXPECT_EQ(rows, 0u);
}

// The generated career rows are checked in exactly as the generator writes them.
TEST(CareerTables, TheSourceHoldsTheGeneratorsRows) {
  EXPECT_NE(std::string(dbbuild::kVeltraSource).find(dbbuild::CareerTablesSource()), std::string::npos)
      << "run dbbuild --career-tables and check its rows in";
}

// A table the source declares by hand is declared as the source has it:
// its columns without their comments, up to its first row (the inbox), past
// comment lines between columns (the races), and nothing for no table.
TEST(CareerTables, ASchemaOfAHandDeclaredTableIsTheSourcesColumns) {
  const std::string inbox = dbbuild::CareerTableSchema("GSMA", 12);
  EXPECT_EQ(inbox.rfind("table GSMA 12\ncol DIMA uint 16\ncol KEEW uint 8\n", 0), 0u) << inbox;
  EXPECT_EQ(std::count(inbox.begin(), inbox.end(), '\n'), 13);
  EXPECT_EQ(inbox.find('#'), std::string::npos);
  const std::string races = dbbuild::CareerTableSchema("ECAR", 4);
  EXPECT_NE(races.find("col 001N uint 8\ncol DIHT int 32\ncol TTAR uint 32\n"), std::string::npos) << races;
  EXPECT_EQ(races.find("row"), std::string::npos);
  EXPECT_EQ(dbbuild::CareerTableSchema("ZZZZ", 4), "");
  // A generated table keeps the generator's declaration.
  EXPECT_EQ(dbbuild::CareerTableSchema("ULLP", 4).rfind("table ULLP 4\n", 0), 0u);
}

// A text keeps all its bytes or the build stops: a string column stores its
// width and no more, so a longer text would read back cut. Paint names fill
// the car record's 42-byte name.
TEST_F(SampleDb, TextsLongerThanTheirColumnAreRefusedAndPaintNamesReadWhole) {
  std::vector<u8> image;
  std::string error;
  EXPECT_TRUE(dbbuild::BuildImage("table ZZTX 2\ncol NAME string 32\nrow \"Corv\"\n", &image, &error)) << error;
  EXPECT_FALSE(dbbuild::BuildImage("table ZZTX 2\ncol NAME string 32\nrow \"Corva\"\n", &image, &error));
  EXPECT_NE(error.find("\"Corva\" of 5 bytes is longer than string column of 4 bytes"), std::string::npos) << error;
  Load(dbbuild::kVeltraSource);
  for (const QDbColDef_t& c : Columns(Ref4("KSRC"))) {
    if (c.ref == Ref4("MANC")) {
      EXPECT_EQ(c.size, 42u * 8u);
    }
  }
  char name[64] = {};
  ASSERT_EQ(Run("select 'MANC' into :str from 'KSRC' where 'DIRC' = 0 and 'NXTC' = 0", name), QDB_ERROR_NONE);
  EXPECT_STREQ(name, "Corvane");
}
