#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Input/periph.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/NGC/Input/lgwheel.h"
#include "Source/NGC/Input/llperiph.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/stylepoints.h"
#include "game/race/racestate.h"
#include "game/render/victorylane.h"
#include "platform/input.h"
#include "support/db_engine.h"
#include "ui/host/fenramessage.h"
#include "ui/host/transition.h"
#include "ui/host/vui.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgcredits.h"
#include "ui/screens/uirand.h"

namespace {

// The handlers on a small database, the flow manager up with no group started.
class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x200000));
    ASSERT_TRUE(TestDbLoadSource(R"(table DOMG 1
col RTSS uint 8
col TSHC uint 8
row 1 0
table ILOS 1
col SONR int 8
col TONR int 8
col LONR int 8
col CONR int 8
row 1 2 3 4
table GLRP 1
col TLPC int 32
row 1
table FNIG 1
col LLPN int 32
col SRES int 32
row 2 3
)"));
    AbsentResetAll();
    flowManager.Init();
  }
  void TearDown() override {
    in.Clear();
    out.Clear();
    flowManager.Shutdown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
  // Sends one message with integer fields; the answer is in out.
  u8 Send(u8 (*handler)(u16, const FenraMessage&, FenraMessage*), u16 message, std::vector<int> ints = {}) {
    in.Clear();
    out.Clear();
    for (int v : ints) in.AddInt(v);
    return handler(message, in, &out);
  }
  bool NothingQueued() {
    for (int g = 0; g < FG_NUM_GROUPS; ++g)
      if (flowManager.GetQueuedTransition(g) != -1) return false;
    return true;
  }
  FenraMessage in, out;
};

TEST_F(Screens, GameFlowAnswersOnlyItsNumbers) {
  std::vector<int> unknown = {2, 18, 19, 29, 65, 100, 65535};
  for (int m = 37; m <= 49; ++m) unknown.push_back(m);
  for (int m = 52; m <= 60; ++m) unknown.push_back(m);
  for (int m : unknown) {
    EXPECT_EQ(Send(MsgGameFlow, u16(m)), 0) << m;
    EXPECT_EQ(out.GetNumFields(), 0u) << m;
  }
  EXPECT_TRUE(NothingQueued());
  // Resume outside the pause is taken and changes nothing.
  EXPECT_EQ(Send(MsgGameFlow, 3), 1);
  EXPECT_TRUE(NothingQueued());
  // Groups that are not started take no stage.
  for (int m : {0, 16, 20, 24, 25, 27, 34, 35, 50, 51}) EXPECT_EQ(Send(MsgGameFlow, u16(m)), 1) << m;
  EXPECT_TRUE(NothingQueued());
}

// Quitting the heat race sent from the front end (no race running, so no
// random streams) is taken and changes nothing: it used to run the race
// set-up and read a missing stream.
TEST_F(Screens, GameFlowQuitHeatRaceOutsideARaceDoesNothing) {
  ASSERT_FALSE(flowManager.IsGroupStarted(FG_RACE));
  EXPECT_EQ(Send(MsgGameFlow, 62), 1);
  EXPECT_TRUE(NothingQueued());
  EXPECT_EQ(out.GetNumFields(), 0u);
}

TEST_F(Screens, GameFlowReadsTheModeFlags) {
  ASSERT_EQ(Send(MsgGameFlow, 63), 1);
  ASSERT_EQ(out.GetNumFields(), 1u);
  EXPECT_EQ(out.GetIntField(0), 1);
  ASSERT_EQ(Send(MsgGameFlow, 64), 1);
  EXPECT_EQ(out.GetIntField(0), 0);
}

// The handler's cases that need the race and mode groups running: the
// groups are marked started in a stage (no modules run); what matters is
// what each message queues.
class GameFlowRunning : public Screens {
 protected:
  // A fresh manager with the groups running in the stages given.
  void Running(std::initializer_list<std::pair<int, int>> groups) {
    flowManager.Shutdown();
    flowManager.Init();
    for (auto [g, stage] : groups) ASSERT_TRUE(flowManager.GetGroup(g)->Start(stage)) << g;
  }
  static int Queued(int group) { return flowManager.GetQueuedTransition(group); }
  // The race type as a session start leaves it.
  static void Type(s32 type) {
    RSStartRaceType(type);
    RSTransition();
  }
  void TearDown() override {
    StylePointsManagerC::Destroy();
    AbsentClearAnswers();
    Type(RS_RACETYPE_PRACTICE);
    GameSetGameMode(-1);
    Screens::TearDown();
  }
};

