// In-race style points: which races count, awards and penalties with their
// limits, position and places-gained awards, the lead spell, contact,
// respect changes, the draft and the bank at the end.
#include "../race/race_fixture.h"
#include "game/flow/gsflowstages.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate_local.h"
#include "game/race/stylepointsig.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/modes/stylepoints.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "support/db_engine.h"

namespace {
// Sets up a twelve-racer field by hand, with car 0 as the local player, and feeds events straight
// to the in-race points manager. The fixture points the global cars at its own array, answers the
// flow-stage query through Stage, and writes game time directly with At. Each test then calls the
// manager's Process methods and reads the running total, so the expected numbers are sums of the
// earlier steps unless Reset comes between. Time stands still until a test calls At again.
int g_stage = FS_RACE_RACE;
int Stage() { return g_stage; }

class StylePoints : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    _gmData.numRacers = 12;
    _gmData.numCars = 13;
    _gmData.numPlayers = 1;
    _gmData.numPlayersLocal = 1;
    _gmData.numLaps = 50;
    RMOInit();
    RMOInitLogicData();
    for (s32 i = 0; i < CAR_MAX; ++i) {
      field[i].iCarIndex = i;
      // Car 0 alone has a player index; the -1 of the others is why their contacts and position
      // changes must earn or cost nothing.
      field[i].cPlayerIndex = i == 0 ? 0 : -1;
      field[i].pInfo = &info[i];
      field[i].pDamage = &damage[i];
      field[i].pPlayerInfo = &playerInfo[i];
      // A running engine marks the car as still in the race; the lead test sets this to 0 to wreck
      // the opposition.
      damage[i].fEngine = 1.0f;
      damage[i].uFuelCell = 1;
      RMOSetRacePosition(i, i);
      RMOSetLapNum(i, 3);
      RMOSetCarState(i, 2);  // racing
      RMOUpdatePositionForLeaderboard(&field[i], u8(i));
    }
    // The array belongs to the fixture and dies with it, so the old pointer is kept here and put
    // back in TearDown.
    savedCars = cars;
    cars = field;
    _rsInit = 1;
    _rsRaceState = RSRaceState_t{};
    _rsRaceState.raceType = RS_RACETYPE_RACE;
    g_stage = FS_RACE_RACE;
    RSSetFlowStageQuery(Stage);
    At(100.0f);
    // Created and reset after the race type, player count and clock are in place. A test that
    // changes the type or the players calls Reset again.
    StylePointsIGMgrC::Create();
    sp = StylePointsIGMgrC::Instance();
    sp->Reset();
  }
  void TearDown() override {
    StylePointsIGMgrC::Destroy();
    RSSetFlowStageQuery(nullptr);
    cars = savedCars;
    RSShutdown();
    RMOShutdown();
  }
  // Seconds to whole milliseconds. The added 0.5 rounds to nearest, so a product that falls just
  // below 109900 does not truncate to 109899.
  void At(f32 s) { gameData.uTime = u32(s * 1000.0f + 0.5f); }
  Car_t field[CAR_MAX] = {};
  CarInfo_t info[CAR_MAX] = {};
  CarDamage_t damage[CAR_MAX] = {};
  CarPlayerInfo_t playerInfo[CAR_MAX] = {};
  Car_t* savedCars = nullptr;
  StylePointsIGMgrC* sp = nullptr;
};

TEST_F(StylePoints, OnlyASinglePlayerRaceCounts) {
  struct Case {
    const char* what;
    s32 raceType, players;
    u32 visible;
  };
  const Case cases[] = {{"race", 3, 1, 1}, {"qualifying", 1, 1, 0}, {"practice", 0, 1, 0}, {"split screen", 3, 2, 0}};
  for (const Case& c : cases) {
    _rsRaceState.raceType = c.raceType;
    _gmData.numPlayers = s8(c.players);
    sp->Reset();
    EXPECT_EQ(sp->GetVisibility(), c.visible) << c.what;
    sp->ProcessAccumTask(SPIG_CLEAN_PASS);
    EXPECT_EQ(sp->GetStylePointsTotal(), c.visible ? 12 : 0) << c.what;
  }
}

