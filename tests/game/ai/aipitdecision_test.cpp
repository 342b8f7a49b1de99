// Pit decision: the window, urgent stops, the 8 percent race's coin, short
// pits, cautions, human cars, the two-tire modifier and the shootout stop.
#include "ai_fixture.h"
#include "game/ai/aipitdecision.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/race/autodrive.h"
#include "game/race/quickcaution_local.h"
#include "game/race/racestate_local.h"
#include "game/time/gamerand.h"

namespace {

class AIPitDecision : public AICoreTest {
 protected:
  void SetUp() override {
    AICoreTest::SetUp();
    InitRand(1234);
    _gmData.numLaps = 100;
    _gmData.raceLengthPct = 100;
    _gmData.aiFuelWearPerLap = 0.02f;  // 50 laps a tank
    _gmData.aiTireWearPerLap = 0.01f;
    _gmData.series = 0;
    _gmData.pitMode = 1;
    _gmData.allStarRaceType = -1;
    _rsRaceState.raceType = RS_RACETYPE_RACE;
    _AIPD_afWindowFuel[0] = _AIPD_afWindowFuel[1] = 0.6f;
    _AIPD_afMustPitFuel[0] = _AIPD_afMustPitFuel[1] = 0.9f;
    _AIPD_fPitStrategyModifier = 1.0f;
  }
  void TearDown() override {
    DeInitRand();
    AICoreTest::TearDown();
  }
  // Car 3 on `lap` having used `fuel` of its tank since its last stop.
  Car_t* Car(s16 lap, f32 fuel, s16 stopLap = -1) {
    Car_t* c = &cars[3];
    RMOSetLapNum(3, lap);
    RMOSetCarAILap(3, f32(lap) + 0.5f);
    AICarGetData(c)->iPitStopLap = stopLap < 0 ? lap : stopLap;
    AICarGetData(c)->bPitting = 0;
    AICarGetData(c)->iPitPlanValue = -1;
    r->damage[3].fFuelUsed = fuel;
    return c;
  }
};

TEST_F(AIPitDecision, WearEstimatesCountCautionLapsHalf) {
  _QC_Data.cautionLaps = 3;  // cautions that run laps
  Car_t* c = Car(10, 0.0f);
  AICarGetData(c)->iPitStopLap = 4;
  EXPECT_FLOAT_EQ(AIPDCalculateFuelDamage(c, 0), 6 * 0.02f);
  EXPECT_FLOAT_EQ(AIPDCalculateFuelDamage(c, 1), 6.5f * 0.02f);
  AICarGetData(c)->uPitValue0 = 2;
  EXPECT_FLOAT_EQ(AIPDCalculateFuelDamage(c, 0), 5 * 0.02f);
  // The damage record's value wins when larger.
  r->damage[3].fFuelUsed = 0.7f;
  EXPECT_FLOAT_EQ(AIPDCalculateFuelDamage(c, 0), 0.7f);
  r->damage[3].afTire[2] = 0.4f;
  EXPECT_FLOAT_EQ(AIPDCalculateTireDamage(c, 0), 0.4f);
}

TEST_F(AIPitDecision, ACarThatCanFinishNeverPitsUnlessDamaged) {
  // 10 laps to go, 30 laps of fuel left.
  Car_t* c = Car(90, 0.4f);
  for (s32 i = 0; i < 50; ++i) AIPDMakePitDecision(c);
  EXPECT_EQ(AICarGetData(c)->bPitting, 0);
  r->damage[3].fEngine = 0.8f;
  AIPDMakePitDecision(c);
  EXPECT_EQ(AICarGetData(c)->bPitting, 1);
  EXPECT_EQ(AICarGetData(c)->uPitServiceFlags, 50u);
}

TEST_F(AIPitDecision, PastTheMustPitLevelPitsAtOnceWithAStopType) {
  for (s32 i = 0; i < 20; ++i) {
    Car_t* c = Car(20, 0.95f);
    AIPDMakePitDecision(c);
    ASSERT_EQ(AICarGetData(c)->bPitting, 1);
    EXPECT_TRUE(AICarGetData(c)->uPitServiceFlags == 10 || AICarGetData(c)->uPitServiceFlags == 18) << AICarGetData(c)->uPitServiceFlags;
  }
}

TEST_F(AIPitDecision, EightPercentRacesPitOnACoinInTheWindow) {
  _gmData.raceLengthPct = 8;
  s32 pits = 0;
  for (s32 i = 0; i < 400; ++i) {
    Car_t* c = Car(20, 0.7f);
    AIPDMakePitDecision(c);
    pits += AICarGetData(c)->bPitting;
  }
  EXPECT_GT(pits, 150);
  EXPECT_LT(pits, 250);
}

TEST_F(AIPitDecision, ShortPitsAreForBackmarkersAndFailOnlyOnce) {
  // Outside the window (fuel 0.3 < 0.6), 50 laps since the last stop, one
  // stop left if it pits now at lap 20 of 60.
  _gmData.numLaps = 60;
  RMOSetRacePosition(3, 2);
  for (s32 i = 0; i < 50; ++i) {
    Car_t* c = Car(20, 0.3f, 10);
    AIPDMakePitDecision(c);
    ASSERT_EQ(AICarGetData(c)->bPitting, 0);
  }
  EXPECT_EQ(AICarGetDataByIndex(3)->bPitDecisionFlag, 0);
  RMOSetRacePosition(3, 10);
  s32 pits = 0;
  for (s32 i = 0; i < 100 && !AICarGetDataByIndex(3)->bPitDecisionFlag; ++i) {
    Car_t* c = Car(20, 0.3f, 10);
    AIPDMakePitDecision(c);
    pits += AICarGetData(c)->bPitting;
  }
  ASSERT_EQ(AICarGetDataByIndex(3)->bPitDecisionFlag, 1);
  for (s32 i = 0; i < 50; ++i) {
    Car_t* c = Car(20, 0.3f, 10);
    AIPDMakePitDecision(c);
    EXPECT_EQ(AICarGetData(c)->bPitting, 0);
  }
}

TEST_F(AIPitDecision, HumansDecideOnlyInDemoRaces) {
  cars[3].cPlayerIndex = 0;
  Car_t* c = Car(20, 0.95f);
  AIPDMakePitDecision(c);
  EXPECT_EQ(AICarGetData(c)->bPitting, 0);
  _rsRaceState.raceType = RS_RACETYPE_DEMO;
  AIPDMakePitDecision(c);
  EXPECT_EQ(AICarGetData(c)->bPitting, 1);
}

// The computer at a player's wheel decides as for its own cars, but not in a
// lightning challenge that serves no player's stop (none without a caution
// event): the stall would hold the car for good.
TEST_F(AIPitDecision, TheComputerAtAPlayersWheelKeepsToTheChallengesPitRule) {
  cars[3].cPlayerIndex = 0;
  RaceAutoDriveSet(0);
  Car_t* c = Car(20, 0.95f);
  AIPDMakePitDecision(c);
  EXPECT_EQ(AICarGetData(c)->bPitting, 1);
  const s32 mode = GameGetGameMode();
  GameSetGameMode(4);
  c = Car(20, 0.95f);
  AIPDMakePitDecision(c);
  EXPECT_EQ(AICarGetData(c)->bPitting, 0);
  GameSetGameMode(mode);
  RaceAutoDriveClear();
}

TEST_F(AIPitDecision, NoTwoTireStopsWithTheLowestTrackModifier) {
  // The track modifier is -0.5 only through the track record; with the
  // strategy modifier at 0 the roll never passes either.
  _AIPD_fPitStrategyModifier = 0.0f;
  for (s32 i = 0; i < 50; ++i) {
    Car_t* c = Car(20, 0.95f);
    AIPDMakePitDecision(c);
    EXPECT_EQ(AICarGetData(c)->uPitServiceFlags, 18u);
  }
}

TEST_F(AIPitDecision, StopsRequiredCountWholeTanks) {
  // 100 laps at 0.02 a lap over 0.9 a stop: 2 stops from the start.
  Car_t* c = Car(0, 0.0f);
  EXPECT_EQ(_AIPDMinNumStopsRequired(c), 2);
  c = Car(60, 0.0f);
  EXPECT_EQ(_AIPDMinNumStopsRequired(c), 0);
  AICarGetData(c)->iPitStopLap = 200;  // negative laps count 0
  EXPECT_EQ(_AIPDMinNumStopsRequired(c), 0);
}

TEST_F(AIPitDecision, ShootoutForcesTheRequiredStopNearTheEnd) {
  _gmData.allStarRaceType = 0;
  CarLeader = &cars[0];
  struct Case {
    s16 leaderLap;
    s32 minPits, maxPits;  // of 200 decisions
  } cases[] = {{98, 200, 200}, {97, 60, 140}, {96, 15, 70}, {95, 0, 0}};
  for (const Case& c : cases) {
    RMOSetLapNum(0, c.leaderLap);
    s32 pits = 0;
    for (s32 i = 0; i < 200; ++i) {
      // Plenty of fuel: only the override can send it in.
      Car_t* car = Car(20, 0.1f);
      AIPDMakePitDecision(car);
      if (AICarGetData(car)->bPitting) {
        ++pits;
        EXPECT_EQ(AICarGetData(car)->uPitServiceFlags, 10u);
        EXPECT_EQ(AICarGetData(car)->iPitPlanValue, 20);
      }
    }
    EXPECT_GE(pits, c.minPits) << c.leaderLap;
    EXPECT_LE(pits, c.maxPits) << c.leaderLap;
  }
  // The second all-star segment asks for four tires instead.
  _gmData.allStarRaceType = 1;
  RMOSetLapNum(0, 99);
  Car_t* car = Car(20, 0.1f);
  AIPDMakePitDecision(car);
  EXPECT_EQ(AICarGetData(car)->uPitServiceFlags, 16u);
  CarLeader = nullptr;
}

TEST_F(AIPitDecision, UnderYellowThePitsFollowTheQuickCautions) {
  _rsRaceState.flag = 1;
  Car_t* c = Car(20, 0.95f);
  AIPDMakePitDecision(c);
  EXPECT_EQ(AICarGetData(c)->bPitting, 0);
  // The caution's pitting stage opens them.
  RSSetFlowStageQuery([] { return int(FS_RACE_QC_PITTING); });
  AIPDMakePitDecision(c);
  RSSetFlowStageQuery(nullptr);
  EXPECT_EQ(AICarGetData(c)->bPitting, 1);
  _rsRaceState.flag = 0;
}

TEST_F(AIPitDecision, UnderCautionACarPitsWhenItSavesAStopAndADamagedCarIsUrgentFirst) {
  // 100 laps at 0.02 a lap, 0.9 a stop. The caution decision on its own: a
  // damaged car that saves nothing by pitting now waits while it must still
  // stop later, and asks for repair alone once no stop is required.
  struct Case {
    const char* what;
    s16 lap, stopLap;
    bool damaged;
    u32 caution;  // the caution decision
    u32 service;  // the full decision under caution (0: not pitting)
  } cases[] = {
      {"saves nothing, a stop to come", 20, 20, false, 0, 0},
      {"saves nothing, a stop to come, damaged", 20, 20, true, 0, 50},
      {"no stop required", 60, 60, false, 0, 0},
      {"no stop required, damaged", 60, 60, true, 32, 50},
      {"saves a stop", 40, 10, false, 18, 18},
      {"saves a stop, damaged", 40, 10, true, 50, 50},
  };
  _rsRaceState.flag = 1;
  RSSetFlowStageQuery([] { return int(FS_RACE_QC_PITTING); });
  ASSERT_EQ(RSRaceStageIsCaution(), 1);
  for (const Case& c : cases) {
    Car_t* car = Car(c.lap, 0.1f, c.stopLap);
    r->damage[3].fEngine = c.damaged ? 0.8f : 1.0f;
    EXPECT_EQ(_AIPDPitDecisionCaution(car), c.caution) << c.what;
    // The full decision: the damaged car is urgent before the caution is
    // asked and takes its repair, fuel and four tires.
    AIPDMakePitDecision(car);
    EXPECT_EQ(AICarGetData(car)->bPitting, c.service ? 1 : 0) << c.what;
    if (c.service) {
      EXPECT_EQ(AICarGetData(car)->uPitServiceFlags, c.service) << c.what;
    }
  }
  RSSetFlowStageQuery(nullptr);
  _rsRaceState.flag = 0;
  r->damage[3].fEngine = 1.0f;
}

}  // namespace