TEST_F(GameFlowRunning, TheHandlersListWithTheGroupsRunning) {
  // 1 in a quick race: Interface 11, QuickRace 67, Race 28; outside one no QuickRace stage.
  Running({{FG_INTERFACE, FS_INTERFACE_RACEWEEKEND}, {FG_RACE, FS_RACE_RACEWEEKEND},
           {FG_QUICK_RACE, FS_QUICKRACE_RACE_SETUP}});
  ASSERT_EQ(Send(MsgGameFlow, 1), 1);
  EXPECT_EQ(Queued(FG_INTERFACE), FS_INTERFACE_IN_GAME);
  EXPECT_EQ(Queued(FG_QUICK_RACE), FS_QUICKRACE_RACE);
  EXPECT_EQ(Queued(FG_RACE), FS_RACE_RACE);
  Running({{FG_INTERFACE, FS_INTERFACE_RACEWEEKEND}, {FG_RACE, FS_RACE_RACEWEEKEND}});
  ASSERT_EQ(Send(MsgGameFlow, 1), 1);
  EXPECT_EQ(Queued(FG_INTERFACE), FS_INTERFACE_IN_GAME);
  EXPECT_EQ(Queued(FG_QUICK_RACE), -1);
  EXPECT_EQ(Queued(FG_RACE), FS_RACE_RACE);

  // 12 after a race: with a victory lane to 42, without one to 47.
  for (u8 lane : {1, 0}) {
    Running({{FG_RACE, FS_RACE_RACE}});
    if (lane)
      VictoryLaneForceScene(0);
    else
      VictoryLaneResetCanPlay();
    ASSERT_EQ(Send(MsgGameFlow, 12), 1);
    EXPECT_EQ(Queued(FG_RACE), lane ? FS_RACE_TRANSITIONTOVICTORYLANE : FS_RACE_QUIT) << int(lane);
  }

  // 30 in a speed-zone race restarts the scenario, then Race 49 (and the
  // speed zone's race); in a lightning race Lightning 53 as well.
  Running({{FG_INTERFACE, FS_INTERFACE_RACEWEEKEND}, {FG_RACE, FS_RACE_RACE}, {FG_SPEED_ZONE, FS_SPEEDZONE_SETUP}});
  Type(RS_RACETYPE_SPEEDZONE);
  RSStartRaceType(3);
  ASSERT_EQ(Send(MsgGameFlow, 30), 1);
  EXPECT_EQ(RSGetQueuedRaceType(), RS_RACETYPE_SPEEDZONE);  // the scenario's restart queued its race type
  EXPECT_EQ(Queued(FG_RACE), FS_RACE_RESTART);
  EXPECT_EQ(Queued(FG_SPEED_ZONE), FS_SPEEDZONE_RACE);
  Running({{FG_INTERFACE, FS_INTERFACE_RACEWEEKEND}, {FG_RACE, FS_RACE_RACE},
           {FG_LIGHTNING, FS_LIGHTNING_SCENARIO_SETUP}});
  Type(RS_RACETYPE_LIGHTNING);
  ASSERT_EQ(Send(MsgGameFlow, 30), 1);
  EXPECT_EQ(Queued(FG_RACE), FS_RACE_RESTART);
  EXPECT_EQ(Queued(FG_INTERFACE), FS_INTERFACE_IN_GAME);
  EXPECT_EQ(Queued(FG_LIGHTNING), FS_LIGHTNING_SCENARIO_RACE);

  // 21 during a career keeps the career's game mode; outside one it is 6.
  Running({{FG_CAREER, FS_CAREER_MANAGEMENT}});
  GameSetGameMode(GAMEMODE_CAREER);
  ASSERT_EQ(Send(MsgGameFlow, 21), 1);
  EXPECT_EQ(GameGetGameMode(), GAMEMODE_CAREER);
  Running({});
  GameSetGameMode(GAMEMODE_CAREER);
  ASSERT_EQ(Send(MsgGameFlow, 21), 1);
  EXPECT_EQ(GameGetGameMode(), GAMEMODE_SPEED_ZONE);
}