TEST_F(StylePoints, PenaltiesStopAtZeroAndAwardsAt9999) {
  // The message count is taken first because a penalty at a total of 0 changes nothing and so must
  // not show a message either.
  const u32 shown = sp->HudMessages();
  sp->ProcessPenalty(SPIG_HIT_CAR);
  EXPECT_EQ(sp->GetStylePointsTotal(), 0);
  EXPECT_EQ(sp->HudMessages(), shown);  // nothing shown
  sp->ProcessAccumTask(SPIG_LEADING);   // 5 on an oval (track type 0)
  sp->ProcessAccumTask(SPIG_WRONG_WAY + 100);  // no such task: 0 points
  EXPECT_EQ(sp->GetStylePointsTotal(), 5);
  // The hit costs 5 and takes the total from 5 to 0; the scrape then finds nothing left and must
  // not push it below.
  sp->ProcessPenalty(SPIG_HIT_CAR);
  sp->ProcessPenalty(SPIG_SCRAPE_WALL);
  EXPECT_EQ(sp->GetStylePointsTotal(), 0);
  // One award is worth 200, so 60 of them would make 12000 and run well into the limit.
  for (int i = 0; i < 60; ++i) sp->ProcessAccumTask(SPIG_PLUS40);
  EXPECT_EQ(sp->GetStylePointsTotal(), 9999);
  const u32 before = sp->HudMessages();
  sp->ProcessAccumTask(SPIG_CLEAN_PASS);
  EXPECT_EQ(sp->HudMessages(), before);
  // Lap 0 and laps past the distance count nothing.
  sp->Reset();
  RMOSetLapNum(0, 0);
  sp->ProcessAccumTask(SPIG_CLEAN_PASS);
  RMOSetLapNum(0, 51);
  sp->ProcessAccumTask(SPIG_CLEAN_PASS);
  EXPECT_EQ(sp->GetStylePointsTotal(), 0);
}

TEST_F(StylePoints, TurningBackTheRightWayBlocksAwardsForTenSeconds) {
  sp->ProcessAccumTask(SPIG_PLUS40);
  // Going the wrong way costs 25: 200 - 25 = 175.
  sp->ProcessWrongWay(1);
  EXPECT_EQ(sp->GetStylePointsTotal(), 175);
  // The ten seconds run from this return to the right way at 100.0 s, so an award at 109.9 s is
  // lost and one at 110.1 s counts: 170 + 12 = 182.
  sp->ProcessWrongWay(0);
  At(109.9f);
  sp->ProcessAccumTask(SPIG_CLEAN_PASS);
  sp->ProcessPenalty(SPIG_HIT_CAR);  // penalties still apply
  EXPECT_EQ(sp->GetStylePointsTotal(), 170);
  At(110.1f);
  sp->ProcessAccumTask(SPIG_CLEAN_PASS);
  EXPECT_EQ(sp->GetStylePointsTotal(), 182);
  // While the wrong-way flag is up nothing is awarded.
  playerInfo[0].aFlags[RL_PI_WRONG_WAY] = 1;
  sp->ProcessAccumTask(SPIG_CLEAN_PASS);
  EXPECT_EQ(sp->GetStylePointsTotal(), 182);
}

TEST_F(StylePoints, PositionsAndPlacesGained) {
  // Gains are measured from this start position. At the step 6 -> 1 the car is ten places up on
  // its start, and the total goes from 60 to 85.
  RMOSetRaceStartPosition(0, 11);
  struct Step {
    s32 from, to, total;
  };
  // 11 -> 6 gains 5 places (+20); 6 -> 4 top five (+40); back to 8 and up to
  // 6 again gains nothing new; 4 -> 1 nothing of its own; 1 -> 0 the lead (+75).
  const Step steps[] = {{11, 6, 20}, {6, 4, 60}, {4, 8, 60}, {8, 6, 60}, {6, 1, 85}, {1, 0, 160}};
  for (const Step& s : steps) {
    // The new position comes before the old one here, the reverse of the order in Step. The totals
    // build on each other, so the steps can't be reordered.
    sp->ProcessPositionChange(&field[0], s.to, s.from);
    EXPECT_EQ(sp->GetStylePointsTotal(), s.total) << s.from << " -> " << s.to;
  }
  // Another car's changes count nothing.
  sp->ProcessPositionChange(&field[3], 0, 5);
  EXPECT_EQ(sp->GetStylePointsTotal(), 160);
}

