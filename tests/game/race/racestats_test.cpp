// Race statistics while the race runs: laps led and lead changes as cars
// complete laps (including a later report of an earlier crossing), the
// fastest laps, and the laps-led leaders.
#include <cstring>

#include "game/flow/gsflowstages.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate_local.h"
#include "race_fixture.h"

namespace {

class RaceStats : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    _gmData.numRacers = 43;
    _gmData.numCars = 44;
    _gmData.numLaps = 10;
    RMOInit();
    RMOInitLogicData();
    for (s32 i = 0; i < CAR_MAX; ++i) car[i].iCarIndex = i;
    RMORaceStatsInit();
  }
  void TearDown() override {
    RSShutdown();
    RMOShutdown();
  }
  void SetRaceType(s32 type) {
    _rsInit = 1;
    RSStartRaceType(type);
    RSTransition();
  }
  Car_t car[CAR_MAX] = {};
};

TEST_F(RaceStats, LapsLedFollowTheFirstCarAcrossTheLine) {
  EXPECT_EQ(RMOLapsLeadGetLeaderIndex(), 44);
  EXPECT_EQ(RMOCalculateNumLeadChanges(), -1);
  struct Crossing {
    s32 car, lap;
    f32 time;
  };
  // Car 3 leads laps 1 and 2, car 5 lap 3; a lap already counted changes
  // nothing for a car that crossed later.
  const Crossing crossings[] = {{3, 1, 30.0f}, {5, 1, 30.5f}, {3, 2, 60.0f}, {5, 2, 60.2f},
                                {5, 3, 90.0f}, {3, 3, 90.1f}, {7, 2, 70.0f}};
  for (const Crossing& c : crossings) RMOLapComplete(&car[c.car], c.lap, 30.0f, c.time);
  EXPECT_EQ(RMOLapsLeadGetCount(3), 2);
  EXPECT_EQ(RMOLapsLeadGetCount(5), 1);
  EXPECT_EQ(RMOLapsLeadGetCount(7), 0);
  EXPECT_EQ(RMOLapsLeadGetLeaderIndex(), 5);
  EXPECT_EQ(RMOCalculateNumLeadChanges(), 1);  // 3 took the lead, then 5
  EXPECT_EQ(RMOLapsLeadGetTotalLeaderIndex(), 3);
  EXPECT_EQ(RMOLapsLeadGetTotalRunnerUpIndex(), 5);
}

TEST_F(RaceStats, AnEarlierCrossingReportedLaterTakesTheLapOver) {
  struct Crossing {
    s32 car, lap;
    f32 time;
  };
  struct Case {
    const char* what;
    Crossing crossings[4];
    s32 count;
    u16 led3, led5;
    u8 leader;
    s32 changes;
  };
  const Case cases[] = {
      {"first lap: the earlier car leads from the start", {{3, 1, 30.5f}, {5, 1, 30.0f}}, 2, 0, 1, 5, 0},
      {"a lap later: the lead changes once",
       {{3, 1, 30.0f}, {3, 2, 60.5f}, {5, 2, 60.0f}}, 3, 1, 1, 5, 1},
      {"taken back by the car that led before",
       {{5, 1, 30.0f}, {3, 2, 60.5f}, {5, 2, 60.0f}}, 3, 0, 2, 5, 0},
      {"the later car's report comes last: nothing moves",
       {{3, 1, 30.0f}, {5, 1, 30.5f}}, 2, 1, 0, 3, 0},
  };
  for (const Case& k : cases) {
    RMOLapsLeadInit();
    for (s32 i = 0; i < k.count; ++i)
      RMOLapComplete(&car[k.crossings[i].car], k.crossings[i].lap, 30.0f, k.crossings[i].time);
    EXPECT_EQ(RMOLapsLeadGetCount(3), k.led3) << k.what;
    EXPECT_EQ(RMOLapsLeadGetCount(5), k.led5) << k.what;
    EXPECT_EQ(RMOLapsLeadGetLeaderIndex(), k.leader) << k.what;
    EXPECT_EQ(RMOCalculateNumLeadChanges(), k.changes) << k.what;
  }
}

TEST_F(RaceStats, FastestLapsWithinTheRaceAndBeyondItInPractice) {
  SetRaceType(RS_RACETYPE_RACE);
  RMOLapComplete(&car[1], 2, 31.0f, 62.0f);
  RMOLapComplete(&car[1], 3, 30.5f, 92.5f);
  RMOLapComplete(&car[1], 4, 30.8f, 123.0f);
  EXPECT_EQ(RMOGetFastestLapTime(1), 30.5f);
  EXPECT_EQ(RMOGetFastestLapNum(1), 3);
  // Beyond the race's laps, and lap 502, count for nothing.
  RMOLapComplete(&car[1], 11, 20.0f, 400.0f);
  RMOLapComplete(&car[1], 502, 20.0f, 500.0f);
  EXPECT_EQ(RMOGetFastestLapTime(1), 30.5f);
  EXPECT_EQ(RMOLapsLeadGetCount(1), 3);

  SetRaceType(RS_RACETYPE_HAPPYHOUR);
  RMOLapComplete(&car[2], 40, 29.0f, 1200.0f);
  EXPECT_EQ(RMOGetFastestLapTime(2), 29.0f);
  EXPECT_EQ(RMOGetFastestLapNum(2), 40);
  EXPECT_EQ(RMOGetFastestLapTimeForHappyHour(2), 29.0f);
  EXPECT_EQ(RMOLapsLeadGetCount(2), 0);  // no laps led beyond the race
  RMOLapComplete(&car[2], 502, 10.0f, 1300.0f);
  EXPECT_EQ(RMOGetFastestLapTime(2), 29.0f);
}

TEST_F(RaceStats, LapsLedLeadersBreakTiesTowardsEitherEnd) {
  // No laps led at all: car 0 leads, car 43 is runner-up.
  EXPECT_EQ(RMOLapsLeadGetTotalLeaderIndex(), 0);
  EXPECT_EQ(RMOLapsLeadGetTotalRunnerUpIndex(), 43);
  for (u8 c : {9, 4, 20, 9, 4, 20}) RMOLapsLeadSetLeader(c);
  EXPECT_EQ(RMOLapsLeadGetTotalLeaderIndex(), 4);
  EXPECT_EQ(RMOLapsLeadGetTotalRunnerUpIndex(), 20);
  EXPECT_EQ(RMOCalculateNumLeadChanges(), 5);
}

}  // namespace