TEST_F(GameFlowRunning, SeasonAndPlayoffStartsWhileTheyRun) {
  // 15 with field 0 = 0 while a season runs: the started flag cleared, the
  // group not started again (it stays in its stage, nothing queued), and
  // achievement 6 still completed.
  StylePointsManagerC::Create();
  ASSERT_NE(StylePointsManagerC::Instance(), nullptr);
  StylePointsManagerC::Instance()->ResetAchievementsLog();
  Running({{FG_SEASON, FS_SEASON_MANAGEMENT}});
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'DOMG' set 'RTSS' = 1"), QDB_ERROR_NONE);
  ASSERT_EQ(Send(MsgGameFlow, 15, {0}), 1);
  ASSERT_EQ(Send(MsgGameFlow, 63), 1);
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_EQ(flowManager.GetActiveStage(FG_SEASON), FS_SEASON_MANAGEMENT);
  EXPECT_TRUE(NothingQueued());
  EXPECT_TRUE(StylePointsManagerC::Instance()->WasRecentlyAchieved(6));
  // 32 while the play-off runs does nothing at all (no achievement 165).
  Running({{FG_DRAVIN, FS_DRAVIN_MANAGEMENT}});
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'DOMG' set 'TSHC' = 1"), QDB_ERROR_NONE);
  GameSetGameMode(GAMEMODE_CAREER);
  ASSERT_EQ(Send(MsgGameFlow, 32), 1);
  ASSERT_EQ(Send(MsgGameFlow, 64), 1);
  EXPECT_EQ(out.GetIntField(0), 1);
  EXPECT_EQ(GameGetGameMode(), GAMEMODE_CAREER);
  EXPECT_FALSE(flowManager.IsGroupStarted(FG_SEASON));
  EXPECT_TRUE(NothingQueued());
  EXPECT_FALSE(StylePointsManagerC::Instance()->WasRecentlyAchieved(165));
}

TEST_F(Screens, PrologueDestinationTakesOnlyStoryMode) {
  MsgPrologueSetDestination(0);
  EXPECT_EQ(Send(MsgPrologue, 4, {0}), 1);
  EXPECT_EQ(MsgPrologueGetDestination(), 0);
  EXPECT_EQ(Send(MsgPrologue, 4, {1}), 1);
  EXPECT_EQ(MsgPrologueGetDestination(), 1);
  EXPECT_EQ(Send(MsgPrologue, 4, {0}), 1);
  EXPECT_EQ(MsgPrologueGetDestination(), 1) << "0 leaves it";
  EXPECT_EQ(Send(MsgPrologue, 7, {-3}), 1);
  EXPECT_EQ(MsgPrologueGetStartedFrom(), -3);
  EXPECT_EQ(Send(MsgPrologue, 8), 1);
  EXPECT_EQ(out.GetIntField(0), -3);
  EXPECT_EQ(Send(MsgPrologue, 5), 1);
  EXPECT_EQ(out.GetIntField(0), 1);
  EXPECT_EQ(Send(MsgPrologue, 6), 0);
  EXPECT_EQ(Send(MsgPrologue, 9), 0);
  MsgPrologueSetDestination(0);
}

