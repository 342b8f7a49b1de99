/*
 * Drives the race set-up and settings message handlers against a small database loaded from the
 * text in kSource. A test sends a message number with its arguments, then checks either the fields
 * of the reply or the tables, which it reads back with SQL. The fixture rebuilds the database, the
 * flow groups and the controller mapping around every test, so edits made by one test do not reach
 * the next. Several handlers keep rows or a selection between messages, so the order in which a
 * test sends them is part of what it checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/audio/playlistmgr.h"
#include "game/db/dbutil.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/stylepoints.h"
#include "game/modes/unlock.h"
#include "game/race/input.h"
#include "game/world/car.h"
#include "support/db_engine.h"
#include "ui/host/fenramessage.h"
#include "ui/host/vui.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgracesetup.h"

namespace {

// A small set-up database: two tracks of series 0 (one a night race), a
// series-3 track, the settings tables, four cars of series 0 (one a custom
// car), schemes, statistics and the created driver.
constexpr char kSource[] = R"(table DOMG 1
col RTSS uint 8
col TSHC uint 8
row 1 1
table TSRS 1
col TTSD int 32
row 1
table STES 1
col YTSS int 8
row 3
table FNIG 1
col DIAR uint 16
col DIRT int 32
col LPMN uint 8
col LLPN uint 8
col SRES int 8
row 1 1 1 1 0
table PPGS 1
col FIDS int 8
col NLRS uint 8
col TIPS int 8
col MADS int 8
col LEYS int 8
col PMCS uint 8
col CIAM uint 8
col FFID int 8
col ISSA uint 8
row 1 25 1 5 1 0 1 2 3
table LPGC 1
col FIDS int 8
col NLRS uint 8
col TIPS int 8
col MADS int 8
col LEYS int 8
col PMCS uint 8
col CIAM uint 8
col FFID int 8
col ISSA uint 8
row 1 25 1 5 1 0 1 2 3
table FFID 8
col FFID int 8
col FIDS int 8
col MADS int 8
col TIPS int 8
col LEYS int 8
col HTAS uint 8
row 0 0 0 0 0 2
row 1 1 1 1 1 1
row 2 2 7 1 1 0
table KCRT 4
col DIRT uint 8
col DHPT uint 8
col MNST string 256
col LEST uint 8
col YFIT uint 8
col ZSRF uint 8
col ROST uint 8
col MNRT string 256
col YTIC string 160
col TATS string 32
col NELT float 32
col PYTT int 32
col KNBT string 256
col TRQT float 32
col DIRD int 32
col PSMC uint 8
row 1 1 "Ridge" 1 0 0 2 "Ridgeback Speedway" "Halloway" "QR" 2.0 3 "24 degrees" 28.5 5 1
row 2 2 "Flats" 1 0 0 1 "Saltflat Oval" "Dunmere" "JQ" 0.526 2 "12 degrees" 15.25 -1 0
row 3 3 "Hidden" 1 0 1 0 "Hidden Loop" "Nowhere" "ZZ" 1.0 1 "0 degrees" 10.0 -1 0
table TRTE 4
col LAVE int 32
col SIDE string 256
row 2 "Short track"
row 3 "Road course"
table ECAR 8
col DIAR uint 16
col DIRT int 32
col SRES int 8
col YTSA int 8
col PALR int 16
col MANR string 256
col WNCR uint 8
col LESR int 16
col ROSR int 16
col TINR uint 8
col TTAR uint 32
row 1 1 0 0 200 "Ridge Night" 1 1 0 1 90000
row 2 1 0 0 200 "Ridge Day" 1 1 1 0 80000
row 3 2 0 2 200 "Flats Dash" 1 0 0 0 50000
row 4 3 0 0 100 "Hidden Race" 1 1 0 0 1000
row 5 2 0 2 200 "Flats Unoffered" 0 1 3 0 100
table ERPP 1
col DIRC uint 16
col DICD uint 16
col 2IRC uint 16
col 2ICD uint 16
col DIAR uint 16
row 1 2 2 1 2
table RVRD 8
col DIRD int 32
col MANF string 128
col MANL string 128
col TADB uint 8
col NOMB uint 8
col REYB int 16
col YTIC string 160
col TATS string 32
row 5 "Tamsin" "Orlay" 3 7 1976 "Brackwater" "QR"
row 6 "Corvin" "Hallowick" 19 10 1969 "Saltmere" "JQ"
row 120 "Ilsa" "Pennock" 27 5 1981 "Dunholt" "FV"
row 7 "Bram" "Ostler" 1 1 1980 "Kell" "AB"
table SRAC 8
col DIRC uint 16
col SRES int 8
col TACD uint 8
col LDMC int 8
col PYTC uint 8
col LESC uint 8
col MUNC int 16
col DMNC string 32
row 1 0 0 0 0 0 11 "11"
row 2 0 0 1 0 0 22 "22"
row 3 0 0 2 0 0 33 "33"
row 4 0 0 3 3 0 44 "44"
table PMRC 8
col DIRC uint 16
col DIRD int 32
col DILP int 8
col NTSC uint 8
col RYKR int 16
row 1 5 -2 0 1995
row 2 6 2 1 1990
row 3 120 -2 0 2001
row 4 7 -2 0 2003
table RDLU 8
col DIRC uint 16
row 1
row 2
row 3
row 4
table RACC 4
col DIRC uint 16
col AVAI uint 8
col MUNC int 16
col DMNC string 32
col DISC int 8
col LDMC int 8
row 4 0 44 "44" 2 3
table KSRC 8
col DIRC uint 16
col NXTC uint 8
col DITC uint 16
col YKSC uint 16
col MANC string 256
row 1 0 10 2004 "Cobalt"
row 1 1 11 2004 "Ember"
row 2 0 20 2004 "Dune"
row 3 0 30 2004 "Reef"
table CDVF 1
col DIRD int 32
col SRES int 8
col CLES uint 8
row -1 -1 0
table LDVF 4
col DIRD int 32
col SRES int 8
col MUNC int 16
col DMNC string 32
row 6 0 22 "22"
row 5 0 11 "11"
row 120 0 33 "33"
table TSRD 8
col DIRD int 32
col RAEY int 32
col RTSR int 32
col LOPN int 32
col NIWN int 32
col 5POT int 32
col 01PT int 32
col SPST int 32
col SPFT int 32
col PNFB int 32
col TNPC int 32
col KNRC int 32
row 5 2003 4 1 2 3 4 10 21 0 300 12
row 5 2002 0 0 0 0 0 0 0 0 0 40
row 5 2004 9 9 9 9 9 9 9 9 9 9
row 4321 2001 2 0 0 0 1 6 9 0 50 30
table TDAC 1
col YTIC string 160
col DITS int 32
col MANF string 128
col MANL string 128
col ADAC int 32
row "Lowmarsh" 1 "Casey" "Novak" 24
table MNTS 4
col MNTS string 128
col BATS string 32
row "Quarry" "QR"
row "Juniper" "JQ"
table SAEC 4
col DILP int 8
col SEBS uint 8
col HTAS uint 8
col NART uint 8
row 0 1 1 0
row 1 1 1 0
table DNSC 1
col VOCS int 8
col MOCS int 8
col VFSS int 8
col VGNS int 8
col VUMS int 8
col NHCS int 32
col VPSF int 8
row 99 0 80 99 80 1 80
table NOCC 4
col NAHC uint 8
col GFCC uint 8
col BIVS uint 8
col LHWC uint 8
row 0 1 1 0
row 1 0 1 0
table DCLU 8
col NDRC int 32
col EDRC uint 8
col LVLC int 32
table SIDC 4
col DILP int 8
col SCDS uint 8
col MACS int 8
col VOFS uint 8
col RDLS uint 8
col PAMG uint 8
col MVRS uint 8
row 0 1 7 100 0 1 0
row 1 1 2 100 0 1 0
table TSCD 4
col DHPT int 32
col SRES int 8
col IOPS int 32
col TARG int 32
col PSSC uint 8
col SRSC uint 8
col PDSC int 32
col DRSC int 32
col FFSC uint 8
col BFSC int 32
col BRSC int 32
col RPIT uint 8
col GDEW int 8
row 1 0 45 0 50 50 40 40 130 5 5 15 -40
table TSCC 4
col SRES int 8
col DHPT int 32
col DILP int 32
col IOPS int 32
col TARG int 32
col PSSC uint 8
col SRSC uint 8
col FFSC uint 8
col RPIT uint 8
col GDEW int 8
col 1GCC float 32
col 2GCC float 32
col 3GCC float 32
col 4GCC float 32
col RGCC float 32
row 0 1 0 60 0 40 30 150 20 5 2.0 1.6 1.2 0.9 3.0
table REGP 2
col TSRP int 32
col RGIF float 32
col RGES float 32
col RGHT float 32
col RGOF float 32
col EGER float 32
row 0 1.237 0.994 1.0 0.8 2.5
table KTSM 2
col IKSM int 32
col NKSM string 128
row 0 "Soundtrack"
table NOSM 16
col IKSM int 32
col DISM int 32
col NOSM string 64
col ITRA string 64
col NTAM string 64
col DIRM int 32
row 0 0 "Song 0" "Artist" "Album" 0
row 0 1 "Song 1" "Artist" "Album" 1
row 0 2 "Song 2" "Artist" "Album" 2
row 0 3 "Song 3" "Artist" "Album" 3
row 0 4 "Song 4" "Artist" "Album" 4
row 0 5 "Song 5" "Artist" "Album" 5
row 0 6 "Song 6" "Artist" "Album" 6
row 0 7 "Song 7" "Artist" "Album" 7
row 0 8 "Song 8" "Artist" "Album" 8
row 0 9 "Song 9" "Artist" "Album" 9
row 0 10 "Song 10" "Artist" "Album" 10
row 0 11 "Song 11" "Artist" "Album" 11
table ALPM 16
col IKSM int 32
col DISM int 32
col PSGM int 32
row 0 0 1
row 0 1 1
row 0 2 1
row 0 3 1
row 0 4 1
row 0 5 1
row 0 6 1
row 0 7 1
row 0 8 1
row 0 9 1
)";

// Holds the request and reply shared by the tests, plus helpers that send a message, read one
// database value and choose which flow groups run.
class RaceSetup : public ::testing::Test {
 protected:
  // The database must be up before the source text can be loaded into it. The quick race series is
  // a global and is set back to 0 here, because tests change it. One player is put on channel 0
  // and that channel is given the interface, so handlers that look for the interface's player find
  // player 0 until a test clears the channel.
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x200000));
    ASSERT_TRUE(TestDbLoadSource(kSource));
    AbsentResetAll();
    flowManager.Init();
    eActiveQuickRaceSeries_HACK = 0;
    const s32 channels[1] = {0};
    InputMgrSetPlayersToController(1, channels);
    VuiSetExclusiveChannel(0);
  }
  // Many tests end without sending the closing message of a screen, so the driver and track
  // selections are released here while the database is still up. The heap goes last, after the
  // three database layers that are shut down before it.
  void TearDown() override {
    MsgDriverSelectRelease();
    MsgTrackSelectRelease();
    VuiClearExclusiveChannel();
    in.Clear();
    out.Clear();
    flowManager.Shutdown();
    AbsentClearAnswers();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
  // Id is deduced from both the handler and the message number, and the two must agree, which is
  // why callers write u16(1) or u32(3) instead of a bare number. Both messages are cleared first,
  // so the reply holds only the fields of this call. Only integers can be passed; a test that
  // needs floats fills the request itself.
  template <typename Id>
  u8 Send(u8 (*handler)(Id, const FenraMessage&, FenraMessage*), Id message, std::vector<int> ints = {}) {
    in.Clear();
    out.Clear();
    for (int v : ints) in.AddInt(v);
    // The handler's own result is passed on: the tests expect 1 for a message it answers and 0 for
    // a number it does not know.
    return handler(message, in, &out);
  }
  static s32 Int(const char* sql) {
    // The start value is one that no query in these tests expects, so a query that writes no
    // result fails its comparison instead of passing on a leftover 0.
    s32 v = -12345;
    // The \x82 byte in the query text marks where the result goes, and the address of v is passed
    // for it. A hexadecimal escape takes in every hex digit that follows, so the space after \x82
    // in the queries is needed: without it the f of "from" would become part of the escape.
    QDbCompilePerformOp(nullptr, sql, &v);
    return v;
  }
  std::string Text(u32 i) const { return out.GetText(i); }
  // Restarts the flow manager and then starts the listed groups in order, so groups from an
  // earlier call are gone and an empty list means that none is running. The ASSERT leaves only
  // this helper when a start fails; the calling test carries on.
  void Running(std::initializer_list<std::pair<int, int>> groups) {
    flowManager.Shutdown();
    flowManager.Init();
    for (auto [g, stage] : groups) ASSERT_TRUE(flowManager.GetGroup(g)->Start(stage)) << g;
  }
  // A reply stays readable until the next Send, which clears it, so a test must check its fields
  // before sending again.
  FenraMessage in, out;
};

// ---- difficulty select --------------------------------------------------------------------------

TEST_F(RaceSetup, RaceLengthIndexTableAndIndexSixIgnored) {
  // Property 4 works with the position in this table and property 3 with the length itself. Index
  // 3, for example, stores 25 in both settings tables, after which property 4 reads 3 and property
  // 3 reads 25.
  const int lengths[] = {4, 8, 12, 25, 50, 100};
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(Send(MsgDifficultySelect, u16(1), {4, i}), 1);
    EXPECT_EQ(Int("select 'NLRS' into \x82 from 'PPGS'"), lengths[i]) << i;
    EXPECT_EQ(Int("select 'NLRS' into \x82 from 'LPGC'"), lengths[i]) << i;
    Send(MsgDifficultySelect, u16(0), {4});
    EXPECT_EQ(out.GetIntField(0), i);
    Send(MsgDifficultySelect, u16(0), {3});
    EXPECT_EQ(out.GetIntField(0), lengths[i]);
  }
  // The loop ended on index 5, which stored 100. Neither 6 nor -1 may change that, so 100 must
  // still be there after both.
  Send(MsgDifficultySelect, u16(1), {4, 6});
  Send(MsgDifficultySelect, u16(1), {4, -1});
  EXPECT_EQ(Int("select 'NLRS' into \x82 from 'PPGS'"), 100);
  // A stored length outside the table reads index 0.
  Send(MsgDifficultySelect, u16(1), {3, 33});
  // Property 3 accepted 33 although the table has no such length. Had it been refused, the length
  // would still be 100 and this would read index 5 instead of 0.
  Send(MsgDifficultySelect, u16(0), {4});
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_EQ(Send(MsgDifficultySelect, u16(9)), 0);
}

TEST_F(RaceSetup, PitPropertyOfSeriesThreeAndFourReadsOneAndNeverWrites) {
  // With difficulty 4 the value comes from 'PPGS' and not from a preset row, so the 1 written here
  // is what the property has to work from.
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'PPGS' set 'FFID' = 4 and 'TIPS' = 1"), QDB_ERROR_NONE);
  for (int series : {3, 4}) {
    Send(MsgDifficultySelect, u16(1), {0, series});
    Send(MsgDifficultySelect, u16(0), {5});
    EXPECT_EQ(out.GetIntField(0), 1) << series;
    Send(MsgDifficultySelect, u16(1), {5, 0});
    EXPECT_EQ(Int("select 'TIPS' into \x82 from 'PPGS'"), 1) << series;
  }
  Send(MsgDifficultySelect, u16(1), {0, 1});
  // The property is the inverse of the stored 'TIPS': with 1 stored it reads 0 in series 1, while
  // series 3 and 4 answered 1 from the same stored value.
  Send(MsgDifficultySelect, u16(0), {5});
  EXPECT_EQ(out.GetIntField(0), 0);
  Send(MsgDifficultySelect, u16(1), {5, 1});  // 1 -> pits 0
  EXPECT_EQ(Int("select 'TIPS' into \x82 from 'LPGC'"), 0);
  Send(MsgDifficultySelect, u16(0), {22});
  EXPECT_EQ(out.GetIntField(0), 1);
}

TEST_F(RaceSetup, PresetsInAQuickRaceAndStoredValuesOtherwise) {
  // Difficulty 2: damage reads the preset row of difficulty 2 (7), not PPGS (5).
  Running({});
  // The row of 'FFID' with difficulty 2 has 7 in 'MADS' and the 'PPGS' row has 5, so the number in
  // the reply tells which table was read.
  Send(MsgDifficultySelect, u16(0), {6});
  EXPECT_EQ(out.GetIntField(0), 7);
  // Saved-value mode (message 4) always reads PPGS.
  Send(MsgDifficultySelect, u16(4), {6});
  EXPECT_EQ(out.GetIntField(0), 5);
  // Columns without presets read PPGS whatever the difficulty.
  Send(MsgDifficultySelect, u16(0), {8});
  EXPECT_EQ(out.GetIntField(0), 0);
  // Difficulty 4 (custom) reads PPGS.
  Send(MsgDifficultySelect, u16(1), {2, 4});
  Send(MsgDifficultySelect, u16(0), {6});
  EXPECT_EQ(out.GetIntField(0), 5);
  // In a season the presets are not used.
  Send(MsgDifficultySelect, u16(1), {2, 2});
  // The difficulty is back at 2, the setting that answered 7 outside a season. Only the running
  // season can explain the 5 that is read now.
  Running({{FG_SEASON, FS_SEASON_MANAGEMENT}});
  Send(MsgDifficultySelect, u16(0), {6});
  EXPECT_EQ(out.GetIntField(0), 5);
}

// Message 2 answers one number for the running mode: 0 for none, 1 for a season, 3 for FG_DRAVIN
// and 2 for a career. Two groups run at once in the later cases to fix the precedence: FG_DRAVIN
// wins over a season, and a career wins over FG_DRAVIN.
TEST_F(RaceSetup, ModeAndSeasonCancels) {
  Send(MsgDifficultySelect, u16(2));
  EXPECT_EQ(out.GetIntField(0), 0);
  Running({{FG_SEASON, FS_SEASON_MANAGEMENT}});
  Send(MsgDifficultySelect, u16(2));
  EXPECT_EQ(out.GetIntField(0), 1);
  // A series other than 0 is set first, so that the later check can show it back at 0 once the
  // groups have started and the mode has been answered.
  eActiveQuickRaceSeries_HACK = 2;
  Running({{FG_DRAVIN, FS_DRAVIN_MANAGEMENT}, {FG_SEASON, FS_SEASON_MANAGEMENT}});
  Send(MsgDifficultySelect, u16(2));
  EXPECT_EQ(out.GetIntField(0), 3);
  EXPECT_EQ(eActiveQuickRaceSeries_HACK, 0);
  Running({{FG_CAREER, FS_CAREER_MANAGEMENT}, {FG_DRAVIN, FS_DRAVIN_MANAGEMENT}});
  Send(MsgDifficultySelect, u16(2));
  EXPECT_EQ(out.GetIntField(0), 2);
  // Both 'DOMG' columns start at 1, so the two zeros read below come from these messages.
  Send(MsgDifficultySelect, u16(7));
  Send(MsgDifficultySelect, u16(8));
  EXPECT_EQ(Int("select 'RTSS' into \x82 from 'DOMG'"), 0);
  EXPECT_EQ(Int("select 'TSHC' into \x82 from 'DOMG'"), 0);
  // The model number goes in by message 3 and must come out the same way through message 6 and
  // through the plain accessor function.
  Send(MsgDifficultySelect, u16(3), {2});
  Send(MsgDifficultySelect, u16(6));
  EXPECT_EQ(out.GetIntField(0), 2);
  EXPECT_EQ(MsgDiffSelGetProductionCarModel(), 2);
}

TEST_F(RaceSetup, SeasonScheduleClearedOnceBySeriesAndSizeChanges) {
  // The stored 'TTSD' starts at 1 and a clear turns it to 0. The test puts it back to 1 after each
  // clear, because a second clear could not be seen on a value that is already 0.
  Running({{FG_SEASON, FS_SEASON_MANAGEMENT}});
  const char* kStatus = "select 'TTSD' into \x82 from 'TSRS'";
  // SetUp left the series at 0, so 1 is a real change: it clears the schedule and is copied into
  // 'FNIG'.
  Send(MsgDifficultySelect, u16(1), {0, 1});
  EXPECT_EQ(Int(kStatus), 0);
  EXPECT_EQ(Int("select 'SRES' into \x82 from 'FNIG'"), 1);
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'TSRS' set 'TTSD' = 1"), QDB_ERROR_NONE);
  Send(MsgDifficultySelect, u16(1), {0, 1});
  EXPECT_EQ(Int(kStatus), 1) << "the same series clears nothing";
  // Out of range: refused.
  Send(MsgDifficultySelect, u16(1), {0, 5});
  EXPECT_EQ(eActiveQuickRaceSeries_HACK, 1);
  // Size type 3 -> 2 clears; 2 -> 3 does not.
  Send(MsgDifficultySelect, u16(1), {20, 2});
  EXPECT_EQ(Int(kStatus), 0);
  EXPECT_EQ(Int("select 'YTSS' into \x82 from 'STES'"), 2);
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'TSRS' set 'TTSD' = 1"), QDB_ERROR_NONE);
  Send(MsgDifficultySelect, u16(1), {20, 3});
  EXPECT_EQ(Int(kStatus), 1);
  Send(MsgDifficultySelect, u16(0), {20});
  EXPECT_EQ(out.GetIntField(0), 3);
  // Outside a season the series changes alone.
  Running({});
  // No season is running, so neither the schedule nor the series in 'FNIG' may follow the change
  // from 1 to 2.
  Send(MsgDifficultySelect, u16(1), {0, 2});
  EXPECT_EQ(Int(kStatus), 1);
  EXPECT_EQ(Int("select 'SRES' into \x82 from 'FNIG'"), 1);
}

// ---- track select ---------------------------------------------------------------------------------

TEST_F(RaceSetup, LapsFromTheRaceLength) {
  // The result is the laps times the length in percent, with a lower limit that depends on the
  // kind. 200 laps at 8 percent make 16, which kind 1 raises to 50 and kind 2 to 24. At 25 percent
  // kind 0 gives 50 from the percentage alone. Fractions are dropped: 199 laps at 50 percent are
  // 99.5 and give 99.
  struct Case {
    s32 laps, length, kind, expected;
  } cases[] = {
      {200, 25, 0, 50}, {200, 12, 1, 50}, {200, 8, 2, 24}, {200, 4, 1, 50},  {200, 8, 1, 50},
      {200, 4, 2, 24},  {200, 12, 2, 24}, {200, 25, 1, 50}, {200, 100, 2, 200}, {199, 50, 0, 99},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MsgTrackSelectLaps(c.laps, c.length, c.kind), c.expected) << c.laps << " " << c.length << " " << c.kind;
}

TEST_F(RaceSetup, TrackSelectRowsEventsAndPlaceholders) {
  // ERPP's last race 2 is on track 1: two rows ordered by 'ROST' (track 2 first, track 3 hidden).
  ASSERT_EQ(Send(MsgTrackSelect, u16(0)), 1);
  // The reply holds the number of rows, the selected row and the selected event of its track.
  // Track 3 has the lowest 'ROST', 0, so it would be row 0 if it were listed; without it track 2
  // is row 0 and track 1 is row 1.
  ASSERT_EQ(out.GetNumFields(), 3u);
  EXPECT_EQ(out.GetIntField(0), 2);
  EXPECT_EQ(out.GetIntField(1), 1);
  EXPECT_EQ(out.GetIntField(2), 1) << "race 2 follows race 1 in the 'ROSR' order";
  Send(MsgTrackSelect, u16(4), {0});
  EXPECT_EQ(Text(0), "Flats");
  EXPECT_EQ(out.GetIntField(1), 2);
  // Rows past the array answer placeholders.
  for (int row : {2, -1, 99}) {
    Send(MsgTrackSelect, u16(4), {row});
    EXPECT_EQ(Text(0), "") << row;
    EXPECT_EQ(out.GetIntField(1), -1) << row;
  }
  // Offered events of track 2: one (race 5 is not offered), locked by its 'LESR' 0.
  Send(MsgTrackSelect, u16(5), {2});
  EXPECT_EQ(out.GetIntField(0), 1);
  EXPECT_EQ(out.GetIntField(1), 0);
  Send(MsgTrackSelect, u16(6), {2, 0});
  EXPECT_EQ(Text(0), "Flats Dash");
  // The id is that of the race, 3, and the field after it is the lock, set because this race has 0
  // in 'LESR'.
  EXPECT_EQ(out.GetIntField(1), 3);
  EXPECT_EQ(out.GetIntField(2), 1);
  Send(MsgTrackSelect, u16(6), {2, 5});
  EXPECT_EQ(out.GetIntField(1), -1);
  // The remembered event follows message 6; a track not in the list remembers 0.
  Send(MsgTrackSelect, u16(6), {1, 0});
  // Opening the screen had chosen event 1 for this track. The 0 expected here comes from the
  // request just before, so message 6 does more than read: it also moves the selection.
  Send(MsgTrackSelect, u16(5), {1});
  EXPECT_EQ(out.GetIntField(0), 2);
  EXPECT_EQ(out.GetIntField(1), 0);
  Send(MsgTrackSelect, u16(5), {77});
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_EQ(out.GetIntField(1), 0);
}

TEST_F(RaceSetup, TrackDataOfANightRaceAndOfATrackWithoutRecordHolder) {
  // The second argument is a race id, not a row: race 1 leads to track 1 and race 3 to track 2.
  // The texts are joined from several tables, such as 'Road course' from the 'TRTE' row that
  // matches the track's 'PYTT' of 3, and the record holder's name from driver 5.
  Send(MsgTrackSelect, u16(7), {0, 1});
  ASSERT_EQ(out.GetNumFields(), 11u);
  EXPECT_EQ(Text(0), "Ridgeback Speedway");
  EXPECT_EQ(Text(1), "Halloway, QR");
  EXPECT_EQ(Text(2), "Road course");
  EXPECT_EQ(Text(3), "2.0 Mile ");
  EXPECT_EQ(Text(4), "24 degrees");
  EXPECT_EQ(out.GetIntField(5), 1);
  EXPECT_EQ(Text(6), "90000 seats");
  EXPECT_EQ(Text(7), "28.500 sec / Tamsin Orlay");
  EXPECT_EQ(Text(8), "$hack$");
  // Race 1 has 200 laps and the stored length is 25 percent, which gives 50.
  EXPECT_EQ(Text(9), "50 LAPS");
  EXPECT_EQ(Text(10), "Nighttime");
  // Track 2, kind 2 at length 8: 24 laps; no holder: the time alone.
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'LPGC' set 'NLRS' = 8"), QDB_ERROR_NONE);
  // Race 3 is of kind 2, and 8 percent of its 200 laps is only 16, so the limit of 24 applies.
  Send(MsgTrackSelect, u16(7), {0, 3});
  EXPECT_EQ(Text(3), "0.526 Mile ");
  EXPECT_EQ(out.GetIntField(5), 0);
  EXPECT_EQ(Text(7), "15.250 sec");
  EXPECT_EQ(Text(9), "24 LAPS");
  EXPECT_EQ(Text(10), "Daytime");
}

TEST_F(RaceSetup, TrackSelectShutdownHandsOverOrStopsTheQuickRace) {
  // In this first pass no race is chosen, so closing the screen stops the group. In the second
  // pass message 2 stores race 3 first, and closing then queues the set-up stage instead.
  Running({{FG_QUICK_RACE, FS_QUICKRACE_RACE_SHUTDOWN}});
  Send(MsgTrackSelect, u16(0));
  Send(MsgTrackSelect, u16(3));
  EXPECT_FALSE(flowManager.IsGroupStarted(FG_QUICK_RACE));
  Running({{FG_QUICK_RACE, FS_QUICKRACE_RACE_SHUTDOWN}});
  Send(MsgTrackSelect, u16(0));
  Send(MsgTrackSelect, u16(2), {3});
  EXPECT_EQ(Int("select 'DIAR' into \x82 from 'ERPP'"), 3);
  Send(MsgTrackSelect, u16(3));
  EXPECT_EQ(flowManager.GetQueuedTransition(FG_QUICK_RACE), FS_QUICKRACE_RACE_SETUP);
  // Rows are gone after shutdown.
  Send(MsgTrackSelect, u16(4), {0});
  EXPECT_EQ(out.GetIntField(1), -1);
}

// ---- car set-up ---------------------------------------------------------------------------------------

TEST_F(RaceSetup, GearingOfTheReferenceRatiosIsOne) {
  // These ratios are the reference point, where the result is exactly its upper limit of 1. The
  // cases below move one ratio at a time: raising the fourth from 0.8 to 1.2 takes off 0.35, and
  // raising the last from 2.5 to 4.5 takes off 0.25.
  const f32 g[5] = {1.3f, 1.1f, 1.0f, 0.8f, 2.5f};
  EXPECT_NEAR(MsgCarSetupGearing(g), 1.0f, 1e-6f);
  // Each ratio's weight: a change of one ratio moves H by its share.
  const f32 lower4[5] = {1.3f, 1.1f, 1.0f, 1.2f, 2.5f};
  EXPECT_NEAR(MsgCarSetupGearing(lower4), 0.65f, 1e-5f);
  const f32 final5[5] = {1.3f, 1.1f, 1.0f, 0.8f, 4.5f};
  EXPECT_NEAR(MsgCarSetupGearing(final5), 0.75f, 1e-5f);
  // Ratios far below the reference would push the result above 1, so this case checks the upper
  // clamp.
  const f32 high[5] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
  EXPECT_EQ(MsgCarSetupGearing(high), 1.0f) << "H is clamped";
}

TEST_F(RaceSetup, MetersOfASetup) {
  // The empty braces zero every field that is not set below, which the expected sums rely on.
  DefaultCarSetupT s{};
  const f32 g[5] = {1.3f, 1.1f, 1.0f, 0.8f, 2.5f};
  for (int i = 0; i < 5; ++i) s.afGearRatios[i] = g[i];
  s.iRearAero = 75;          // s = 1
  s.fFrontAero = 76.0f;      // b = 1
  s.fTirePressure = 35.0f;   // p = 1
  s.fWedgeTurns = 4.0f;      // w = 1
  s.iFrontSpringPct = 50;    // d = 0.5
  s.iRearSpringPct = 100;    // e = 1
  f32 m[5];
  MsgCarSetupMeters(s, m);
  // The expected values are left as unreduced sums so that the share of each term stays visible.
  // They come to 5/7, 0, 4.5/8, 0.5/3 and 3.5/7.
  EXPECT_NEAR(m[0], (4 + 0 + 0 + 1) / 7.0, 1e-6);
  EXPECT_NEAR(m[1], (0 + 0) / 4.0, 1e-6);
  EXPECT_NEAR(m[2], (0 + 2 + 2 + 0 + 0.5 + 0) / 8.0, 1e-6);
  EXPECT_NEAR(m[3], (0.5 + 0 + 0) / 3.0, 1e-6);
  EXPECT_NEAR(m[4], (0 + 2 + 0.5 + 0 + 1) / 7.0, 1e-6);
  // The meters are not clamped.
  s.iRearAero = 165;
  MsgCarSetupMeters(s, m);
  EXPECT_GT(m[2], 1.0f);
}

TEST_F(RaceSetup, CarSetupGearsAndSetsAndTheInterfacePlayer) {
  ASSERT_EQ(Send(MsgCarSetup, u32(0)), 1);
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_EQ(out.GetIntField(2), 0);
  // Gear set 0's ratios 1.237 and 0.994 read 124 and 99.
  in.Clear();
  out.Clear();
  in.AddInt(99);
  in.AddInt(0);
  MsgCarSetup(4, in, &out);
  ASSERT_EQ(out.GetNumFields(), 5u);
  // The ratios are given in hundredths and rounded to the nearest: 1.237 becomes 123.7 and then
  // 124, where cutting off the fraction would give 123.
  EXPECT_EQ(out.GetIntField(0), 124);
  EXPECT_EQ(out.GetIntField(1), 99);
  // Set with the rear value given as the float 3.9 stores 3.
  in.Clear();
  // The request is filled by hand because it mixes integers and floats. Floats lose their fraction
  // when stored in integer columns, so 55.7 is kept as 55, while integers go in as they are.
  in.AddInt(22);
  in.AddFloat(70.5f);
  in.AddFloat(3.9f);
  in.AddInt(45);
  in.AddFloat(55.7f);
  in.AddFloat(-1.5f);
  in.AddInt(0);
  MsgCarSetup(5, in, &out);
  EXPECT_EQ(Int("select 'IOPS' into \x82 from 'TSCC'"), 3);
  EXPECT_EQ(Int("select 'PSSC' into \x82 from 'TSCC'"), 45);
  EXPECT_EQ(Int("select 'SRSC' into \x82 from 'TSCC'"), 55);
  EXPECT_EQ(Int("select 'RPIT' into \x82 from 'TSCC'"), 22);
  Send(MsgCarSetup, u32(3));
  EXPECT_EQ(out.GetIntField(0), 22);
  // The value comes back as a float but from the stored integer, so the .9 that was sent is lost
  // for good.
  EXPECT_FLOAT_EQ(out.GetFloatField(2), 3.0f);
  // Set gear: custom ratios, gear set -1.
  Send(MsgCarSetup, u32(8), {130, 110, 100, 80, 250});
  // A gear set of -1 marks ratios that were entered by hand, in place of the set number 0 that was
  // stored before.
  EXPECT_EQ(Int("select 'TARG' into \x82 from 'TSCC'"), -1);
  Send(MsgCarSetup, u32(3));
  EXPECT_EQ(out.GetIntField(6), -1);
  Send(MsgCarSetup, u32(6));
  ASSERT_EQ(out.GetNumFields(), 5u);
  // With no player on the interface's channel nothing is written and the defaults answer.
  VuiClearExclusiveChannel();
  // Both messages carry values unlike the stored ones, so a write would show in the two queries
  // below.
  Send(MsgCarSetup, u32(8), {200, 200, 200, 200, 200});
  Send(MsgCarSetup, u32(5), {1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(Int("select 'TARG' into \x82 from 'TSCC'"), -1);
  EXPECT_EQ(Int("select 'RPIT' into \x82 from 'TSCC'"), 22);
  Send(MsgCarSetup, u32(3));
  // Three different numbers tell the sources apart: 20 was loaded for the player, 22 was written
  // by this test, and 15 stands in the track's 'TSCD' row.
  EXPECT_EQ(out.GetIntField(0), 15) << "the track's default";
  // In a career player 0 is edited whatever holds the interface.
  Running({{FG_CAREER, FS_CAREER_MANAGEMENT}});
  Send(MsgCarSetup, u32(3));
  // The interface channel is still cleared, yet the stored 22 is answered again, because a running
  // career picks player 0 without asking who holds the interface.
  EXPECT_EQ(out.GetIntField(0), 22);
  EXPECT_EQ(Send(MsgCarSetup, u32(9)), 0);
}

// ---- settings ------------------------------------------------------------------------------------------

TEST_F(RaceSetup, VolumesStoreNinetyNineForAHundred) {
  Send(MsgAudio, u16(0));
  // The seven values follow the column order of 'DNSC'. The sixth, 7, is the one that is not
  // stored, and the second, 0, equals what the table already holds; the achievement check further
  // down depends on that.
  Send(MsgAudio, u16(3), {100, 0, 99, 50, 0, 7, 100});
  EXPECT_EQ(Int("select 'VOCS' into \x82 from 'DNSC'"), 99);
  EXPECT_EQ(Int("select 'VPSF' into \x82 from 'DNSC'"), 99);
  EXPECT_EQ(Int("select 'NHCS' into \x82 from 'DNSC'"), 1) << "not stored";
  Send(MsgAudio, u16(2));
  ASSERT_EQ(out.GetNumFields(), 7u);
  // A stored 99 reads as 100, so the 100 and the 99 sent above both come back as 100. Other
  // values, such as 50, come back unchanged.
  EXPECT_EQ(out.GetIntField(0), 100);
  EXPECT_EQ(out.GetIntField(2), 100);
  EXPECT_EQ(out.GetIntField(3), 50);
  EXPECT_EQ(out.GetIntField(6), 100);
  // Volumes only: no achievement at shutdown; a speech change completes 7.
  StylePointsManagerC::Create();
  // The log is emptied so that the checks below see only what closing the audio screen adds.
  StylePointsManagerC::Instance()->ResetAchievementsLog();
  Send(MsgAudio, u16(1));
  EXPECT_FALSE(StylePointsManagerC::Instance()->WasRecentlyAchieved(7));
  Send(MsgAudio, u16(0));
  // The second value now goes from 0 to 1, the setting that was left alone in the first session.
  // Closing the screen must therefore complete the achievement this time.
  Send(MsgAudio, u16(3), {50, 1, 50, 50, 50, 0, 50});
  Send(MsgAudio, u16(1));
  EXPECT_TRUE(StylePointsManagerC::Instance()->WasRecentlyAchieved(7));
  // TearDown does not destroy this manager, so the test that created it has to.
  StylePointsManagerC::Destroy();
  EXPECT_EQ(Send(MsgAudio, u16(7)), 0);
}

// The database has twelve songs, numbered 0 to 11, of which the first ten are in the playlist.
// Message 2 switches one song on or off and answers how many places are left, so a full list has
// to lose song 3 before song 10 can get in.
TEST_F(RaceSetup, MusicRefusesAnEleventhSongUntilOneIsTakenOff) {
  PlaylistMgrInit();
  Send(MsgMusicSettings, u16(0));
  ASSERT_EQ(out.GetNumFields(), 2u);
  EXPECT_EQ(Text(1), "0") << "ten songs chosen, none left";
  Send(MsgMusicSettings, u16(2), {0, 10});
  EXPECT_EQ(Text(0), "0");
  EXPECT_EQ(PlaylistMgrGetEnabled(0, 10, 0), 0) << "the eleventh song is refused";
  EXPECT_EQ(PlaylistMgrGetCurrentPlaylistNumSongs(1), 10u);
  Send(MsgMusicSettings, u16(2), {0, 3});
  EXPECT_EQ(Text(0), "1");
  EXPECT_EQ(PlaylistMgrGetEnabled(0, 3, 0), 0);
  Send(MsgMusicSettings, u16(2), {0, 10});
  EXPECT_EQ(Text(0), "0");
  EXPECT_EQ(PlaylistMgrGetEnabled(0, 10, 0), 1);
  // A song past the soundtrack is no song.
  Send(MsgMusicSettings, u16(2), {0, 12});
  EXPECT_EQ(Text(0), "0");
  EXPECT_EQ(PlaylistMgrGetCurrentPlaylistNumSongs(1), 10u);
  // Pairs with the PlaylistMgrInit at the top of the test; the fixture does not close the
  // playlist.
  PlaylistMgrShutdown();
}

TEST_F(RaceSetup, ControllerPropertiesPerChannel) {
  // Transmission 2 stores 0, 1 stores 1.
  Send(MsgControllerSettings, u16(1), {3, 1});
  // The stored value starts at 0, so 1 is sent first: this way both writes make a visible change.
  EXPECT_EQ(Int("select 'NART' into \x82 from 'SAEC' where 'DILP' = 0"), 1);
  Send(MsgControllerSettings, u16(1), {3, 2});
  EXPECT_EQ(Int("select 'NART' into \x82 from 'SAEC' where 'DILP' = 0"), 0);
  // Configurations outside 0-3 are refused.
  Send(MsgControllerSettings, u16(1), {0, 3});
  EXPECT_EQ(Int("select 'GFCC' into \x82 from 'NOCC' where 'NAHC' = 0"), 3);
  // 200 would fit the uint 8 column, so it is the handler's own range check that has to keep it
  // out. The 3 stored before must survive all of these values.
  for (int bad : {4, -1, 200}) {
    Send(MsgControllerSettings, u16(1), {0, bad});
    EXPECT_EQ(Int("select 'GFCC' into \x82 from 'NOCC' where 'NAHC' = 0"), 3) << bad;
  }
  Send(MsgControllerSettings, u16(0), {0});
  EXPECT_EQ(out.GetIntField(0), 3);
  // Outside a race the assist level reads 2; SKU 2; no wheel.
  Send(MsgControllerSettings, u16(0), {2});
  EXPECT_EQ(out.GetIntField(0), 2);
  Send(MsgControllerSettings, u16(3));
  EXPECT_EQ(out.GetIntField(0), 2);
  EXPECT_EQ(Send(MsgControllerSettings, u16(8)), 0);
}

TEST_F(RaceSetup, DisplayCameraAndNoPlayer) {
  // Player 0's stored camera 7 is not in the valid list: it reads 0.
  Send(MsgDisplaySettings, u16(0), {3});
  EXPECT_EQ(out.GetIntField(0), 0);
  Send(MsgDisplaySettings, u16(1), {3, 2});
  // The accepted camera goes into the row of player 0, replacing the 7 that was loaded.
  EXPECT_EQ(Int("select 'MACS' into \x82 from 'SIDC' where 'DILP' = 0"), 2);
  Send(MsgDisplaySettings, u16(0), {3});
  EXPECT_EQ(out.GetIntField(0), 2);
  // Values outside the valid list are refused.
  Send(MsgDisplaySettings, u16(1), {3, 4});
  EXPECT_EQ(Int("select 'MACS' into \x82 from 'SIDC' where 'DILP' = 0"), 2);
  Send(MsgDisplaySettings, u16(1), {3, -1});
  EXPECT_EQ(Int("select 'MACS' into \x82 from 'SIDC' where 'DILP' = 0"), 2);
  Send(MsgDisplaySettings, u16(1), {2, 0});
  // This value was 1 in the loaded row, and the 0 is set up for the next check: when nobody holds
  // the interface, sending 1 must leave it at 0.
  EXPECT_EQ(Int("select 'PAMG' into \x82 from 'SIDC' where 'DILP' = 0"), 0);
  // No player holds the interface: nothing written, 0 answered.
  VuiClearExclusiveChannel();
  Send(MsgDisplaySettings, u16(1), {2, 1});
  EXPECT_EQ(Int("select 'PAMG' into \x82 from 'SIDC' where 'DILP' = 0"), 0);
  Send(MsgDisplaySettings, u16(0), {2});
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_EQ(Send(MsgDisplaySettings, u16(2)), 0);
}

TEST_F(RaceSetup, AssistsInTheFrontEndOnlyWriteTheDatabase) {
  Send(MsgAssists, u16(1));
  // The player's own row holds 1 for this setting, so the 0 can only have come from the preset
  // row.
  EXPECT_EQ(out.GetIntField(0), 0) << "difficulty 2's preset";
  // Difficulty 4 has no preset in use, so from here on the answer comes from what message 0
  // writes.
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'PPGS' set 'FFID' = 4"), QDB_ERROR_NONE);
  // Emptied just before the write, so that the journal read below covers only the calls made while
  // the assists are set.
  AbsentClearJournal();
  Send(MsgAssists, u16(0), {2});
  EXPECT_EQ(Int("select 'HTAS' into \x82 from 'SAEC' where 'DILP' = 0"), 2);
  EXPECT_EQ(Int("select 'SEBS' into \x82 from 'SAEC' where 'DILP' = 0"), 1);
  AbsentJournalEntryT j[16];
  const u32 n = AbsentGetJournal(j, 16);
  // Searching backwards from position 0 can only match at the very start, so rfind returns 0
  // exactly when the name begins with IBL. None of the recorded calls may do so, since the front
  // end is to change the database alone.
  for (u32 i = 0; i < n; ++i) EXPECT_NE(std::string(j[i].pCall).rfind("IBL", 0), 0u) << j[i].pCall;
  Send(MsgAssists, u16(1));
  EXPECT_EQ(out.GetIntField(0), 2);
  EXPECT_EQ(Send(MsgAssists, u16(2)), 0);
}

// ---- driver select --------------------------------------------------------------------------------------

TEST_F(RaceSetup, DriverSelectBeforeInitAndForBadPlayersAnswersPlaceholders) {
  // No message 0 has been sent, so there are no rows to answer from. The messages must still
  // return 1 and fill in some fields, since a screen may ask before the rows exist.
  for (u16 m : {5, 6, 7, 8, 9}) {
    ASSERT_EQ(Send(MsgDriverSelect, m, {0, 0, 0}), 1) << m;
    ASSERT_GT(out.GetNumFields(), 0u) << m;
  }
  Send(MsgDriverSelect, u16(5), {0, 0});
  EXPECT_EQ(Text(0), "");
  EXPECT_EQ(out.GetIntField(1), -1);
  Send(MsgDriverSelect, u16(0));
  ASSERT_EQ(out.GetNumFields(), 5u);
  // The valid players are 0 to 3, so these lie just below, just above and far above the range. The
  // rows exist by now, which leaves the player number as the only reason for the placeholders.
  for (int p : {-1, 4, 1000}) {
    Send(MsgDriverSelect, u16(5), {p, 0});
    EXPECT_EQ(out.GetIntField(1), -1) << p;
    Send(MsgDriverSelect, u16(9), {p, 1});
    EXPECT_EQ(out.GetIntField(1), 0) << p;
  }
  Send(MsgDriverSelect, u16(1));
  EXPECT_EQ(MsgDriverSelectIsInited(), 0);
  Send(MsgDriverSelect, u16(6), {0, 0});
  // Closing the screen drops the rows, so the answer is the same placeholder as before it was
  // opened.
  EXPECT_EQ(out.GetIntField(0), -1);
}

// Series 2 has no cars: every category is empty, and a category step ends
// (five steps) on the category it started from.
TEST_F(RaceSetup, ACategoryStepOverEmptyCategoriesEnds) {
  eActiveQuickRaceSeries_HACK = 2;
  Send(MsgDriverSelect, u16(0));
  for (int step : {1, -1, 3}) {
    ASSERT_EQ(Send(MsgDriverSelect, u16(9), {0, step}), 1);
    // The first field is the category reached and the second tells whether it changed. Both stay 0
    // for forward, backward and larger steps alike.
    EXPECT_EQ(out.GetIntField(0), 0) << step;
    EXPECT_EQ(out.GetIntField(1), 0) << step;
  }
}

TEST_F(RaceSetup, DriverRowsHeldCarsCategoriesAndDefaults) {
  // Player 2 holds car 2 (kept: the init releases every car outside a season... so hold it after init).
  Send(MsgDriverSelect, u16(0));
  EXPECT_EQ(out.GetIntField(4), 0);
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'PMRC' set 'DILP' = 2 where 'DIRC' = 2"), QDB_ERROR_NONE);
  // Three driver rows (car 4 is a custom car type but not in 'RACC'), no custom cars.
  Send(MsgDriverSelect, u16(8), {0});
  EXPECT_EQ(out.GetIntField(0), 3);
  // Ordered by car number: 11 Orlay, 22 Hallowick (held by player 2), 33 Pennock.
  Send(MsgDriverSelect, u16(5), {0, 1});
  EXPECT_EQ(Text(0), "Corvin Hallowick");
  EXPECT_EQ(out.GetIntField(1), 6);
  // This field depends on who asks: player 0 gets 2 for the car that player 2 holds, while player
  // 2 gets 0 for the same car just below.
  EXPECT_EQ(out.GetIntField(3), 2);
  EXPECT_EQ(Text(4), "22");
  Send(MsgDriverSelect, u16(5), {2, 1});
  EXPECT_EQ(out.GetIntField(3), 0) << "free for its holder";
  // No custom cars: stepping the category ends and keeps category 0.
  Send(MsgDriverSelect, u16(9), {0, 1});
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_EQ(out.GetIntField(1), 0);
  // Driver 6's schemes: car 2 has one; scheme 0 chosen for the car.
  Send(MsgDriverSelect, u16(6), {0, 0});
  // Row 0 is driver 5 in car 1, and the 2 in the last check matches that car's two 'KSRC' rows,
  // Cobalt and Ember.
  EXPECT_EQ(out.GetIntField(0), 5);
  EXPECT_EQ(out.GetIntField(3), 2);
  Send(MsgDriverSelect, u16(7), {0, 5, 1});
  EXPECT_EQ(out.GetIntField(0), 0);
  // Scheme 1 of car 1 is Ember, whose 'DITC' is 11. Asking for it also stores the choice in
  // 'PMRC', so this message is not a plain read.
  EXPECT_EQ(out.GetIntField(3), 11);
  EXPECT_EQ(Int("select 'NTSC' into \x82 from 'PMRC' where 'DIRC' = 1"), 1);
  // Default row of player 0: ERPP's car 1 (row 0); of player 1: car 2 is held, fallback car 1.
  Send(MsgDriverSelect, u16(8), {1});
  // Player 1's entry in 'ERPP' is car 2, but player 2 holds it, so the row of car 1 is answered.
  EXPECT_EQ(out.GetIntField(1), 0);
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'ERPP' set 'DIRC' = 3"), QDB_ERROR_NONE);
  Send(MsgDriverSelect, u16(8), {0});
  // Car 3 has number 33, the highest of the three, so it stands in row 2.
  EXPECT_EQ(out.GetIntField(1), 2);
  // Set default driver of the second slot from row 2 (car 3).
  Send(MsgDriverSelect, u16(3), {1, 2});
  EXPECT_EQ(Int("select '2IRC' into \x82 from 'ERPP'"), 3);
  EXPECT_EQ(Int("select '2ICD' into \x82 from 'ERPP'"), 3);
}

TEST_F(RaceSetup, CustomCarsFormTheLastCategory) {
  // The car must be made available before message 0, because the rows are built when the screen
  // opens.
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'RACC' set 'AVAI' = 1"), QDB_ERROR_NONE);
  Send(MsgDriverSelect, u16(0));
  Send(MsgDriverSelect, u16(8), {0});
  // Three drivers and one custom car make four rows, and the custom car comes after the drivers as
  // row 3.
  EXPECT_EQ(out.GetIntField(0), 4);
  Send(MsgDriverSelect, u16(5), {0, 3});
  EXPECT_EQ(Text(0), "Custom Car #3");
  EXPECT_EQ(out.GetIntField(1), 7);
  Send(MsgDriverSelect, u16(9), {0, -1});
  // Stepping back from category 0 wraps round to the last one, 3, and passes over the empty
  // categories between. The later step forward wraps from 3 to 0 in the same way.
  EXPECT_EQ(out.GetIntField(0), 3);
  EXPECT_EQ(out.GetIntField(1), 1);
  Send(MsgDriverSelect, u16(7), {0, 7, 0});
  EXPECT_EQ(Text(1), "Custom Driver");
  EXPECT_EQ(out.GetIntField(3), -22222);
  // The switch goes back to the drivers, whose paint is their own again;
  // the other players keep their category.
  Send(MsgDriverSelect, u16(9), {0, 1});
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_EQ(out.GetIntField(1), 1);
  Send(MsgDriverSelect, u16(7), {0, 5, 0});
  EXPECT_NE(Text(1), "Custom Driver");
  EXPECT_NE(out.GetIntField(3), -22222);
  Send(MsgDriverSelect, u16(9), {1, 0});
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_EQ(out.GetIntField(1), 0) << "a zero step changes nothing";
}

TEST_F(RaceSetup, QuickRaceStartsOnlyOutsideCareersAndScheduledSeasons) {
  Running({{FG_CAREER, FS_CAREER_MANAGEMENT}});
  Send(MsgDriverSelect, u16(15), {1});
  EXPECT_FALSE(flowManager.IsGroupStarted(FG_QUICK_RACE));
  EXPECT_EQ(flowManager.GetQueuedTransition(FG_QUICK_RACE), -1);
  // A season whose schedule has appointments starts nothing either.
  Running({{FG_SEASON, FS_SEASON_MANAGEMENT}});
  Send(MsgDriverSelect, u16(14), {3});
  // Message 14 stores the number of players in two columns; the loaded row had 1 in both. The 5
  // sent next is above the limit of four, so the 3 must remain.
  EXPECT_EQ(Int("select 'LPMN' into \x82 from 'FNIG'"), 3);
  EXPECT_EQ(Int("select 'LLPN' into \x82 from 'FNIG'"), 3);
  Send(MsgDriverSelect, u16(14), {5});
  EXPECT_EQ(Int("select 'LLPN' into \x82 from 'FNIG'"), 3) << "five players refused";
  Running({});
  Send(MsgDriverSelect, u16(15), {2});
  // The start may already have happened or may still be queued, so either state is accepted as
  // proof that the message started the race.
  EXPECT_TRUE(flowManager.IsGroupStarted(FG_QUICK_RACE) || flowManager.GetQueuedTransition(FG_QUICK_RACE) != -1);
}

// In a season the start message starts no quick race, whatever its
// schedule holds.
TEST_F(RaceSetup, AScheduledSeasonStartsNoQuickRace) {
  Running({{FG_SEASON, FS_SEASON_MANAGEMENT}});
  // The message is sent twice to check that the first one leaves nothing behind that would let the
  // second start a race.
  for (int i = 0; i < 2; ++i) {
    Send(MsgDriverSelect, u16(15), {1});
    EXPECT_FALSE(flowManager.IsGroupStarted(FG_QUICK_RACE)) << i;
    EXPECT_EQ(flowManager.GetQueuedTransition(FG_QUICK_RACE), -1) << i;
  }
  // Empties the season schedule at the end, so that no appointments are left over for later tests.
  SeasonScheduleC::Clear();
}

TEST_F(RaceSetup, FavouriteDriverListEndsWithRandom) {
  Send(MsgFavoriteDriver, u16(0));
  // Three drivers and the closing Random entry make four rows, which is why row 3 below is Random
  // and has the id -1.
  EXPECT_EQ(out.GetIntField(0), 4);
  EXPECT_EQ(out.GetIntField(1), 0) << "none stored: driver 5's row (car 11 first)";
  Send(MsgFavoriteDriver, u16(2), {3});
  EXPECT_EQ(out.GetIntField(0), -1);
  EXPECT_EQ(Text(3), "Random");
  EXPECT_EQ(Text(4), "-");
  Send(MsgFavoriteDriver, u16(2), {1});
  EXPECT_EQ(out.GetIntField(0), 6);
  EXPECT_EQ(Text(3), "Corvin Hallowick");
  // Driver 120 unlocks card 12 before being stored.
  AbsentClearJournal();
  // Checks the starting state: without it, the unlocked card seen after message 3 would prove
  // nothing.
  ASSERT_TRUE(UnlockIsCardLocked(KalvonCard(12, 0)));
  Send(MsgFavoriteDriver, u16(3), {120, 0});
  EXPECT_FALSE(UnlockIsCardLocked(KalvonCard(12, 0)));
  Send(MsgFavoriteDriver, u16(4));
  EXPECT_EQ(out.GetIntField(0), 1);
  EXPECT_EQ(out.GetIntField(1), 120);
  Send(MsgFavoriteDriver, u16(0));
  // The stored driver, 120, belongs to car 33, the third in order, so the list now opens on row 2.
  EXPECT_EQ(out.GetIntField(1), 2);
  Send(MsgFavoriteDriver, u16(5), {6});
  EXPECT_EQ(out.GetIntField(0), 20);
  Send(MsgFavoriteDriver, u16(1));
}

TEST_F(RaceSetup, DriverInfoStatisticsAndTheCreatedDriver) {
  Send(MsgDriverSelect, u16(0));
  // The information screen shows the driver last picked in driver select, so that screen has to be
  // open with a row chosen before MsgDriverInfo is sent.
  Send(MsgDriverSelect, u16(6), {0, 0});  // driver 5
  Send(MsgDriverInfo, u16(0));
  // Driver 5 has rows for 2002, 2003 and 2004, and the last is left out.
  EXPECT_EQ(out.GetIntField(0), 2) << "years before 2004";
  Send(MsgDriverInfo, u16(1), {1, 0});
  ASSERT_EQ(out.GetNumFields(), 3u);
  EXPECT_EQ(Text(0), "2003");
  EXPECT_EQ(Text(1), "4");
  Send(MsgDriverInfo, u16(1), {1, 6});
  // The arguments are a row and a first column, and a reply covers up to three columns. Years run
  // upward, so row 1 is 2003. Columns 6 and 7 are averages per start: 10 over 4 starts is 2.50 and
  // 21 over 4 is 5.25.
  EXPECT_EQ(Text(0), "2.50");
  EXPECT_EQ(Text(1), "5.25");
  // No starts: 0.00; columns past 10 add nothing.
  Send(MsgDriverInfo, u16(1), {0, 6});
  // Row 0 is 2002, which has no starts, so the average must not be worked out by dividing by 0.
  EXPECT_EQ(Text(0), "0.00");
  Send(MsgDriverInfo, u16(1), {0, 9});
  // The last column is 10, so starting at 9 leaves two to answer instead of three.
  EXPECT_EQ(out.GetNumFields(), 2u);
  Send(MsgDriverInfo, u16(3));
  EXPECT_EQ(Text(0), "Tamsin Orlay");
  EXPECT_EQ(Text(2), "Brackwater, QR");
  // The month comes first: the driver's row has 3 in 'TADB' and 7 in 'NOMB'.
  EXPECT_EQ(Text(3), "7/3/1976");
  EXPECT_EQ(out.GetIntField(4), 1995);
  EXPECT_EQ(Text(5), "Cobalt");
  Send(MsgDriverInfo, u16(2));
  // A custom car's driver shows the created driver.
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'SRAC' set 'PYTC' = 3 where 'DIRC' = 1"), QDB_ERROR_NONE);
  // The screen was closed before the table changed and is opened again here, so that it picks up
  // the new car type.
  Send(MsgDriverInfo, u16(0));
  // The created driver's statistics are stored under id 4321, which has a single year, 2001.
  EXPECT_EQ(out.GetIntField(0), 1);
  Send(MsgDriverInfo, u16(3));
  EXPECT_EQ(Text(0), "Casey Novak");
  // The state is stored as a position counted from 0: 1 picks the second row of 'MNTS', which
  // holds JQ.
  EXPECT_EQ(Text(2), "Lowmarsh, JQ");
  // Only an age is stored for the created driver, so the year is worked out from 2004: 2004 less
  // 24 is 1980.
  EXPECT_EQ(Text(3), "1980");
  EXPECT_EQ(out.GetIntField(6), 4321);
  EXPECT_EQ(Send(MsgDriverInfo, u16(4)), 0);
}

}  // namespace
