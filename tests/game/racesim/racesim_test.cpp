// Race simulator: a whole race drawn from ratings (deterministic for a seed,
// every car classified once, laps led adding up, wrecks within their rates,
// career players last), the set-up values and the appointment queue.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "../race/race_fixture.h"
#include "game/race/racemon_local.h"
#include "game/race/racesim_local.h"
#include "game/race/racestate_local.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "Source/Common/sort/sort.h"
#include "game/ai/aicore.h"
#include "game/race/racesim.h"
#include "game/time/gametime.h"
#include "game/modes/seasonmgr.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "support/db_engine.h"

namespace {

class RaceSim : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    _gmData.numRacers = 43;
    _gmData.numCars = 44;
    _gmData.numLaps = 100;
    RMOInit();
    RMOInitLogicData();
    for (s32 i = 0; i < CAR_MAX; ++i) {
      field[i].iCarIndex = i;
      field[i].cPlayerIndex = -1;
      field[i].pInfo = &info[i];
    }
    savedCars = cars;
    cars = field;
    RMORaceStatsInit();
  }
  void TearDown() override {
    cars = savedCars;
    DeInitRand();
    RSShutdown();
    RMOShutdown();
  }
  // A race of n racers with means rising toward the back of the grid.
  static RSIMFullRaceT Race(s32 racers, s32 laps, u8 wrecks) {
    RSIMFullRaceT r{};
    r.iRacers = racers;
    r.iLaps = laps;
    r.fPoleTime = 30.0f;
    r.fTrackLength = 1.5f;
    r.uWrecks = wrecks;
    r.bYellowFlags = 1;
    for (s32 i = 0; i < 44; ++i) r.afMean[i] = 50.0f + f32(i);
    return r;
  }
  struct Result {
    s32 position, laps, lapsLed, fastestLapNum;
    f32 finish, fastest, top;
    bool operator==(const Result&) const = default;
  };
  std::vector<Result> Run(const RSIMFullRaceT& r, u32 seed) {
    InitRand(seed);
    RMOInitLogicData();
    RMORaceStatsInit();
    _RSIM_RunFullRace(r);
    std::vector<Result> out;
    for (s32 i = 0; i < r.iRacers; ++i)
      out.push_back(Result{RMOGetRacePosition(i), RMOGetLapNum(i), RMOLapsLeadGetCount(u8(i)), RMOGetFastestLapNum(i),
                           RMOGetRaceFinishTime(i), RMOGetFastestLapTime(i), RMOGetTopSpeed(i)});
    return out;
  }
  Car_t field[CAR_MAX] = {};
  CarInfo_t info[CAR_MAX] = {};
  Car_t* savedCars = nullptr;
};

TEST_F(RaceSim, AFixedSeedGivesTheSameRaceAndEveryCarIsClassifiedOnce) {
  const RSIMFullRaceT race = Race(43, 100, 5);
  const std::vector<Result> a = Run(race, 1234);
  const std::vector<Result> b = Run(race, 1234);
  EXPECT_EQ(a, b);
  const s32 winner = s32(std::find_if(a.begin(), a.end(), [](const Result& r) { return r.position == 0; }) - a.begin());
  EXPECT_EQ(CarGetIndex(CarLeader), winner);
  EXPECT_NE(a, Run(race, 1235));
  std::set<s32> positions;
  for (const Result& r : a) positions.insert(r.position);
  EXPECT_EQ(positions.size(), 43u);
  EXPECT_EQ(*positions.begin(), 0);
  EXPECT_EQ(*positions.rbegin(), 42);
  // The classification runs by laps, then by time among equal laps.
  std::vector<Result> order(a);
  std::sort(order.begin(), order.end(), [](const Result& x, const Result& y) { return x.position < y.position; });
  for (size_t p = 1; p < order.size(); ++p) {
    EXPECT_GE(order[p - 1].laps, order[p].laps) << p;
    if (order[p - 1].laps == order[p].laps && order[p].laps == 100) {
      EXPECT_LT(order[p - 1].finish, order[p].finish) << p;
    }
  }
}