TEST_F(Screens, GeneralAnswers) {
  EXPECT_EQ(Send(MsgGeneral, 3), 1);
  EXPECT_STREQ(out.GetText(0), " ");
  EXPECT_EQ(Send(MsgGeneral, 4, {1}), 1);
  EXPECT_EQ(Send(MsgGeneral, 5), 1);
  EXPECT_EQ(out.GetBoolField(0), 1);
  Send(MsgGeneral, 4, {0});
  EXPECT_EQ(Send(MsgGeneral, 10), 1);
  EXPECT_EQ(out.GetIntField(0), 2);
  EXPECT_STREQ(out.GetText(1), "NGC");
  EXPECT_EQ(Send(MsgGeneral, 17), 1);
  EXPECT_EQ(out.GetIntField(0), 2);
  EXPECT_EQ(Send(MsgGeneral, 9), 1);
  EXPECT_LE(out.GetIntField(0), 2);
  EXPECT_EQ(Send(MsgGeneral, 27), 0);
  // An exclusive channel past the pads is refused.
  VuiClearExclusiveChannel();
  Send(MsgGeneral, 11, {9});
  Send(MsgGeneral, 13);
  EXPECT_EQ(out.GetIntField(0), 6);
  Send(MsgGeneral, 11, {1});
  Send(MsgGeneral, 13);
  EXPECT_EQ(out.GetIntField(0), 1);
  VuiClearExclusiveChannel();
  EXPECT_EQ(Send(MsgInGameGeneral, 2), 1);
  EXPECT_EQ(out.GetIntField(0), 3);
  EXPECT_EQ(Send(MsgInGameGeneral, 1, {7}), 1);
  EXPECT_EQ(out.GetIntField(0), -1);
  EXPECT_EQ(Send(MsgInGameGeneral, 3), 0);
  EXPECT_EQ(Send(MsgStartScreen, 0), 1);
  EXPECT_STREQ(out.GetText(0), "Press START");
  EXPECT_STREQ(out.GetText(1), "All names are fictional");
  EXPECT_EQ(Send(MsgGlobal, 0), 1);
  EXPECT_EQ(out.GetIntField(0), 1);
  EXPECT_EQ(Send(MsgGlobal, 1), 0);
  EXPECT_EQ(Send(MsgVeltra101, 12), 1);
  EXPECT_EQ(Send(MsgMainMenu, 1), 0);
}

// Pads and wheels in the ports, as the peripheral manager finds them: the
// count of supported controllers stops at two; a link cable is none.
TEST_F(Screens, SupportedControllersCountStopsAtTwo) {
  struct Case {
    std::vector<std::pair<s32, PlatPortKind>> ports;
    int answer;
  } cases[] = {
      {{}, 0},
      {{{0, PlatPortKind::kPad}}, 1},
      {{{0, PlatPortKind::kPad}, {1, PlatPortKind::kPad}, {2, PlatPortKind::kPad}}, 2},
      {{{1, PlatPortKind::kWheel}, {3, PlatPortKind::kLink}}, 1},
      {{{0, PlatPortKind::kWheel}, {2, PlatPortKind::kPad}}, 2},
  };
  static u32 (*const seq)(u32) = [](u32) -> u32 { return 1; };
  static const PerDriverStruct_t* const drivers[] = {&PerDriver_LGWheelDriver, &PerDriver_JoyDriver, nullptr};
  for (const Case& c : cases) {
    PlatInputReset();
    LGReset();
    for (const auto& [port, kind] : c.ports) PlatInputPlug(port, kind);
    LGInit();
    PerInitParms_t parms = {4, 16, 16, seq, drivers, nullptr};
    ASSERT_EQ(PerInit(&parms), 0u);
    // A pad answers without error; a handheld link answers no controller.
    for (PADStatus& pad : padStatus) pad = PADStatus{}, pad.err = PAD_ERR_NONE;
    for (const auto& [port, kind] : c.ports)
      if (kind == PlatPortKind::kLink) padStatus[port].err = PAD_ERR_NO_CONTROLLER;
    for (u32 d = 0; d < PerGetNumDevices(); ++d) PerPollSingleDevice(d);
    EXPECT_EQ(Send(MsgGeneral, 9), 1);
    EXPECT_EQ(out.GetIntField(0), c.answer) << c.ports.size() << " ports in use";
    PerShutdown();
    LGReset();
  }
  PlatInputReset();
}

