// Race statistics in the database: the rows of the race and of every driver
// before the race, the results after it (laps completed, laps led, finish,
// purse, winner), and the track lap record.
#include "game/render/animcam_local.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemanager.h"
#include "platform/gx_backend.h"
#include "game/render/pitcrew_local.h"
#include "Source/Common/Anim/anim.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/object/object.h"
#include "platform/byteorder.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "qdbstmt/qdbstmt.h"
#include "racelogic_fixture.h"
#include "support/db_engine.h"
#include "support/hud_hints.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/race/gauges.h"
#include "game/race/input.h"
#include "game/world/track.h"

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
table RHCC 4
col DIHC int 32
col DIAR int 32
col RPPM int 32
col DRFO uint 8
col DNTA uint 8
col NBTR int 32
col TPTS int 32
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
table NWNW 16
col RAEY int 32
col DIRD int 32
row 2004 999
table NWHS 16
col DIRD int 32
col RAEY int 32
table SSRD 64
col DIRD int 32
col RAEY int 32
col SRES int 8
col NRAE int 32
col DIRF int 32
col SPRF uint 8
row 101 2004 0 1000 0 3
table SPSA 8
col DIRD int 32
col RPSA int 32
row 4321 2500
table SQRD 16
col SRES int 8
col DIRD int 32
col TPAL int 32
row 0 100 30000
row 0 101 31000
table NOCC 4
col NAHC uint 8
col GFCC uint 8
row 0 0
row 2 1
table PERE 1
col BPRE int 32
col NRES int 32
col REBS int 32
col RERM int 32
col WRRE int 32
col PTRE int 32
row 1 2 3 4 5 6
table RAEC 1
col CNLB int 32
col RETL int 32
row 7000 0
table DHAC 4
col DIRD int 32
col SRES int 8
col DIAR int 32
col SOPE int 32
col NRAE int 32
row 4321 -1 -1 -1 0
row 101 -1 -1 -1 0
row 102 -1 -1 -1 0
table RLPC 1
col RPLP int 32
col SAFC int 32
col RVVH int 32
row 0 0 0
table ULSP 1
col SRES int 8
col DOMP float 32
row 0 1.0
table ULRP 4
col SOPE uint 8
col OPRP int 32
row 0 100
row 1 100
row 2 100
)";

