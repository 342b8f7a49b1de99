// Black flag: nothing runs offline; the offence monitor's rules (backwards,
// too many pit entries, caused cautions) and the offence and cause mappings.
#include <string>
#include <vector>

#include "../race/race_fixture.h"
#include "game/ai/aicore.h"
#include "game/ai/ai.h"
#include "game/ai/aiservices.h"
#include "game/ai/aistates.h"
#include "game/race/blackflag.h"
#include "game/race/eventqueue.h"
#include "game/flow/gsflowstages.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate_local.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "ui/screens/msginrace.h"

namespace {

int g_flowStage = FS_RACE_RACE;
int FlowStage() { return g_flowStage; }

TEST(BlackFlagMap, OffencesTravelAsCausesAndComeBack) {
  struct Case {
    s32 offense, cause, back;
  };
  // Too many pit entries travels as the reckless-driving cause.
  const Case cases[] = {{1, 5, 1}, {2, 6, 2}, {3, 10, 7}, {4, 7, 4}, {5, 8, 5}, {6, 9, 6},
                        {7, 10, 7}, {8, 11, 8}, {9, 12, 9}, {10, 13, 10}, {0, 14, 7}, {42, 14, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(BlackFlagMonC::OffenseToRaceEventCause(c.offense), c.cause) << c.offense;
    EXPECT_EQ(BlackFlagMonC::RaceEventCauseToOffense(c.cause), c.back) << c.offense;
  }
}

class BlackFlagTest : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    _gmData.numRacers = 4;
    _gmData.numCars = 5;
    _gmData.numPlayers = 1;
    _gmData.numPlayersLocal = 1;
    _gmData.numLaps = 3;
    RMOInit();
    RMOInitLogicData();
    for (s32 i = 0; i < CAR_MAX; ++i) {
      Car_t& c = field[i];
      c.iCarIndex = i;
      c.cPlayerIndex = i == 0 ? 0 : -1;
      c.pInfo = &info[i];
      c.pPhysics = &phys[i];
      c.pPhysObj = &body[i];
      c.pDamage = &damage[i];
      c.ai.pRefLine = &ref[i];
      c.ai.pCurLine = &ref[i];
      damage[i].fEngine = 1.0f;
      damage[i].uFuelCell = 1;
      ref[i].afTangent[1] = 1.0f;
    }
    savedCars = cars;
    cars = field;
    _rsInit = 1;
    _rsRaceState = RSRaceState_t{};
    _rsRaceState.raceType = RS_RACETYPE_RACE;
    g_flowStage = FS_RACE_RACE;
    RSSetFlowStageQuery(FlowStage);
    RMOSetCarState(0, AI_STATE_PLAYERCONTROL);
    Drive(60.0f);
    gameData.uTime = 100000;
  }
  void TearDown() override {
    AISPlayerResetPitEntries();
    RSSetFlowStageQuery(nullptr);
    cars = savedCars;
    RSShutdown();
    RMOShutdown();
  }
  // Forward speed (ft/s) along the track; negative is backwards.
  void Drive(f32 speed) {
    phys[0].fSpeed = speed < 0.0f ? -speed : speed;
    body[0].vVelocity.vy = speed / 60.0f;
    body[0].vVelocity.vx = 0.0f;
  }
  void At(f32 seconds) { gameData.uTime = u32(seconds * 1000.0f); }
  // The player's car reaches pit road n times, through the AI's own pit-entry
  // handling, which counts the entries the monitor reads. On a track without
  // pit lines every entry is one from the side onto the bypass line the car
  // is already on.
  void EnterPits(u32 n) {
    ptrack_t empty{};
    ptrack_t* saved = PTrack_pHdr;
    PTrack_pHdr = &empty;
    const AILine_t was = ref[0];
    ref[0].loc.line = LineId_t{11, 0};
    field[0].iPitRow = 0;
    for (u32 k = 0; k < n; ++k) AISPlayerHandlePitEntry(&field[0]);
    ref[0] = was;
    PTrack_pHdr = saved;
  }
  Car_t field[CAR_MAX] = {};
  CarInfo_t info[CAR_MAX] = {};
  CarPhysics_t phys[CAR_MAX] = {};
  PhysObj_t body[CAR_MAX] = {};
  CarDamage_t damage[CAR_MAX] = {};
  AILine_t ref[CAR_MAX] = {};
  Car_t* savedCars = nullptr;
};