TEST_F(Screens, RaceNowSettingsRoundTrip) {
  ASSERT_EQ(Send(MsgRaceNowSettingsOL, 0), 1);
  ASSERT_EQ(out.GetNumFields(), 4u);
  EXPECT_EQ(out.GetIntField(3), 4);
  ASSERT_EQ(Send(MsgRaceNowSettingsOL, 1, {-1, 5, 6, 300}), 1);
  Send(MsgRaceNowSettingsOL, 0);
  EXPECT_EQ(out.GetIntField(0), -1);
  EXPECT_EQ(out.GetIntField(3), 44) << "stored as a signed byte";
  EXPECT_EQ(Send(MsgRaceNowSettingsOL, 2), 0);
}

TEST_F(Screens, TransitionsMovieDrivesTheTransition) {
  TransitionReset();
  ASSERT_EQ(TransitionBegin(TRANS_UI), 1);
  EXPECT_EQ(Send(MsgTransitions, 0), 1);
  EXPECT_EQ(TransitionIsScreenCovered(), 1);
  EXPECT_EQ(Send(MsgTransitions, 2), 1);
  EXPECT_EQ(TransitionGetState(), 0);
  // Numbers come from the interface's own stream, the same after a reseed.
  UIRandSeed(7);
  std::vector<int> first;
  for (int i = 0; i < 5; ++i) {
    Send(MsgTransitions, 1, {10});
    first.push_back(out.GetIntField(0));
    EXPECT_GE(first.back(), 0);
    EXPECT_LT(first.back(), 10);
  }
  UIRandSeed(7);
  for (int i = 0; i < 5; ++i) {
    Send(MsgTransitions, 1, {10});
    EXPECT_EQ(out.GetIntField(0), first[size_t(i)]);
  }
  Send(MsgTransitions, 1, {0});
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_EQ(Send(MsgTransitions, 99), 1);
}

TEST_F(Screens, SaveFileInfoBeforeAListIsTheEmptyRow) {
  ASSERT_EQ(Send(MsgSave, 13, {1}), 1);
  for (int display : {0, 1, -1, 99, 1000}) {
    ASSERT_EQ(Send(MsgSave, 4, {display}), 1);
    ASSERT_EQ(out.GetNumFields(), 8u);
    EXPECT_STREQ(out.GetText(0), " ");
    EXPECT_EQ(out.GetIntField(6), 0);
    EXPECT_EQ(out.GetBoolField(7), 1);
  }
  // Indexes outside the card's 99 files queue nothing.
  for (int index : {0, -1, 100}) {
    EXPECT_EQ(Send(MsgSave, 5, {index}), 1);
    EXPECT_EQ(Send(MsgSave, 6, {index}), 1);
    EXPECT_EQ(Send(MsgSave, 7, {index}), 1);
    EXPECT_EQ(Send(MsgSave, 15, {index}), 1);
  }
  EXPECT_TRUE(NothingQueued());
  // A scan right after the scan's set-up answers no card until the first probe.
  ASSERT_EQ(Send(MsgSave, 8), 1);
  ASSERT_EQ(Send(MsgSave, 9), 1);
  ASSERT_EQ(out.GetNumFields(), 1u);
  EXPECT_EQ(out.GetBoolField(0), 0);
  EXPECT_EQ(Send(MsgSave, 14), 1);
  EXPECT_EQ(out.GetBoolField(0), 1);
  EXPECT_EQ(Send(MsgSave, 16), 0);
  EXPECT_EQ(Send(MsgFMemCard, 2), 0);
  EXPECT_EQ(Send(MsgBoot, 2), 0);
  EXPECT_EQ(Send(MsgAutosave, 2), 0);
}

}  // namespace

namespace {
// Credits: two categories, a heading in each; the roll ends on a " " of type 0.
class Credits : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x200000));
    ASSERT_TRUE(TestDbLoadSource(R"(table SDRC 8
col ETAC int 32
col YTRC int 32
col L1RC string 512
col ROID int 32
row 1 1 "Design" 1
row 1 0 "Ana )" "\x91" "Ace" "\x92" R"( Brell" 2
row 1 0 "" 3
row 2 1 "Sound" 1
row 2 0 "Cy Dorn" 2
)"));
  }
  void TearDown() override {
    MsgCreditsRelease();
    in.Clear();
    out.Clear();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
  std::pair<std::string, int> Line() {
    out.Clear();
    MsgCredits(3, in, &out);
    return {out.GetText(0), out.GetIntField(1)};
  }
  FenraMessage in, out;
};

