// Breakdowns: the durability lottery, the planned windows, and firing only
// for a car racing normally inside its window, once.
#include "ai_fixture.h"
#include "game/ai/aibreakdown.h"
#include "game/time/gamerand.h"
#include "support/sound_trace.h"


namespace {

class AIBreakdown : public AICoreTest {
 protected:
  void SetUp() override {
    AICoreTest::SetUp();
    // A fixed seed makes the lottery draws the same on each run.
    InitRand(99);
    for (s32 i = 0; i < CAR_MAX; ++i) AICarGetDataByIndex(i)->fDrvDurability = 0.5f;
  }
  void TearDown() override {
    // Breakdowns and the generator go first, while the car records that the base class deletes
    // still exist.
    AIBDDestructor();
    DeInitRand();
    AICoreTest::TearDown();
  }
  // Puts car i in the state in which a breakdown may fire: on the given lap, racing, and on a line
  // of type 1. Tests then spoil one condition at a time.
  void Racing(s32 i, f32 aiLap) {
    RMOSetCarAILap(i, aiLap);
    RMOSetCarState(i, AI_STATE_RACE);
    cars[i].ai.pCurLine->loc.line.type = 1;
  }
};

TEST_F(AIBreakdown, TicketsFollowDurabilityAndAreNeverNegative) {
  struct Case {
    f32 durability;
    // Tickets are 100 * (1 - durability), held to 0..100: 0.95 gives 5, and 2.0 gives 0 where an
    // unsigned count would otherwise wrap.
    u32 tickets;
  } cases[] = {{1.0f, 0}, {0.0f, 100}, {0.5f, 50}, {0.95f, 5}, {2.0f, 0}, {-1.0f, 100}};
  for (const Case& c : cases) EXPECT_EQ(AIBDTickets(c.durability), c.tickets) << c.durability;
  AICarGetDataByIndex(2)->fDrvDurability = 1.0f;
  // Player index 0 makes car 5 a human's car, which gets no tickets.
  cars[5].cPlayerIndex = 0;
  AIBDInitLottery();
  EXPECT_EQ(_AIBD_aNumLotteryTickets[2], 0u);
  EXPECT_EQ(_AIBD_aNumLotteryTickets[5], 0u);
  EXPECT_EQ(_AIBD_aNumLotteryTickets[43], 0u);  // the pace car
  // Of 44 cars, 2, 5 and 43 hold none; the other 41 have 50 each from the durability of 0.5 set in
  // SetUp.
  EXPECT_EQ(_AIBD_uTotalNumTickets, 41u * 50u);
}

TEST_F(AIBreakdown, PlansWindowsWithinLapsTwoToTheLastAndSkipsDurableDrivers) {
  AICarGetDataByIndex(7)->fDrvDurability = 1.0f;
  AIBDInitLottery();
  AIBDPlan(500, 10);
  ASSERT_EQ(_AIBD_uNumBreakdowns, 500u);
  for (u32 i = 0; i < 500; ++i) {
    const AIBreakdown_t& b = _AIBD_aBreakdowns[i];
    // Truncating start gives its lap. With the fraction at most 0.95 and a length of 0.05, a
    // window never runs into the following lap.
    const f32 lap = f32(s32(b.start));
    EXPECT_GE(lap, 2.0f);
    EXPECT_LE(lap, 10.0f);
    EXPECT_LE(b.start - lap, 0.95f + 1e-4f);
    EXPECT_FLOAT_EQ(b.end, b.start + 0.05f);
    EXPECT_NE(b.car, 7u);
    EXPECT_LT(b.car, 43u);
  }
  // A one-lap race has no lap 2: nothing planned, no empty draw.
  AIBDPlan(3, 1);
  EXPECT_EQ(_AIBD_uNumBreakdowns, 0u);
}

TEST_F(AIBreakdown, FiresOnceForACarRacingNormallyInItsWindow) {
  SoundTraceScope sound;
  AIBDInitLottery();
  AIBDPlan(2, 10);
  // Replaces the two random draws with known windows for car 4, so the laps below can be chosen to
  // fall inside or outside them.
  _AIBD_aBreakdowns[0] = AIBreakdown_t{4, 3.5f, 3.55f};
  _AIBD_aBreakdowns[1] = AIBreakdown_t{4, 5.2f, 5.25f};
  Racing(4, 3.52f);
  RMOSetCarState(4, AI_STATE_PITDRIVING);
  AIBDUpdate();
  EXPECT_EQ(AIBDIsActive(&cars[4]), 0);
  RMOSetCarState(4, AI_STATE_RACE);
  // The car is now racing inside its window, so only the nonzero race flag holds the breakdown
  // back.
  _rsRaceState.flag = 1;
  AIBDUpdate();
  EXPECT_EQ(AIBDIsActive(&cars[4]), 0);
  _rsRaceState.flag = 0;
  Racing(4, 3.56f);  // window passed
  AIBDUpdate();
  EXPECT_EQ(AIBDIsActive(&cars[4]), 0);
  cars[4].sNumberSpeechId = 42;
  Racing(4, 5.22f);
  AIBDUpdate();
  EXPECT_EQ(AIBDIsActive(&cars[4]), 1);
  EXPECT_EQ(CountCalls(SoundCalls(), "NSpeechPlayBreakdown"), 1);
  // The car is named by its number's speech id ('DISN').
  EXPECT_EQ(SoundArgs("NSpeechPlayBreakdown"), std::vector<std::string>{"42"});
  // The car is still inside the window, but its breakdown is already active, so the speech must
  // not play again.
  AIBDUpdate();
  EXPECT_EQ(CountCalls(SoundCalls(), "NSpeechPlayBreakdown"), 1);
}

}  // namespace