TEST_F(StylePoints, LeadingAwardsEvery1Point5SecondsWhileOthersRace) {
  RMOUpdatePositionForLeaderboard(&field[0], 0);
  sp->ProcessPerTick();  // the spell starts
  // Exactly 1.5 s after the start of the spell is not enough; the lead award needs more than that.
  At(101.5f);
  sp->ProcessPerTick();
  EXPECT_EQ(sp->GetStylePointsTotal(), 0);
  At(101.6f);
  sp->ProcessPerTick();
  EXPECT_EQ(sp->GetStylePointsTotal(), 5);
  // The award at 101.6 s restarted the timer, so 1.6 s later the next 5 points are due.
  At(103.2f);
  sp->ProcessPerTick();
  EXPECT_EQ(sp->GetStylePointsTotal(), 10);
  // Every other car wrecked: the timer restarts without an award.
  for (s32 i = 1; i < 12; ++i) damage[i].fEngine = 0.0f;
  At(104.8f);
  sp->ProcessPerTick();
  EXPECT_EQ(sp->GetStylePointsTotal(), 10);
}

TEST_F(StylePoints, HardContactCostsPointsOncePerTick) {
  sp->ProcessAccumTask(SPIG_PLUS40);
  // Two contacts before one ProcessPerTick cost 5 together, not 10: 200 - 5 = 195.
  sp->ProcessCollision(&field[0], 2, 6.0f);
  sp->ProcessCollision(&field[0], 2, 6.0f);
  sp->ProcessPerTick();
  EXPECT_EQ(sp->GetStylePointsTotal(), 195);
  // The limit depends on the second argument: 6 was enough with 2, while 0 needs more than 10.
  sp->ProcessCollision(&field[0], 0, 10.0f);  // not over 10
  sp->ProcessPerTick();
  EXPECT_EQ(sp->GetStylePointsTotal(), 195);
  sp->ProcessCollision(&field[0], 0, 11.0f);
  sp->ProcessCollision(&field[4], 2, 50.0f);  // another car's contact
  sp->ProcessPerTick();
  EXPECT_EQ(sp->GetStylePointsTotal(), 190);
}

TEST_F(StylePoints, RespectSwingsFromNeutralMakeAlliesAndRivals) {
  struct Case {
    u8 before, after;
    s32 points;
  };
  // A change counts when it starts strictly between 40 and 60 and ends below 30 (25 points) or
  // above 70 (10 points). The rows sit on both sides of those limits: 29 counts and 30 does not,
  // 71 counts and 70 does not, and starts at 40 or 60 are no longer neutral.
  const Case cases[] = {{50, 29, 25}, {50, 30, 0}, {41, 71, 10}, {59, 70, 0}, {40, 10, 0}, {60, 90, 0}};
  for (const Case& c : cases) {
    sp->Reset();
    sp->ProcessRespectChange(c.before, c.after, &field[0]);
    EXPECT_EQ(sp->GetStylePointsTotal(), c.points) << int(c.before) << " -> " << int(c.after);
  }
}

TEST_F(StylePoints, DraftingForOneAndAHalfSecondsAndTheBank) {
  sp->ProcessDraft(1);
  At(101.4f);
  sp->ProcessDraft(1);
  EXPECT_EQ(sp->GetStylePointsTotal(), 0);
  // Unlike the lead spell, drafting pays at exactly 1.5 s.
  At(101.5f);
  sp->ProcessDraft(1);
  EXPECT_EQ(sp->GetStylePointsTotal(), 7);  // no share-draft mode: intimidate
  // The race's total goes to the bank.
  ASSERT_TRUE(TestDbEngineUp(0xB4000));
  ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
  // The row gives the bank 20 total and 5 available points; the 7 from drafting make them 27 and
  // 12. The table must be loaded before the bank manager is created, and the manager goes before
  // the database does.
  ASSERT_TRUE(TestDbLoadSource("table AAPS 1\ncol TPTS int 32\ncol APTS int 32\nrow 20 5\n"));
  StylePointsManagerC::Create();
  sp->ProcessEndRace();
  EXPECT_EQ(StylePointsManagerC::Instance()->TotalPoints(), 27);
  EXPECT_EQ(StylePointsManagerC::Instance()->AvailablePoints(), 12);
  StylePointsManagerC::Destroy();
  QDbSQLShutdown();
  QDbShutdown();
  QDbExtShutdown();
  MemShutdownHeap(MEM_HEAP_DB);
}

}  // namespace