TEST_F(BlackFlagTest, OfflineNothingRuns) {
  GameSetGameMode(GAMEMODE_QUICK_RACE);
  MsgBlackFlagSetInfo(2, 3);
  AbsentClearJournal();
  ASSERT_EQ(BlackFlag.GSStart(), 1u);
  EXPECT_EQ(BlackFlag.IsActive(), 0);
  EXPECT_EQ(BlackFlagC::s_pBlackFlagMon, nullptr);
  // The black-flag screen's information is cleared.
  s32 player = 7, offence = 7;
  MsgBlackFlagGetInfo(&player, &offence);
  EXPECT_EQ(player, -1);
  EXPECT_EQ(offence, 0);
  EXPECT_TRUE(JournalCalls().empty());
  // A black flag, ticks, a cool-down and a reset: all ignored.
  AbsentClearJournal();
  const RaceEventFlag flag{EQCarToSlot(&field[0]), RS_FLAG_BLACK, 1, 60, 5};
  BlackFlag.AddEvent(&flag);
  EXPECT_EQ(BlackFlag.Pending(), 0);
  Drive(-60.0f);
  for (s32 t = 0; t < 1200; ++t) {
    At(100.0f + f32(t) * 0.05f);
    BlackFlag.Process();
  }
  BlackFlag.BeginCoolDown();
  BlackFlag.EndCoolDown();
  BlackFlag.Reset();
  EXPECT_TRUE(JournalCalls().empty());
  EXPECT_EQ(BlackFlag.GSStop(), 1u);
}

TEST_F(BlackFlagTest, DrivingBackwardsMoreThanTenSecondsIsAnOffence) {
  BlackFlagMonC mon;
  Drive(-60.0f);
  At(100.0f);
  mon.Process();
  At(109.0f);
  mon.Process();
  // Turned round after 9 s: the timer starts from zero next time.
  Drive(60.0f);
  mon.Process();
  EXPECT_EQ(mon.GetRecord(0)->backwardsSince, -1.0f);
  Drive(-60.0f);
  At(110.0f);
  mon.Process();
  At(120.0f);
  mon.Process();
  EXPECT_EQ(mon.GetRecord(0)->offense, BF_OFFENSE_NONE);
  At(120.5f);
  mon.Process();
  EXPECT_EQ(mon.GetRecord(0)->offense, BF_OFFENSE_BACKWARDS);
  EXPECT_FLOAT_EQ(mon.GetRecord(0)->flaggedTime, 120.5f);
}

TEST_F(BlackFlagTest, AStoppedCarThatMovesAgainBefore60SecondsIsNotFlagged) {
  BlackFlagMonC mon;
  Drive(0.0f);
  At(100.0f);
  mon.Process();
  At(159.0f);
  mon.Process();
  Drive(5.0f);
  mon.Process();
  EXPECT_EQ(mon.GetRecord(0)->stoppedSince, -1.0f);
  EXPECT_EQ(mon.GetRecord(0)->offense, BF_OFFENSE_NONE);
}

TEST_F(BlackFlagTest, AThreeLapRaceAllowsFivePitEntries) {
  BlackFlagMonC mon;
  AISPlayerResetPitEntries();
  EnterPits(5);
  ASSERT_EQ(AISPlayerGetPitEntries(0), 5u);
  mon.Process();
  EXPECT_EQ(mon.GetRecord(0)->offense, BF_OFFENSE_NONE);
  EnterPits(1);
  mon.Process();
  EXPECT_EQ(mon.GetRecord(0)->offense, BF_OFFENSE_PIT_ENTRIES);
  // Announced as reckless driving.
  EXPECT_EQ(BlackFlagMonC::RaceEventCauseToOffense(BlackFlagMonC::OffenseToRaceEventCause(BF_OFFENSE_PIT_ENTRIES)),
            BF_OFFENSE_RECKLESS);
}

TEST_F(BlackFlagTest, ThreeCausedCautionsFlagThePlayer) {
  BlackFlagMonC mon;
  const RaceEventFlag spun{EQCarToSlot(&field[0]), RS_FLAG_YELLOW, 1, 60, 3};
  const RaceEventFlag other{EQCarToSlot(&field[0]), RS_FLAG_YELLOW, 1, 60, 1};
  for (int i = 0; i < 2; ++i) mon.IncrDmgCautions(&spun);
  mon.IncrDmgCautions(&other);  // not a cause the player is blamed for
  mon.Process();
  EXPECT_EQ(mon.GetRecord(0)->offense, BF_OFFENSE_NONE);
  mon.IncrDmgCautions(&spun);
  mon.Process();
  EXPECT_EQ(mon.GetRecord(0)->offense, BF_OFFENSE_CAUTIONS);
}

TEST_F(BlackFlagTest, TheMonitorWatchesRacingStagesOnly) {
  BlackFlagMonC mon;
  AISPlayerResetPitEntries();
  EnterPits(9);
  g_flowStage = 27;  // the countdown
  mon.Process();
  EXPECT_EQ(mon.GetRecord(0)->offense, BF_OFFENSE_NONE);
  _rsRaceState.raceType = RS_RACETYPE_PRACTICE;
  g_flowStage = FS_RACE_RACE;
  mon.Process();
  EXPECT_EQ(mon.GetRecord(0)->offense, BF_OFFENSE_NONE);
}

}  // namespace