TEST_F(RaceSim, LapsLedAddUpToTheLapsAndNobodyLeadsMoreThanItRan) {
  struct Case {
    s32 racers, laps;
    u8 wrecks;
  };
  // Short races draw their stints from a bound that runs down to zero.
  const Case cases[] = {{43, 200, 0}, {43, 100, 8}, {20, 10, 3}, {5, 3, 4}, {2, 1, 0}, {43, 4, 2}, {8, 2, 0}};
  for (const Case& c : cases) {
    for (u32 seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(testing::Message() << c.racers << " racers, " << c.laps << " laps, seed " << seed);
      const std::vector<Result> res = Run(Race(c.racers, c.laps, c.wrecks), seed);
      s32 led = 0, most = 0;
      for (const Result& r : res) {
        led += r.lapsLed;
        most = std::max(most, r.laps);
        EXPECT_LE(r.lapsLed, r.laps);
        EXPECT_GE(r.fastestLapNum, 1);
        EXPECT_LE(r.fastestLapNum, std::max(r.laps, 1));
      }
      // Laps nobody ran (the whole field out before the end) are led by nobody.
      if (most == c.laps) {
        EXPECT_EQ(led, c.laps);
      } else {
        EXPECT_LE(led, c.laps);
      }
    }
  }
}

TEST_F(RaceSim, AFieldThatAllWrecksShortOfTheDistanceStillEnds) {
  // Five racers and many wrecks: every car may stop early; the laps led stop
  // at what was run instead of looking for a leader for ever.
  for (u32 seed = 1; seed <= 200; ++seed) {
    const std::vector<Result> res = Run(Race(5, 50, 40), seed);
    s32 led = 0, run = 0;
    for (const Result& r : res) {
      led += r.lapsLed;
      run += r.laps;
    }
    EXPECT_LE(led, std::min(run, 50)) << seed;
  }
}

TEST_F(RaceSim, TopSpeedsStayUnderTheCapAndTimesFollowThePoleTime) {
  RSIMFullRaceT race = Race(43, 100, 0);
  race.fTrackLength = 5.0f;  // a fast track: every lap is over the cap
  for (u32 seed = 1; seed <= 30; ++seed) {
    for (const Result& r : Run(race, seed)) {
      EXPECT_LE(r.top, 202.5f);
      EXPECT_GE(r.top, 197.5f);
      EXPECT_GE(r.fastest, 32.0f);
      EXPECT_LE(r.fastest, 35.0f);
      // All laps: laps x (pole + 2..5) + up to 2 s a slot.
      EXPECT_GE(r.finish, 100.0f * 32.0f);
      EXPECT_LE(r.finish, 100.0f * 35.0f + 43.0f * 2.0f);
    }
  }
}

TEST_F(RaceSim, CareerPlayersAreLastWithNothingRun) {
  field[0].cPlayerIndex = 0;
  field[1].cPlayerIndex = 1;
  RSIMFullRaceT race = Race(43, 50, 3);
  race.bCareer = 1;
  race.afMean[0] = race.afMean[1] = 99.0f;  // the best-rated cars of the field
  for (u32 seed = 1; seed <= 20; ++seed) {
    const std::vector<Result> res = Run(race, seed);
    for (s32 p = 0; p < 2; ++p) {
      EXPECT_EQ(res[p].laps, 0);
      EXPECT_EQ(res[p].finish, 0.0f);
      EXPECT_EQ(res[p].lapsLed, 0);
      // Behind them only cars that also ran nothing (wrecked on the first lap).
      for (const Result& r : res) {
        if (r.position > res[p].position) {
          EXPECT_EQ(r.laps, 0);
        }
      }
    }
  }
  // Outside a career the same cars race.
  race.bCareer = 0;
  race.uWrecks = 0;
  const std::vector<Result> res = Run(race, 7);
  EXPECT_EQ(res[0].laps + res[1].laps, 100);
}

TEST_F(RaceSim, WreckCountsFollowTheRaceLengthRates) {
  struct Case {
    s32 length, cars, racers, local;
    s32 lo, hi;
  };
  // Up to trunc(maximum x cars / 44) + 1; never the whole field; none in a
  // race of local players only. A length without a maximum has none (not the
  // previous race's).
  const Case cases[] = {
      {4, 44, 43, 1, 0, 2},   {8, 44, 43, 1, 0, 2},    {12, 44, 43, 1, 0, 5}, {25, 44, 43, 1, 0, 6},
      {50, 44, 43, 1, 0, 8},  {100, 43, 42, 1, 0, 8},  {100, 44, 43, 1, 0, 9}, {100, 4, 3, 1, 0, 1},
      {13, 44, 43, 1, 0, 1},  {100, 44, 2, 2, 0, 0},   {100, 3, 2, 1, 0, 1},
  };
  InitRand(99);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << ", " << c.cars << " cars");
    std::map<s32, s32> seen;
    for (s32 k = 0; k < 4000; ++k)
      ++seen[_RSIM_DrawNumWrecks(_RSIM_MaxWrecksForRaceLength(c.length), c.cars, c.racers, c.local)];
    EXPECT_EQ(seen.begin()->first, c.lo);
    EXPECT_EQ(seen.rbegin()->first, c.hi);
    // Uniform over the range: every count turns up often.
    if (c.hi > c.lo && c.racers - 1 > c.hi) {
      for (const auto& [n, times] : seen) EXPECT_GT(times, 4000 / (c.hi - c.lo + 1) / 2) << n;
    }
  }
}