TEST_F(Credits, RollsWithBlanksAndEnds) {
  ASSERT_EQ(MsgCredits(0, in, &out), 1);
  EXPECT_EQ(out.GetIntField(0), 0);
  using L = std::pair<std::string, int>;
  const std::vector<L> expected = {
      {" ", 0},     {"Design", 1},  {"Ana 'Ace' Brell", 0}, {" ", 0},     // the empty text reads " "
      {" ", 0},     {" ", 0},       {" ", 0},                {" ", 0},     // three blanks, then the last type's " "
      {" ", 0},     {"Sound", 1},   {"Cy Dorn", 0},          {" ", 0},     // the end
  };
  std::vector<L> got;
  for (size_t i = 0; i < expected.size(); ++i) got.push_back(Line());
  EXPECT_EQ(got, expected);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Line(), L("endofcredits", -1));
  // A second init starts over (its first cursor released).
  out.Clear();
  MsgCredits(0, in, &out);
  MsgCredits(0, in, &out);
  EXPECT_EQ(Line(), L(" ", 0));
  EXPECT_EQ(Line(), L("Design", 1));
  EXPECT_EQ(MsgCredits(4, in, &out), 1);
  EXPECT_EQ(MsgCredits(77, in, &out), 1);
}
}  // namespace

namespace {
class ImageSwap : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x200000));
    ASSERT_TRUE(TestDbLoadSource(R"(table ECAR 4
col DIAR int 32
col DIRT int 32
col DILR int 32
col MANR string 256
row 1 10 163 "Day Race"
row 2 11 164 "Night Race"
table KCRT 4
col DIRT int 32
col DIAT int 32
col TINT int 32
col DILT int 32
row 10 5 0 50
row 11 6 1 51
)"));
  }
  void TearDown() override {
    in.Clear();
    out.Clear();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
  int Ask(u16 message, std::vector<int> ints) {
    in.Clear();
    out.Clear();
    for (int v : ints) in.AddInt(v);
    EXPECT_EQ(MsgImageSwap(message, in, &out), 1);
    return out.GetIntField(0);
  }
  FenraMessage in, out;
};

TEST_F(ImageSwap, PicturesLogosAndTheirLimits) {
  EXPECT_EQ(Ask(0, {1}), 5);
  EXPECT_EQ(Ask(0, {2}), 6 + 39) << "a night race's picture";
  EXPECT_EQ(Ask(1, {2}), 51);
  EXPECT_EQ(Ask(5, {1}), 163);
  EXPECT_EQ(Ask(5, {2}), 0) << "logo 164 is past the library";
  EXPECT_EQ(Ask(5, {-1}), 0);
  EXPECT_EQ(Ask(5, {99}), 0);
  // Appointments: -1 anywhere, or an index past the two of a day, give 0.
  for (auto a : std::vector<std::vector<int>>{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 2}, {0, 0, 200}})
    EXPECT_EQ(Ask(4, a), 0);
}

TEST_F(ImageSwap, DemoRowsPastTheFieldAreEmpty) {
  in.Clear();
  out.Clear();
  in.AddInt(0);
  in.AddBool(1);
  ASSERT_EQ(MsgDemoMode(1, in, &out), 1);
  ASSERT_EQ(out.GetNumFields(), 9u);
  for (u32 row = 0; row < 3; ++row) {
    EXPECT_EQ(out.GetIntField(row * 3), -1);
    EXPECT_STREQ(out.GetText(row * 3 + 1), "");
    EXPECT_STREQ(out.GetText(row * 3 + 2), "");
  }
  in.Clear();
  out.Clear();
  in.AddInt(-5);
  in.AddBool(0);
  ASSERT_EQ(MsgDemoMode(1, in, &out), 1);
  EXPECT_EQ(out.GetIntField(0), -1);
  EXPECT_EQ(MsgDemoMode(6, in, &out), 0);
}
}  // namespace