class RaceLogicStats : public RaceLogicTest {
 protected:
  void SetUp() override {
    RaceLogicTest::SetUp();
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    // The track's pre-race camera sequence: index 3.
    ASSERT_TRUE(TestDbLoadSource(std::string(kSource) + "table KCRT 4\ncol DIRT uint 32\ncol CRPT int 32\nrow " +
                                 std::to_string(TrackGetTrackID()) + " 3\n"));
    m_db = true;
  }
  void TearDown() override {
    RMOSetGroupQuery(nullptr);
    AbsentClearAnswers();
    GameSetAllStarRaceType(-1);
    GameSetGameMode(GAMEMODE_NONE);
    if (m_db) {
      QDbSQLShutdown();
      QDbShutdown();
      QDbExtShutdown();
      MemShutdownHeap(MEM_HEAP_DB);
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

u8 CareerRuns(int group) { return group == FG_CAREER ? 1 : 0; }

// An all-star race of the career: the year's winner, season earnings with
// the all-star purse, the career player's economy row and deposit, the hired
// drivers' last race; then a shootout's winner and a charity event.
TEST_F(RaceLogicStats, AnAllStarRaceOfTheCareerBooksItsWinnerAndEarnings) {
  Field(3, 1, RS_RACETYPE_RACE, 3);
  r->info[0].iDriverId = 4321;  // the career player
  RMODumpPreRaceStats();
  GameSetGameMode(2);
  GameSetAllStarRaceType(3);
  RMOSetGroupQuery(CareerRuns);
  const s32 pos[3] = {1, 0, 2};
  for (s32 i = 0; i < 3; ++i) RMOSetRaceFinishPosition(i, pos[i]);
  AbsentClearJournal();
  RMODumpPostRaceStats();

  s32 winner = 0;
  ASSERT_EQ(Run("select 'DIRD' into :i32 from 'NWNW' where 'RAEY' = 2004", &winner), QDB_ERROR_NONE);
  EXPECT_EQ(winner, 101) << "the year's row is updated";
  EXPECT_EQ(Count("NWNW", "'RAEY' = 2004"), 1u);
  // Season earnings: the winner had 1000 and won the whole purse; the player
  // earned only his all-star purse and gets a new row with his finish.
  s32 season = 0;
  ASSERT_EQ(Run("select 'NRAE' into :i32 from 'SSRD' where 'DIRD' = 101", &season), QDB_ERROR_NONE);
  EXPECT_EQ(season, 101000);
  u8 endPos = 0;
  ASSERT_EQ(Run("select 'NRAE' into :i32 from 'SSRD' where 'DIRD' = 4321", &season), QDB_ERROR_NONE);
  ASSERT_EQ(Run("select 'SPRF' into :u8 from 'SSRD' where 'DIRD' = 4321", &endPos), QDB_ERROR_NONE);
  EXPECT_EQ(season, 2500);
  EXPECT_EQ(endPos, 1);
  EXPECT_EQ(Count("SSRD", "'DIRD' = 102 and 'NRAE' = 0"), 1u);
  // The career economy's row is rewritten and the earnings deposited: the
  // balance before the race, then the winnings of the deposit.
  EXPECT_EQ(Count("PERE", "'BPRE' = 7000 and 'NRES' = 0 and 'REBS' = 0 and 'RERM' = 0 and 'WRRE' = 2500 and 'PTRE' = 0"),
            1u);
  EXPECT_EQ(Count("PERE", "'BPRE' = 1"), 0u) << "the old row is gone";
  EXPECT_EQ(Count("RAEC", "'CNLB' = 9500 and 'RETL' = 2500"), 1u);
  // Every backup driver's last race: race, earnings, finish.
  EXPECT_EQ(Count("DHAC", "'DIRD' = 4321 and 'DIAR' = 18 and 'NRAE' = 2500 and 'SOPE' = 1"), 1u);
  EXPECT_EQ(Count("DHAC", "'DIRD' = 101 and 'DIAR' = 18 and 'NRAE' = 100000 and 'SOPE' = 0"), 1u);
  EXPECT_EQ(Count("DHAC", "'DIRD' = 102 and 'DIAR' = 18 and 'NRAE' = 0 and 'SOPE' = 2"), 1u);
  EXPECT_EQ(CountCalls(JournalCalls(), "SeasonStatMgrUpdateAllDriverStats"), 0);

  // A shootout's winner joins the list of shootout winners.
  GameSetAllStarRaceType(0);
  RMODumpPostRaceStats();
  EXPECT_EQ(Count("NWHS", "'DIRD' = 101 and 'RAEY' = 2004"), 1u);

  // A charity event updates the career ratings instead of the earnings.
  ASSERT_EQ(Run("insert into 'RHCC' set 'DIHC' = 1 and 'DIAR' = 18"), QDB_ERROR_NONE);
  ASSERT_EQ(Run("select 'NRAE' into :i32 from 'SSRD' where 'DIRD' = 101", &season), QDB_ERROR_NONE);
  RMODumpPostRaceStats();
  // The player's rating moves by the race's prestige points, give or take ten percent.
  s32 prestige = 0;
  ASSERT_EQ(Run("select 'RPLP' into :i32 from 'RLPC'", &prestige), QDB_ERROR_NONE);
  EXPECT_GE(prestige, 90);
  EXPECT_LE(prestige, 110);
  s32 after = 0;
  ASSERT_EQ(Run("select 'NRAE' into :i32 from 'SSRD' where 'DIRD' = 101", &after), QDB_ERROR_NONE);
  EXPECT_EQ(after, season);
}

// Plays a frame list whose first opcode flags its object (0xC000, every
// state) through whatever handlers are installed; the object's flag.
u8 PlayFlagOpcode() {
  const u16 words[] = {0xC000, 0xFFF, 0, 1, ANIMSEQ_LIBOPCODE_ENDANIM};
  alignas(4) u8 list[4 + sizeof words] = {16, u8(std::size(words)), 0, 0};
  for (size_t i = 0; i < std::size(words); ++i) plat::put_be16(&list[4 + i * 2], words[i]);
  ObjHdr_t object{};
  AnimChannel_t channel{};
  AnimChanStart(&channel, reinterpret_cast<AnimSeqFrameList_t*>(list), &object);
  return object.Flags & 1;
}

// Plays the same opcode to a crew member in its sequence state; whether the
// installed handler raised the crew's stop event.
u32 PlayCrewStopOpcode() {
  const u16 words[] = {0xC000, 0xFFF, 0, 1, ANIMSEQ_LIBOPCODE_ENDANIM};
  alignas(4) u8 list[4 + sizeof words] = {16, u8(std::size(words)), 0, 0};
  for (size_t i = 0; i < std::size(words); ++i) plat::put_be16(&list[4 + i * 2], words[i]);
  static PitObj_t crew;
  crew = {};
  crew.Mot.Char.StInfo.States[0].Status = ANIMST_STATESTATUS_CURRENT;
  AnimChannel_t channel{};
  AnimChanStart(&channel, reinterpret_cast<AnimSeqFrameList_t*>(list), &crew.Mot.Char);
  return crew.Mot.Char.EventBits & 1;
}

// A track with a pre-race sequence: the sequence's own opcode handlers and
// camera group while it plays, the pit crew's handlers back afterwards.
TEST_F(RaceLogicStats, APreRaceSequenceRunsWithItsCameraGroupAndOpcodeHandlers) {
  Field(2, 1, RS_RACETYPE_RACE, 3);
  AbsentClearJournal();
  // The intro shows where pictures are drawn, once a race.
  plat::gx::RecordingBackend& rec = plat::gx::DefaultRecorder();
  ASSERT_EQ(plat::gx::GetBackend(), &rec);
  const bool drew = rec.recordDraws;
  rec.recordDraws = true;
  _AnimCam_bIntroPending = 1;
  RacePreRaceInit();
  rec.recordDraws = drew;
  EXPECT_EQ(_AnimCam_bIntroPending, 0);
  EXPECT_TRUE(RacePreRaceHolds());
  EXPECT_FALSE(RaceManagerIsPaused()) << "the race goes on under the intro; only the countdown waits";
  EXPECT_TRUE(RacePreRaceIsActive());
  EXPECT_FALSE(RacePreRaceWantContinue()) << "the phase waits for the intro's flight";
  EXPECT_EQ(PlayFlagOpcode(), 1u) << "the sequence's handler flags the object";
  EXPECT_EQ(_AnimCam_bEnabled, 1);
  EXPECT_EQ(_AnimCam_AnimPlayInfo.SeqId, 262);
  EXPECT_EQ(_AnimCam_AnimPlayInfo.Speed, 60.0f);
  EXPECT_EQ(_AnimCam_CameraInfo.Camera, 0u);
  EXPECT_EQ(_AnimCam_CameraInfo.bEase, 0);
  RacePreRaceShutdown();
  EXPECT_FALSE(RacePreRaceIsActive());
  EXPECT_FALSE(RacePreRaceHolds());
  EXPECT_EQ(_AnimCam_bEnabled, 0);
  EXPECT_EQ(PlayCrewStopOpcode(), 1u) << "the pit crew's handler is back";
}

// The intro takes a shown HUD off while it flies and gives it back when it
// ends; a HUD already off stays off and is not touched (a drawn race then
// tells its HUD what a headless one does).
TEST_F(RaceLogicStats, TheIntroHidesOnlyAShownHudAndGivesBackOnlyWhatItHid) {
  Field(2, 1, RS_RACETYPE_RACE, 3);
  plat::gx::RecordingBackend& rec = plat::gx::DefaultRecorder();
  ASSERT_EQ(plat::gx::GetBackend(), &rec);
  const bool drew = rec.recordDraws;
  const u8 enabled = GaugesMgr_IsEnabled();
  GaugesMgr_SetEnable(1);
  for (const u8 shown : {u8(1), u8(0)}) {
    SCOPED_TRACE(testing::Message() << "HUD shown before " << int(shown));
    GaugesPlayerState_t* hud = GaugesMgr_EditPlayerState(0);
    ASSERT_NE(hud, nullptr);
    hud->visible = shown;
    hud->displayLayout = 2;  // one player's full HUD
    rec.recordDraws = true;
    _AnimCam_bIntroPending = 1;
    RacePreRaceInit();
    ASSERT_TRUE(RacePreRaceHolds());
    HudHintsClear();
    RacePreRaceProcess();  // the fixture's sequence has no camera: over at once
    RacePreRaceShutdown();
    EXPECT_EQ(GaugesMgr_GetPlayerState(0)->visible, shown);
    const std::vector<std::string> told = HudHints("GaugesVisibility");
    if (shown) {
      ASSERT_EQ(told.size(), 2u);
      EXPECT_EQ(told[0], "0 0 0") << "off while the intro flies";
      EXPECT_EQ(told[1].rfind("0 ", 0), 0u);
      EXPECT_NE(told[1], "0 0 0") << "and on again";
    } else {
      EXPECT_TRUE(told.empty()) << told[0];
    }
  }
  GaugesMgr_SetEnable(enabled);
  rec.recordDraws = drew;
  _AnimCam_bIntroPending = 0;
}

// Once the race's intro was shown, or in a demo, the pre-race ends at once as
// for a track without a sequence: the race is not held.
TEST_F(RaceLogicStats, APreRaceShownBeforeOrOfADemoEndsAtOnce) {
  struct Case {
    s32 raceType;
    u8 pending;
  };
  for (const Case c : {Case{RS_RACETYPE_RACE, 0}, Case{RS_RACETYPE_DEMO, 1}}) {
    SCOPED_TRACE(testing::Message() << "race type " << c.raceType << ", intro pending " << int(c.pending));
    Field(2, 1, c.raceType, 3);
    _AnimCam_bIntroPending = c.pending;
    RacePreRaceInit();
    EXPECT_TRUE(RacePreRaceIsActive());
    EXPECT_TRUE(RacePreRaceWantContinue());
    EXPECT_FALSE(RacePreRaceHolds());
    EXPECT_FALSE(RaceManagerIsPaused());
    EXPECT_EQ(_AnimCam_bEnabled, 0);
    RacePreRaceShutdown();
  }
  _AnimCam_bIntroPending = 0;
}

// The intro plays whole, drawn or not: the countdown waits for the 9 s of the
// sequence's stage timer, 540 frames whatever the game clock does (a
// challenge's start jumps it ahead), then counts its 3 s. A drawn race and a
// headless one reach the green on the same frame.
TEST_F(RaceLogicStats, TheCountdownWaitsForTheWholeIntroDrawnOrNot) {
  plat::gx::RecordingBackend& rec = plat::gx::DefaultRecorder();
  ASSERT_EQ(plat::gx::GetBackend(), &rec);
  const bool drew = rec.recordDraws;
  for (const bool pictures : {false, true}) {
    SCOPED_TRACE(testing::Message() << "pictures " << pictures);
    Field(2, 1, RS_RACETYPE_RACE, 3);
    rec.recordDraws = pictures;
    _AnimCam_bIntroPending = 1;
    u32 tick = 600;
    gameData.uTime = u32(u64(tick) * 1000 / 60);
    RacePreRaceInit();
    ASSERT_TRUE(RacePreRaceHolds());
    RacePreGreenInit();
    s32 holdEnd = -1, counting = -1, green = -1;
    for (s32 f = 0; f <= 800 && green < 0; ++f) {
      ++tick;
      if (f == 10) tick += 17 * 60;  // the clock jumps, as a challenge's start makes it
      gameData.uTime = u32(u64(tick) * 1000 / 60);
      RacePreGreenProcess();
      if (holdEnd < 0 && !RacePreRaceHolds()) {
        holdEnd = f;
        EXPECT_TRUE(RacePreRaceWantContinue());
      }
      if (holdEnd < 0) EXPECT_FALSE(RacePreRaceWantContinue());
      if (counting < 0 && RacePreGreenGetState() == 1) counting = f;
      if (green < 0 && RacePreGreenDone()) green = f;
    }
    EXPECT_EQ(holdEnd, 539) << "540 frames";
    EXPECT_EQ(counting, holdEnd) << "the countdown starts as the intro ends";
    EXPECT_EQ(green, holdEnd + 180);
    RacePreRaceShutdown();
  }
  rec.recordDraws = drew;
  _AnimCam_bIntroPending = 0;
}

// The repair prompt names the repair button of the player's stored layout.
TEST_F(RaceLogicStats, TheRepairPromptNamesTheButtonOfThePlayersLayout) {
  ASSERT_NE(EventGetControllerButton(74, 0), EventGetControllerButton(74, 1)) << "the two pad layouts differ";
  struct Case {
    s32 channel;
    u32 layout;
  } cases[] = {{0, 0}, {2, 1}, {3, 0} /* no stored row */};
  s8 was[5];
  for (s32 c = 0; c < 5; ++c) was[c] = InputMgrGetPlayerID(c);
  auto unassign = [] {
    for (s32 c = 0; c < 5; ++c) InputMgrUnAssignController(c);
  };
  for (const Case& k : cases) {
    unassign();
    InputMgrAssignController(k.channel, 0);
    ASSERT_EQ(InputMgrGetChannelFromPlayer(0), k.channel);
    // A wheel names its own button of the layout.
    const bool wheel = InputMgrGetDevType(k.channel) == 8;
    const s32 want = wheel ? EventGetWheelButton(74, k.layout) : EventGetControllerButton(74, k.layout);
    EXPECT_EQ(_RLRepairButton(0), want) << k.channel;
  }
  unassign();
  for (s32 c = 0; c < 5; ++c)
    if (was[c] >= 0) InputMgrAssignController(c, was[c]);
}

// A race finished by the simulator: a car that never reached the line
// starts lap 1 there (a lap time from its qualifying pace when its engine
// runs), the others keep no lap beyond the race or their distance.
TEST_F(RaceLogicStats, ClampingLapsPutsCarsOnTheirLastCountedLap) {
  Field(6, 1, RS_RACETYPE_RACE, 10);
  for (s32 i = 0; i < 6; ++i) {
    RMOSetFastestLapTime(i, 9999.99f);
    RMOSetCarRaceState(i, 3);
    r->physics[i].fRpm = 5000.0f;
  }
  // Cars 0 and 1 (qualified in 30 s and 31 s) are short of the line.
  RMOSetLapNum(0, 0);
  RMOSetLapPctComplete(0, 0.4f);
  RMOSetAmtRaceCompleted(0, -0.6f);
  RMOSetLapNum(1, 0);
  RMOSetLapPctComplete(1, 0.25f);
  RMOSetAmtRaceCompleted(1, -0.75f);
  r->damage[1].fEngine = 0.01f;  // blown: no lap time
  // Car 2 never raced.
  RMOSetLapNum(2, 0);
  RMOSetCarRaceState(2, -1);
  RMOSetLapPctComplete(2, 0.5f);
  RMOSetAmtRaceCompleted(2, -0.5f);
  // Car 3 is beyond the race, car 4 beyond its distance, car 5 fine.
  RMOSetLapNum(3, 12);
  RMOSetAmtRaceCompleted(3, 11.5f);
  RMOSetLapNum(4, 6);
  RMOSetAmtRaceCompleted(4, 4.7f);
  RMOSetLapNum(5, 7);
  RMOSetAmtRaceCompleted(5, 7.2f);
  const f32 now = 100.0f;
  RMOClampLapNums(now);
  EXPECT_EQ(RMOGetLapNum(0), 1);
  EXPECT_EQ(RMOGetLapPctComplete(0), 0.0f);
  EXPECT_NEAR(RMOGetFastestLapTime(0), 33.0f, 1e-3f);
  EXPECT_NEAR(RMOGetLapStartTime(0), now + 0.6f * 2.0f * 30.0f, 1e-3f);
  EXPECT_EQ(RMOGetLapNum(1), 1);
  EXPECT_EQ(RMOGetFastestLapTime(1), 9999.99f);
  EXPECT_NEAR(RMOGetLapStartTime(1), now + 0.75f * 2.0f * 31.0f, 1e-3f);
  EXPECT_EQ(RMOGetLapNum(2), 0);
  EXPECT_EQ(RMOGetLapPctComplete(2), 0.5f);
  EXPECT_EQ(RMOGetLapNum(3), 10);
  EXPECT_EQ(RMOGetLapNum(4), 4);
  EXPECT_EQ(RMOGetLapNum(5), 7);
}

}  // namespace