TEST_F(RaceSim, SmallFieldsNeverWreckAndWrecksCutLaps) {
  // The full race takes no wrecks with 4 racers or fewer (the caller zeroes
  // them); with wrecks, at most that many cars fall short.
  for (u32 seed = 1; seed <= 50; ++seed) {
    s32 shortCars = 0;
    for (const Result& r : Run(Race(43, 100, 6), seed)) shortCars += r.laps < 100;
    EXPECT_LE(shortCars, 6);
  }
}

TEST_F(RaceSim, PlayerRatingFromTheGarage) {
  struct Case {
    u8 career;
    f32 engine, aero, suspension;
    s32 difficulty;
    f32 rating;
  };
  const Case cases[] = {
      {0, 100, 100, 100, 1, 0.0f},   {1, 50, 50, 50, 1, 0.3f},     {1, 100, 100, 100, 1, 0.95f},
      {1, 100, 100, 100, 2, 0.95f},  {1, 50, 50, 50, 2, 0.2f},     {1, 50, 50, 50, 0, 0.4f},
      {1, 75, 75, 75, 0, 0.675f},    {1, 20, 20, 20, 1, 0.3f},     {1, 200, 200, 200, 2, 0.95f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(_RSIM_PlayerRating(c.career, c.engine, c.aero, c.suspension, c.difficulty), c.rating, 1e-6f);
}

TEST_F(RaceSim, CautionsAreZeroToTwoWithYellowFlags) {
  std::map<s32, s32> seen;
  RSIMFullRaceT race = Race(43, 100, 0);
  for (u32 seed = 1; seed <= 300; ++seed) {
    Run(race, seed);
    ++seen[RMOCalculateNumCautionFlags()];
  }
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_GT(seen[0], seen[1]);  // 3/5 against 1/5
  race.bYellowFlags = 0;
  Run(race, 5);
  EXPECT_EQ(RMOCalculateNumCautionFlags(), 0);
}

// ---- appointment queue -----------------------------------------------------------
SeasonAppointmentT Appt(u16 race, u16 sessions, u8 week) {
  SeasonAppointmentT a{};
  a.raceId = race;
  a.sessions = sessions;
  a.week = week;
  return a;
}

// The queue over a real schedule: races 1-4 and 9 in their own weeks, with
// the attendance each case gives them.
class RaceSimQueue : public RaceSim {
 protected:
  void SetUp() override {
    RaceSim::SetUp();
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    ASSERT_TRUE(TestDbLoadSource(R"(table TDES 1
col RAEY uint 16
col KEEW uint 8
col YYAD uint 8
row 2004 20 3
table DHCS 16
col DIAR uint 16
col SCAR uint 16
col KEEW uint 8
col YYAD uint 8
col ETTA uint 8
table ECAR 8
col DIAR uint 16
col DIRT int 32
col SRES int 8
col TPSI uint 8
row 1 0 0 0
row 2 0 0 0
row 3 0 0 0
row 4 0 0 0
row 9 0 2 0
table FNIG 1
col DIAR uint 16
col DIRT int 32
row 0 0
table TSRS 4
col SRES int 8
col TTSD int 8
table SQRD 4
col SRES int 8
col DIRD int 32
col TPAL int 32
)"));
  }
  void TearDown() override {
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
    RaceSim::TearDown();
  }
  void Add(u16 race, u32 attendance) {
    const SeasonAppointmentT a = Appt(race, 0x20, u8(race));
    SeasonScheduleC::AddAppointment(&a);
    SeasonScheduleC::SetAppointmentAttendance(&a, attendance);
  }
};

TEST_F(RaceSimQueue, TheQueueKeepsAppointmentsInOrderAndFollowsAttendance) {
  RSIM_Init();
  EXPECT_EQ(RSIM_NumApptsOnQueue(), 0);
  SeasonAppointmentT next;
  RSIM_GetNextAppointment(&next);
  EXPECT_EQ(next.raceId, 0xFFFF);
  // The target itself only when inclusive; attendance 0 always, 1 unless past
  // events are simulated, anything else never.
  struct Case {
    u16 race;
    u32 attendance;
    bool queued;
  };
  const Case cases[] = {{1, 0, true}, {2, 1, true}, {3, 2, false}, {4, 7, false}, {9, 0, false}};
  for (const Case& c : cases) Add(c.race, c.attendance);
  const SeasonAppointmentT target = Appt(9, 0x20, 9);
  // The walk over the schedule queues; the flow group start is refused
  // without groups.
  RSIM_PreprocessAppt(&target, 0);
  std::vector<u16> queued;
  for (const Case& c : cases)
    if (c.queued) queued.push_back(c.race);
  ASSERT_EQ(RSIM_NumApptsOnQueue(), s32(queued.size()));
  RSIM_GetNextAppointment(&next);
  EXPECT_EQ(next.raceId, 1);
  EXPECT_EQ(RSIM_NumApptsOnQueue(), 2);  // peeked, not taken
  RSIM_SetSimulationActivity(1);
  EXPECT_EQ(RSIM_IsCurrentlySimulating(), 1);
  RSIM_GetCurrentAppointment(&next);
  EXPECT_EQ(next.raceId, 1);
  EXPECT_EQ(GameGetGameMode(), GAMEMODE_SEASON);
  SeasonAppointmentT cur;
  SeasonMgrGetCurrentAppt(&cur);
  EXPECT_EQ(cur.raceId, 1);
  const SeasonAppointmentT first = Appt(1, 0x20, 1);
  EXPECT_EQ(SeasonScheduleC::GetAppointmentAttendance(&first), 1);
  RSIM_SetSimulationActivity(0);
  EXPECT_EQ(RSIM_IsCurrentlySimulating(), 0);
  SeasonMgrGetCurrentAppt(&cur);
  EXPECT_EQ(cur.raceId, 0xFFFF);
  EXPECT_EQ(SeasonScheduleC::GetAppointmentAttendance(&first), 2);
  // A second off finishes nothing.
  SeasonScheduleC::SetAppointmentAttendance(&first, 1);
  RSIM_SetSimulationActivity(0);
  EXPECT_EQ(SeasonScheduleC::GetAppointmentAttendance(&first), 1);
  RSIM_ClearQueuedAppointments();
  EXPECT_EQ(RSIM_NumApptsOnQueue(), 0);
  // With nothing queued, switching on starts nothing.
  RSIM_SetSimulationActivity(1);
  EXPECT_EQ(RSIM_IsCurrentlySimulating(), 0);
  RSIM_Shutdown();
  EXPECT_EQ(RSIM_NumApptsOnQueue(), 0);
}

TEST_F(RaceSimQueue, InclusiveFillQueuesTheTargetAndAFullQueueRefusesMore) {
  RSIM_Init();
  Add(9, 0);
  const SeasonAppointmentT target = Appt(9, 0x20, 9);
  RSIM_PreprocessAppt(&target, 1);
  RSIM_ClearQueuedAppointments();
  _RSIM_PreprocessCallback(&target);
  EXPECT_EQ(RSIM_NumApptsOnQueue(), 1);
  for (s32 i = 0; i < 800; ++i) _RSIM_PreprocessCallback(&target);
  EXPECT_EQ(RSIM_NumApptsOnQueue(), 728);
  RSIM_Shutdown();
}

// With nothing of the series before today the date comes back as it was;
// with an appointment before it, past events are simulated.
TEST_F(RaceSimQueue, PastEventsWithNothingToSimulateRestoreTheDate) {
  EXPECT_EQ(RSIM_SimulatePastEvents(2), 0u);
  EXPECT_EQ(RSIM_IsSimulatingPastEvents(), 0);
  SeasonDateC date(0, 0, 0);
  SeasonDateC::GetCurDate(&date);
  EXPECT_EQ(date.m_uWeek, 20);
  EXPECT_EQ(date.m_uDay, 3u);
  RSIM_Init();
  Add(9, 0);
  EXPECT_EQ(RSIM_SimulatePastEvents(2), 1u);
  EXPECT_EQ(RSIM_IsSimulatingPastEvents(), 1);
  RSIM_FinishSimulatingPastEvents();
  EXPECT_EQ(RSIM_IsSimulatingPastEvents(), 0);
  SeasonDateC::GetCurDate(&date);
  EXPECT_EQ(date.m_uWeek, 20);
  RSIM_Shutdown();
}

}  // namespace

namespace {
// ---- the rest of a left race -------------------------------------------------------
class PartialRace : public RaceSim {
 protected:
  void SetUp() override {
    RaceSim::SetUp();
    SortInit();
    _gmData.numRacers = 6;
    _gmData.numCars = 6;
    _gmData.numLaps = 10;
    _rsInit = 1;
    _rsRaceState = RSRaceState_t{};
    _rsRaceState.flag = RS_FLAG_GREEN;
    gameData.uTime = 500000;  // 500 s
    InitRand(3);
    for (s32 i = 0; i < 6; ++i) {
      AICarGetDataByIndex(i)->fDrvSpeed = 0.8f;
      AICarGetDataByIndex(i)->bOutOfRace = 0;
      RMOSetCarRaceState(i, RS_STAGE_RACE);
      RMOSetLapNum(i, 5);
      RMOSetAmtRaceCompleted(i, 5.0f);
      RMOSetCarAILap(i, 5.5f - 0.01f * f32(i));
      RMOSetLapStartTime(i, 480.0f + f32(i));
      RMOSetLapPctComplete(i, 0.0f);
      RMOSetRacePosition(i, i);
      RMOUpdatePositionForLeaderboard(&field[i], u8(i));
    }
    CarLeader = &field[0];
  }
  void TearDown() override {
    CarLeader = nullptr;
    SortShutdown();
    RaceSim::TearDown();
  }
};

TEST_F(PartialRace, ACarTwoLapsDownFinishesTwoLapsShortAtTheStartOfItsLastLap) {
  RMOSetLapNum(3, 3);
  RMOSetAmtRaceCompleted(3, 3.0f);
  RMOSetCarAILap(3, 3.5f);
  RSIM_SimulatePartialRace();
  std::set<s32> positions;
  for (s32 i = 0; i < 6; ++i) {
    positions.insert(RMOGetRacePosition(i));
    EXPECT_GT(RMOGetRaceFinishTime(i), 0.0f) << i;
    EXPECT_LE(RMOGetTopSpeed(i), 202.499f) << i;
    if (i == 3) continue;
    EXPECT_EQ(RMOGetLapNum(i), 10) << i;
  }
  EXPECT_EQ(positions.size(), 6u);
  EXPECT_EQ(RMOGetLapNum(3), 8);
  EXPECT_EQ(RMOGetAmtRaceCompleted(3), 8.0f);
  EXPECT_EQ(RMOGetRacePosition(3), 5);
  // Finished at the start of its last lap: no later than the others.
  for (s32 i = 0; i < 6; ++i) {
    if (i == 3) continue;
    EXPECT_LT(RMOGetRaceFinishTime(3), RMOGetRaceFinishTime(i)) << i;
  }
  // The laps left after the leader's five are led by somebody.
  s32 led = 0;
  for (s32 i = 0; i < 6; ++i) led += RMOLapsLeadGetCount(u8(i));
  EXPECT_EQ(led, 5);
}

TEST_F(PartialRace, AStoppedCarKeepsItsPlaceInTimeAndPlayersAreLeftAlone) {
  RMOSetCarRaceState(2, -1);
  field[1].cPlayerIndex = 0;
  RSIM_SimulatePartialRace();
  EXPECT_EQ(RMOGetLapNum(2), 5);
  EXPECT_EQ(RMOGetLapNum(1), 5);  // the player's car is not driven on
  EXPECT_EQ(RMOGetRaceFinishTime(1), 0.0f);
  EXPECT_EQ(RMOGetLapNum(0), 10);
}

TEST_F(PartialRace, AtTheCheckeredFlagCarsPartWayRoundCompleteTheirLap) {
  _rsRaceState.flag = RS_FLAG_CHECKERED;
  RMOSetLapPctComplete(4, 0.5f);  // 20 s into the lap, half way: a 40 s lap
  RMOSetLapStartTime(4, 480.0f);
  RSIM_SimulatePartialRace();
  EXPECT_EQ(RMOGetLapNum(4), 6);
  EXPECT_FLOAT_EQ(RMOGetLapStartTime(4), 520.0f);
  EXPECT_GT(RMOGetRaceFinishTime(0), 0.0f);
}
}  // namespace
