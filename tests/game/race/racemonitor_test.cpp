// Race monitor: range-checked records, lap and caution bookkeeping, laps
// down and intervals, driver control, the staggered tick, the stuck check,
// finish times on one base and the real-time interval manager.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/ai/aistates.h"
#include "game/race/eventobserver.h"
#include "game/race/eventqueue_local.h"
#include "game/race/quickcaution_local.h"
#include "game/race/racemanager.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "race_fixture.h"

namespace {

// Every test starts from the same 43-car field in racing state, with the game clock at 1 s and the
// race clock at tick 0. Both clocks, the car records and the race state are globals, so a test
// that moves one relies on this set-up to put it back for the next.
class RaceMonitor : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    // The records outlive a test, so whatever the previous one wrote is wiped before the monitor
    // starts.
    std::memset(_RMO_Cars, 0, sizeof _RMO_Cars);
    RMOInit();
    _gmData.numRacers = 43;
    _gmData.numCars = 43;
    RMOInitLogicData();
    // Racing: the AI counts cars in no state out of the race.
    for (s32 c = 0; c < 43; ++c) RMOSetCarState(c, 2);
    RSShutdown();
    // Clearing the green flag time lets the next nonzero time count as the first one; the
    // finish-time test depends on that.
    RSSetGreenFlagTime(0);
    // In milliseconds. A stuck check done at this time falls due again 30 s later, which is the
    // 31.0 the staggered-tick test expects.
    gameData.uTime = 1000;
    _RM_uActualTicks = 0;
  }
  // The interval manager and the sample track exist in some of the tests only, but they are
  // dropped after each so that neither reaches the next test.
  void TearDown() override {
    RTIntervalMgrC::Destroy();
    RMOShutdown();
    PtkSetModel(nullptr);
  }
};

// Setters must ignore a bad index and getters must answer with a neutral value. Record 43 is
// valid, as the pace car uses it, so 44 is the first index past the end.
TEST_F(RaceMonitor, BadCarIndicesReadZeroAndWriteNothing) {
  for (s32 bad : {-1, 44, 1000}) {
    RMOSetLapNum(bad, 5);
    RMOSetCarAILap(bad, 3.0f);
    RMOSetPrevLapTime(bad, 50.0f);
    RMOSetDriverControl(bad, 2);
    RMOAssignCarCautionOrder(bad);
    EXPECT_EQ(RMOGetLapNum(bad), 0);
    EXPECT_EQ(RMOGetCarAILap(bad), 0.0f);
    // Lap times and finish positions answer with their own "none" values, because 0 is a real
    // finish position: the winner's.
    EXPECT_EQ(RMOGetNthPrevLapTime(bad, 0), RMO_NO_LAP_TIME);
    EXPECT_EQ(RMOGetRaceFinishPosition(bad), RMO_NOT_FINISHED);
    EXPECT_EQ(RMOGetCarLapsDown(bad), 0);
  }
  // The history holds five laps, n = 0 to 4, so 5 is the first index out of range.
  for (s32 n : {-1, 5}) EXPECT_EQ(RMOGetNthPrevLapTime(0, n), RMO_NO_LAP_TIME);
  // Positions count from 0, so with 43 racers the last valid one is 42.
  for (s32 p : {-1, 43, 200}) EXPECT_EQ(RMOGetCarByPosition(p), nullptr);
  // Nothing leaked into a real record.
  for (s32 c = 0; c < RMO_MAX_CARS; ++c) ASSERT_EQ(RMOGetLapNum(c), 0);
}

TEST_F(RaceMonitor, LapNumbersCautionLapsAndLapTimesKeepTheirBounds) {
  struct Lap {
    s16 set;
    s16 stored;
  };
  // Lap numbers are capped from above only: 1000 is stored as 999, while -3 goes in unchanged.
  for (const Lap& l : {Lap{12, 12}, Lap{999, 999}, Lap{1000, 999}, Lap{-3, -3}}) {
    RMOSetLapNum(7, l.set);
    EXPECT_EQ(RMOGetLapNum(7), l.stored) << l.set;
  }
  RMOSetNumCautionLaps(4);
  RMOSetCurrentCautionLap(3);
  EXPECT_EQ(RMOGetCautionLapsLeft(), 1);
  // Lap 9 of a 4-lap caution is held at 4, which keeps the laps left at 0 instead of -5.
  RMOSetCurrentCautionLap(9);
  EXPECT_EQ(RMOGetCurrentCautionLap(), 4);
  EXPECT_EQ(RMOGetCautionLapsLeft(), 0);
  // Six times go into five slots: 50.0 drops out, and n = 0 reads the newest, 55.0.
  for (f32 t : {50.0f, 51.0f, 52.0f, 53.0f, 54.0f, 55.0f}) RMOSetPrevLapTime(3, t);
  const f32 want[5] = {55.0f, 54.0f, 53.0f, 52.0f, 51.0f};
  for (s32 n = 0; n < 5; ++n) EXPECT_EQ(RMOGetNthPrevLapTime(3, n), want[n]);
  EXPECT_EQ(RMOGetPrevLapTime(3), 55.0f);
  // The lap is compared with the previous one, 55.0, and not with the best in the history, 51.0. A
  // slower 55.5 gives -1, and an equal time already gives 1.
  RMOSetLapTime(3, 55.5f);
  RMOCompareLapTimes(3);
  EXPECT_EQ(RMOGetLapTimeComparison(3), -1);
  RMOSetLapTime(3, 55.0f);
  RMOCompareLapTimes(3);
  EXPECT_EQ(RMOGetLapTimeComparison(3), 1);
}

// The green flag time is in ticks and finish times are in seconds: 600 / 60 = 10 s, so 130.5 is
// stored as 120.5. Had the restart at tick 4200 counted, 70 s would have come off.
TEST_F(RaceMonitor, FinishTimesCountRaceClockSecondsFromTheFirstGreenFlag) {
  RSSetGreenFlagTime(600);   // the race starts 10 s into the race clock
  RSSetGreenFlagTime(4200);  // a restart does not move the start
  RMOSetRaceFinishTime(2, 130.5f);
  RMOSetRaceFinishTime(5, 131.0f);
  EXPECT_FLOAT_EQ(RMOGetRaceFinishTime(2), 120.5f);
  EXPECT_FLOAT_EQ(RMOGetRaceFinishTime(5), 121.0f);
  f32 gap = 0.0f;
  // Once both cars have finish times, the interval is their difference, 121.0 - 120.5, and the
  // result 1 says it is in seconds.
  EXPECT_EQ(RMOGetIntervalOfIndices(2, 5, &gap), 1);
  EXPECT_FLOAT_EQ(gap, 0.5f);
  // A forced time is stored as given; the 10 s start is not taken off.
  RMOForceRaceFinishTime(5, 3.0f);
  EXPECT_EQ(RMOGetRaceFinishTime(5), 3.0f);
}

// Orders count from 1, and 0 means the car is not in line. Reassigning must leave the places
// without gaps or duplicates.
TEST_F(RaceMonitor, CautionOrderReassignmentFollowsTheLine) {
  struct Case {
    const char* what;
    std::vector<u8> before;  // orders of cars 0..4
    s32 car;
    std::vector<u8> after;
  };
  // In the first case car 0 gives up place 1, the cars at 2 and 3 move up to 1 and 2, and car 0
  // takes the next free place, 3.
  const Case cases[] = {
      {"a car in line goes to the back", {1, 2, 3, 0, 0}, 0, {3, 1, 2, 0, 0}},
      {"a car out of line is appended", {1, 2, 3, 0, 0}, 4, {1, 2, 3, 0, 4}},
      {"the first car of an empty line is 1", {0, 0, 0, 0, 0}, 2, {0, 0, 1, 0, 0}},
      {"the last car stays last", {2, 1, 3, 0, 0}, 2, {2, 1, 3, 0, 0}},
  };
  for (const Case& c : cases) {
    // The other 38 cars are set to 0 so that none of them holds a place that would raise the next
    // free number.
    for (s32 i = 0; i < 43; ++i) RMOSetCarCautionOrder(i, i < 5 ? c.before[i] : 0);
    RMOAssignCarCautionOrder(c.car);
    std::vector<u8> got;
    for (s32 i = 0; i < 5; ++i) got.push_back(RMOGetCarCautionOrder(i));
    EXPECT_EQ(got, c.after) << c.what;
  }
  // To a given place: the others close the gap and make room.
  for (s32 i = 0; i < 5; ++i) RMOSetCarCautionOrder(i, u8(i + 1));
  // Car 4 leaves place 5, with nobody behind it to move up. The cars at 2, 3 and 4 then step back
  // to 3, 4 and 5 to free place 2.
  RMOReassignCarCautionOrder(4, 2);
  std::vector<u8> got;
  for (s32 i = 0; i < 5; ++i) got.push_back(RMOGetCarCautionOrder(i));
  EXPECT_EQ(got, (std::vector<u8>{1, 3, 4, 5, 2}));
  // Pit orders: the car's own number is given up, then it takes the next.
  for (s32 i = 0; i < 5; ++i) RMOSetCarCautionPitOrder(i, std::vector<u8>{2, 0, 1, 3, 0}[i]);
  // Car 0 gives up 2, so car 3 moves from 3 to 2, and the next number for car 0 is 3.
  RMOAssignCarCautionPitOrder(0);
  got.clear();
  for (s32 i = 0; i < 5; ++i) got.push_back(RMOGetCarCautionPitOrder(i));
  EXPECT_EQ(got, (std::vector<u8>{3, 0, 1, 2, 0}));
  // Illegal pit orders are numbered separately: car 4 gets 1 although three cars already hold pit
  // orders.
  RMOAssignCarCautionIllegalPitOrder(4);
  EXPECT_EQ(RMOGetCarCautionIllegalPitOrder(4), 1);
}

TEST_F(RaceMonitor, LapsDownAndIntervalsFromAILaps) {
  const f32 pole = TrackGetPoleTime();
  RMOSetRacePosition(0, 0);  // the leader, as the monitor has it
  for (s32 c = 1; c < 43; ++c) RMOSetRacePosition(c, c);
  RMOSetCarAILap(0, 10.40f);
  RMOSetCarAILap(1, 10.15f);
  RMOSetCarAILap(2, 8.90f);
  // Laps down are whole laps behind the leader: 10.40 - 10.15 = 0.25 gives 0, and 10.40 - 8.90 =
  // 1.5 gives 1.
  EXPECT_EQ(RMOGetCarLapsDown(1), 0);
  EXPECT_TRUE(RMOGetCarOnLeadLap(1));
  EXPECT_EQ(RMOGetCarLapsDown(2), 1);
  struct Case {
    s32 a, b;
    s32 result;
    f32 value;
  };
  // Result 0 means the value is in laps, as for a car against itself or a gap of a lap or more.
  // Result 1 means seconds, the lap fraction times the pole time, and it is negative when the
  // first car is the one behind.
  const Case cases[] = {{1, 1, 0, 0.0f}, {0, 2, 0, 1.5f}, {0, 1, 1, 0.25f * pole}, {1, 0, 1, -0.25f * pole}};
  for (const Case& c : cases) {
    // Starting from -1 shows that the call writes the output for result 0 as well.
    f32 out = -1.0f;
    EXPECT_EQ(RMOGetIntervalOfIndices(c.a, c.b, &out), c.result) << c.a << "," << c.b;
    EXPECT_NEAR(out, c.value, 1e-4f) << c.a << "," << c.b;
  }
  f32 out = -1.0f;
  EXPECT_EQ(RMOGetInterval(nullptr, nullptr, &out), 0);
  EXPECT_EQ(out, 0.0f);
}

// The monitor's tick rebuilds the AI lap from the lap number and takes off laps finished the wrong
// way: 5 - 1 = 4 for car 1, which puts it one lap behind car 0.
TEST_F(RaceMonitor, ALapFinishedTheWrongWayCountsAgainstTheCar) {
  _gmData.numCars = 2;
  _gmData.numRacers = 2;
  RMOSetRacePosition(0, 0);
  RMOSetRacePosition(1, 1);
  RMOSetLapNum(0, 5);
  RMOSetLapNum(1, 5);
  RMOSetFinishedLapWrongWayOnce(1, 1);
  RMOProcess();
  EXPECT_FLOAT_EQ(RMOGetCarAILap(0), 5.0f);
  EXPECT_FLOAT_EQ(RMOGetCarAILap(1), 4.0f);
  EXPECT_EQ(RMOGetCarLapsDown(1), 1);
}

std::vector<std::vector<u8>> g_changes;
// Notes each change as previous class, next class and payload size. The list is a global, so a
// test has to clear it before use.
class ControlObserver : public CEventObserver {
 public:
  ControlObserver() : CEventObserver(m_types, 1) {}
  void Notify(_VeltraEvent_t* e) override {
    RaceEventDriverControlChange_T p;
    // The payload is raw bytes in the event, so it is copied into a typed local instead of being
    // read through a cast.
    std::memcpy(&p, EQPayload(e), sizeof p);
    g_changes.push_back({u8(p.previous), u8(p.next), u8(e->payloadBytes)});
  }

 private:
  EQEventType_e m_types[1] = {EQ_DriverControlChange};
};

TEST_F(RaceMonitor, StabilityGivesTheDriverControlAndAChangePostsOneEvent) {
  struct Class {
    f32 stability;
    s32 control;
  };
  // Both limits belong to the steadier class: 0.99931478 is still 0 and 0.93301272 is still 1,
  // while values just below them fall into the next class.
  const Class classes[] = {{1.0f, 0}, {0.99931478f, 0}, {0.9993f, 1}, {0.93301272f, 1}, {0.933f, 2}, {0.0f, 2}};
  for (const Class& c : classes) EXPECT_EQ(RMOControlClassOf(c.stability), c.control) << c.stability;
  EQInitEventQueueSystem();
  ControlObserver observer;
  EQObserverRegister(&observer, 1);
  g_changes.clear();
  RMOApplyStability(6, 1.0f);   // already in control: nothing
  RMOApplyStability(6, 0.95f);  // sliding
  RMOApplyStability(6, 0.94f);  // still sliding: nothing
  RMOApplyStability(6, 0.2f);   // out of control
  // The four calls give classes 0, 1, 1 and 2, so only two of them change anything. Nothing pumps
  // the queue in between: observers are told while the event is being posted.
  EXPECT_EQ(g_changes, (std::vector<std::vector<u8>>{{0, 1, 12}, {1, 2, 12}}));
  EXPECT_EQ(RMOGetDriverControl(6), 2);
  // The observer is a local variable, so it has to leave the list before it goes out of scope.
  EQObserverUnRegister(&observer);
  EQKillEventQueueSystem();
}

TEST_F(RaceMonitor, TheFirstTickRunsEveryCarAtEveryRateAndLaterTicksStagger) {
  for (s32 c = 0; c < 43; ++c) {
    // Extents of 4 to 10 lie between the curbs at 0 and 40, so the half-rate work finds the car on
    // the road. A next check time of 0 makes the eighth-rate stuck check due.
    RMOSetCarOutExtent(c, 10.0f);
    RMOSetCarInExtent(c, 4.0f);
    RMOSetCarInnerCurbInOut(c, 0.0f);
    RMOSetCarOuterCurbInOut(c, 40.0f);
    RMOSetNextStuckCheckTime(c, 0.0f);
  }
  RMOProcess();
  for (s32 c = 0; c < 43; ++c) {
    EXPECT_TRUE(RMOGetCarActive(c)) << c;
    EXPECT_TRUE(RMOGetCarIsOnRoad(c)) << c;                      // half rate
    EXPECT_FLOAT_EQ(RMOGetNextStuckCheckTime(c), 31.0f) << c;  // eighth rate
  }
  // Tick 1: half rate for odd cars, eighth rate for cars 1, 9, 17, ...
  for (s32 c = 0; c < 43; ++c) {
    // Both results are cleared so that whatever is set afterwards shows which cars the second tick
    // reached.
    RMOSetCarIsOnRoad(c, 0);
    RMOSetNextStuckCheckTime(c, 0.0f);
  }
  RMOProcess();
  for (s32 c = 0; c < 43; ++c) {
    EXPECT_EQ(RMOGetCarIsOnRoad(c), c % 2 == 1 ? 1 : 0) << c;
    EXPECT_EQ(RMOGetNextStuckCheckTime(c) > 0.0f, c % 8 == 1) << c;
  }
  EXPECT_EQ(_RMO_uTick, 2u);
}

// Each case makes two checks 30 s apart. The first notes the car's lap and the next due time, and
// the second compares the progress since then with 100 feet.
TEST_F(RaceMonitor, ACarThatMakesNoProgressForThirtySecondsIsStuck) {
  ASSERT_TRUE(LoadSampleTrack());
  const f32 length = RMOTrackLengthFeet();
  ASSERT_GT(length, 1000.0f);
  struct Case {
    const char* what;
    s32 aiState;
    f32 feet;  // progress over the 30 s
    u8 stuck;
    s32 flag = RS_FLAG_GREEN;
  };
  // A pacing car under a yellow is judged by the car it follows (none here).
  const Case cases[] = {
      {"standing still", 2, 0.0f, 1},     {"creeping", 2, 99.5f, 1},        {"moving", 2, 100.5f, 0},
      {"driving", 2, 5000.0f, 0},         {"post race keeps its flag", 7, 0.0f, 0},
      {"pitting keeps its flag", 6, 0.0f, 0}, {"a player keeps its flag", 3, 0.0f, 0},
      {"pacing before the green keeps its flag", 10, 0.0f, 0},
      {"pacing under a yellow, standing", 10, 0.0f, 0, RS_FLAG_YELLOW},
      {"pacing under a yellow, creeping", 10, 99.5f, 0, RS_FLAG_YELLOW},
      {"pacing under a yellow, moving", 10, 100.5f, 0, RS_FLAG_YELLOW},
      {"racing under a yellow, standing", 2, 0.0f, 1, RS_FLAG_YELLOW},
  };
  for (const Case& c : cases) {
    RSSetRaceFlag(c.flag);
    RMOSetCarIsStuck(9, 0);
    RMOSetCarState(9, c.aiState);
    RMOSetCarAILap(9, 3.0f);
    RMOSetNextStuckCheckTime(9, 0.0f);
    RMOCheckForStuckCar(9, 100.0f);
    EXPECT_FLOAT_EQ(RMOGetNextStuckCheckTime(9), 130.0f) << c.what;
    EXPECT_FLOAT_EQ(RMOGetLastStuckCheckLap(9), 3.0f) << c.what;
    // The check at 100 s may itself raise the flag, because it compares with the lap left by the
    // case before. It is cleared so that only the check at 130 s counts.
    RMOSetCarIsStuck(9, 0);
    RMOSetCarAILap(9, 3.0f + c.feet / length);
    RMOCheckForStuckCar(9, 129.9f);  // not yet due
    EXPECT_EQ(RMOGetCarIsStuck(9), 0) << c.what;
    // A check is due at exactly its time, not only after it.
    RMOCheckForStuckCar(9, 130.0f);
    EXPECT_EQ(RMOGetCarIsStuck(9), c.stuck) << c.what;
    // The due time moves on from 130 to 160 even for the states whose flag is left alone.
    EXPECT_FLOAT_EQ(RMOGetNextStuckCheckTime(9), 160.0f) << c.what;
  }
  RSSetRaceFlag(RS_FLAG_GREEN);
}

// Under a yellow the field may stand behind the pace car as a whole: a
// pacing car is stuck only when it stood (under 100 ft in 30 s) while the car
// it keeps its place by drew 100 ft or more away from it.
TEST_F(RaceMonitor, APacingCarUnderAYellowIsStuckOnlyWhenTheCarItFollowsPullsAway) {
  ASSERT_TRUE(LoadSampleTrack());
  const f32 length = RMOTrackLengthFeet();
  struct Case {
    const char* what;
    f32 feet, aheadFeet;  // progress of the car and of the car it follows over the 30 s
    u8 beside, stuck;
    s32 flag = RS_FLAG_YELLOW;
    bool newLeader = false;  // it follows another car than at the last check
  };
  // Two distances decide. Creeping 99.5 ft while the leader covers 200.5 ft opens the gap by 101
  // ft, so the car is stuck. A car that itself moved 100.5 ft is not, even though its leader drew
  // 299.5 ft away.
  const Case cases[] = {
      {"standing while its leader pulls away", 0.0f, 100.5f, 0, 1},
      {"creeping while its leader pulls away", 99.5f, 200.5f, 0, 1},
      {"standing with the field", 0.0f, 0.0f, 0, 0},
      {"standing while its leader creeps", 0.0f, 99.5f, 0, 0},
      {"moving", 100.5f, 400.0f, 0, 0},
      {"standing while its partner pulls away", 0.0f, 150.0f, 1, 1},
      {"standing behind a new leader", 0.0f, 150.0f, 0, 0, RS_FLAG_YELLOW, true},
      {"pacing to the green keeps its flag", 0.0f, 150.0f, 0, 0, RS_FLAG_GREEN},
  };
  // Only the index is filled in, since the progress of the followed car is set through its monitor
  // record.
  static Car_t ahead[2];
  ahead[0].iCarIndex = 4;
  ahead[1].iCarIndex = 5;
  for (const Case& c : cases) {
    RSSetRaceFlag(c.flag);
    RMOResetStuckChecks();
    // The pointer is kept because the new-leader case changes the followed car between the two
    // checks. A car pacing beside another follows its partner, otherwise its leader.
    AISPaceInfo_t* info = AISPaceGetInfo(9);
    *info = AISPaceInfo_t{0.0f, c.beside, c.beside ? nullptr : &ahead[0], c.beside ? &ahead[0] : nullptr};
    RMOSetCarState(9, 10);
    RMOSetCarAILap(9, 3.0f);
    // Cars 4 and 5 start level and later move equally far, so changing the leader changes who is
    // followed and not the distance.
    RMOSetCarAILap(4, 3.05f);
    RMOSetCarAILap(5, 3.05f);
    RMOCheckForStuckCar(9, 100.0f);  // due at once after the reset: only looks
    EXPECT_EQ(RMOGetCarIsStuck(9), 0) << c.what;
    EXPECT_FLOAT_EQ(RMOGetNextStuckCheckTime(9), 130.0f) << c.what;
    RMOSetCarAILap(9, 3.0f + c.feet / length);
    RMOSetCarAILap(4, 3.05f + c.aheadFeet / length);
    RMOSetCarAILap(5, 3.05f + c.aheadFeet / length);
    // The distance noted at the last check belongs to another car, so the 150 ft gained proves
    // nothing and the flag stays clear.
    if (c.newLeader) info->pLeader = &ahead[1];
    RMOCheckForStuckCar(9, 130.0f);
    EXPECT_EQ(RMOGetCarIsStuck(9), c.stuck) << c.what;
  }
  *AISPaceGetInfo(9) = AISPaceInfo_t{0.0f, 0, nullptr, nullptr};
  RSSetRaceFlag(RS_FLAG_GREEN);
}

// Putting the field in line clears every flag and checks every car afresh.
TEST_F(RaceMonitor, PuttingTheFieldInLineResetsTheStuckChecks) {
  gameData.uTime = 250000;
  for (s32 c = 0; c < 43; ++c) {
    // These three values differ from what the reset writes, so a car it skipped would show up.
    RMOSetCarIsStuck(c, 1);
    RMOSetLastStuckCheckLap(c, 7.0f);
    RMOSetNextStuckCheckTime(c, 999.0f);
  }
  RMOResetStuckChecks();
  for (s32 c = 0; c < 43; ++c) {
    EXPECT_EQ(RMOGetCarIsStuck(c), 0) << c;
    // A last lap of -1 means there was no earlier look, so the next check only notes the position.
    // It is due at once, at the current game time of 250 s.
    EXPECT_FLOAT_EQ(RMOGetLastStuckCheckLap(c), -1.0f) << c;
    EXPECT_FLOAT_EQ(RMOGetNextStuckCheckTime(c), 250.0f) << c;
  }
}

TEST_F(RaceMonitor, AForcedCautionPostsAYellowFlagAtOnce) {
  EQInitEventQueueSystem();
  _RM_uActualTicks = 777;
  RMOForceCaution(nullptr, 4);
  // The queue has just been started, so the forced caution is the first event in its buffer. Its
  // 20 bytes are read below as five 32-bit values.
  const auto* e = reinterpret_cast<const _VeltraEvent_t*>(EventQueueC::Instance()->Buffer());
  EXPECT_EQ(e->type, EQ_Flag);
  EXPECT_EQ(e->payloadBytes, 20);
  EXPECT_EQ(e->dueTick, 777u);
  s32 p[5];
  std::memcpy(p, EQPayload(e), sizeof p);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], RS_FLAG_YELLOW);
  EXPECT_EQ(p[3], 777);
  EXPECT_EQ(p[4], 4);
  EQKillEventQueueSystem();
}

TEST_F(RaceMonitor, CautionLapsAreCountedWithinTheRaceAndTheTable) {
  struct Case {
    s32 raceLaps;
    s32 cautionLength;
    s16 from;
    s32 counted;
  };
  const Case cases[] = {
      {200, 5, 10, 5},    // laps 10..14
      {200, 5, 198, 3},   // never past the race's laps: 198..200
      {200, 0, 10, 0},    // a zero-lap caution marks nothing
      {600, 5, 509, 3},   // a race longer than the table: 509..511 only
      {600, 5, 530, 0},
  };
  for (const Case& c : cases) {
    _gmData.numLaps = s16(c.raceLaps);
    QCSetCautionLapsOverride(c.cautionLength);
    // Clears the laps marked by the case before, which would otherwise be added to this count.
    RMORaceStatsInit();
    RMOSetCautionLaps(c.from);
    EXPECT_EQ(RMOCalculateNumCautionLaps(), c.counted) << c.raceLaps << " from " << c.from;
  }
  QCSetCautionLapsOverride(-1);
  // Marking caution laps in the cases above added no flags; flags are counted by this call alone,
  // hence 2.
  RMOIncCautionFlagsCount();
  RMOIncCautionFlagsCount();
  EXPECT_EQ(RMOCalculateNumCautionFlags(), 2);
}

// Two cars at a known speed and distance apart on a one-mile track.
TEST_F(RaceMonitor, IntervalsOfTwoSteadyCarsAreTheirDistanceOverSpeed) {
  ASSERT_TRUE(LoadSampleTrack());
  const f32 length = RMOTrackLengthFeet();
  _gmData.numRacers = 2;
  // The track has to be loaded first, because the manager takes its number of segments from the
  // track length: one for every 17 feet, rounded up.
  RTIntervalMgrC::Create();
  RTIntervalMgrC* m = RTIntervalMgrC::s_pInstance;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->NumSegments(), u16(std::ceil(length / 17.0f)));
  struct Case {
    f32 speed;  // ft/s
    f32 gap;    // ft
  };
  // The expected gaps are 264 / 264 = 1 s, 50 / 200 = 0.25 s and 600 / 150 = 4 s, all well inside
  // the 10 s that are run.
  for (const Case& c : {Case{264.0f, 264.0f}, Case{200.0f, 50.0f}, Case{150.0f, 600.0f}}) {
    m->Reset();
    gameData.uTime = 0;
    for (s32 car = 0; car < 2; ++car) {
      RMOSetLapNum(car, 1);
      RMOSetCarTrackSpeed(car, c.speed);
      RMOSetRacePosition(car, car);
    }
    for (u32 tick = 0; tick < 600; ++tick) {
      gameData.uTime = tick * 1000u / 60u;
      // The distance comes from the game clock after its rounding to whole milliseconds (tick 1 is
      // 16 ms), so position and recorded time agree.
      const f32 travelled = c.speed * f32(gameData.uTime) * 0.001f;
      for (s32 car = 0; car < 2; ++car) {
        const f32 d = travelled + (car == 0 ? c.gap : 0.0f);
        // The lap fraction has to stay below 1, so whole laps are removed here, while the AI lap
        // keeps the full distance.
        RMOSetLapPctComplete(car, std::fmod(d, length) / length);
        RMOSetCarAILap(car, 1.0f + d / length);
        m->Update(u8(car));
      }
    }
    f32 seconds = 0.0f;
    u16 laps = 9;
    ASSERT_TRUE(m->CalcInterval(0, 1, &seconds, &laps));
    EXPECT_EQ(laps, 0);
    EXPECT_NEAR(seconds, c.gap / c.speed, 0.01f) << c.speed << " ft/s, " << c.gap << " ft";
    // Swapping the cars gives the same positive time, unlike RMOGetIntervalOfIndices, whose sign
    // tells which car is ahead.
    ASSERT_TRUE(m->CalcInterval(1, 0, &seconds, &laps));
    EXPECT_NEAR(seconds, c.gap / c.speed, 0.01f);
  }
}

TEST_F(RaceMonitor, IntervalEdgeCases) {
  ASSERT_TRUE(LoadSampleTrack());
  _gmData.numRacers = 2;
  RTIntervalMgrC::Create();
  RTIntervalMgrC* m = RTIntervalMgrC::s_pInstance;
  ASSERT_GT(m->NumSegments(), 20);
  // The lap position of the middle of segment s.
  const f32 last = f32(m->NumSegments() - 1);
  // A lap fraction is scaled by the number of segments less one and cut to a whole number. The
  // added half keeps the position away from a segment edge, where rounding could pick the
  // neighbour.
  auto mid = [last](f32 s) { return (s + 0.5f) / last; };
  f32 seconds = 5.0f;
  u16 laps = 5;
  EXPECT_TRUE(m->CalcInterval(1, 1, &seconds, &laps));
  EXPECT_EQ(seconds, 0.0f);
  EXPECT_EQ(laps, 0);
  // Neither car has crossed a segment yet: unknown.
  EXPECT_FALSE(m->CalcInterval(0, 1, &seconds, &laps));
  // A jump over several segments fills them in even steps.
  RMOSetCarTrackSpeed(0, 0.0f);
  gameData.uTime = 10000;  // 1000 hundredths
  RMOSetLapPctComplete(0, mid(10.0f));
  m->Update(0);
  gameData.uTime = 10400;
  RMOSetLapPctComplete(0, mid(14.0f));
  m->Update(0);
  EXPECT_EQ(m->LastSegment(0), 14);
  // The 400 ms are 40 hundredths, spread over segments 11 to 13 in steps of 13.33 and cut to whole
  // numbers: 1013, 1026, 1040. Segment 14, where the car is now, gets the current time, also 1040.
  const u16 want[] = {1000, 1013, 1026, 1040, 1040};
  for (u16 s = 10; s <= 14; ++s) EXPECT_EQ(m->SegmentTime(s, 0), want[s - 10]) << s;
  // Times wrap at 65536 hundredths: 655.30 s and 655.40 s are 0.10 s apart.
  m->Reset();
  RMOSetLapNum(0, 2);
  RMOSetLapNum(1, 2);
  RMOSetCarAILap(0, 2.5f);
  RMOSetCarAILap(1, 2.5f);
  RMOSetRacePosition(0, 0);
  RMOSetRacePosition(1, 1);
  gameData.uTime = 655300;
  RMOSetLapPctComplete(0, mid(10.0f));
  m->Update(0);
  // 65540 hundredths are stored as 4, and 4 - 65530 in 16 bits is 10, which is 0.10 s.
  gameData.uTime = 655400;
  RMOSetLapPctComplete(1, mid(10.0f));
  m->Update(1);
  // Puts car 0 slightly ahead of car 1. No update follows, so the recorded segment times stay as
  // they are.
  RMOSetLapPctComplete(0, mid(10.0f) + 0.0001f);
  ASSERT_TRUE(m->CalcInterval(0, 1, &seconds, &laps));
  EXPECT_NEAR(seconds, 0.10f, 1e-5f);
  // One lap down: the gap is given in laps.
  RMOSetCarAILap(1, 1.49f);
  ASSERT_TRUE(m->CalcInterval(0, 1, &seconds, &laps));
  EXPECT_EQ(laps, 1);
  EXPECT_EQ(seconds, 0.0f);
}

}  // namespace

namespace {

CarLineFacts_t g_line;
f32 g_velocity[3];
f32 g_forward[3];
// Hands the same scripted facts to whichever car asks, so a case sets the globals before it runs
// the quarter-rate work.
u8 LineFacts(s32, CarLineFacts_t* f) {
  *f = g_line;
  return 1;
}
u8 Motion(s32, f32 v[3], f32 fwd[3], u8* reverse) {
  for (int i = 0; i < 3; ++i) {
    v[i] = g_velocity[i];
    fwd[i] = g_forward[i];
  }
  *reverse = 0;
  return 1;
}

TEST_F(RaceMonitor, QuarterRateReadsSurfaceHeadingAndSpeedAlongTheLine) {
  RMOSetCarQueries(LineFacts, Motion);
  constexpr s32 kDegree = 46603;
  struct Case {
    const char* what;
    s32 surface;
    s32 headingOff;  // degrees off the line
    f32 vx, vy;      // feet per tick
    u8 back, pits;
    f32 speed, lat;  // ft/s
    s32 control;
  };
  // Speeds are feet per tick times 60, so 4.0 gives 240 ft/s. Grass or a heading too far off the
  // line marks the car as driving back; the limit lies between 34 and 36 degrees.
  const Case cases[] = {
      {"racing along the line", 0, 0, 4.0f, 0.0f, 0, 0, 240.0f, 0.0f, 0},
      {"pit road", 3, 0, 1.0f, 0.0f, 0, 1, 60.0f, 0.0f, 0},
      {"on the grass", 1, 0, 2.0f, 0.0f, 1, 0, 120.0f, 0.0f, 0},
      {"pointing 36 degrees off", 0, 36, 2.0f, 0.0f, 1, 0, 120.0f, 0.0f, 0},
      {"pointing 34 degrees off", 0, 34, 2.0f, 0.0f, 0, 0, 120.0f, 0.0f, 0},
      {"sliding sideways", 0, 0, 0.0f, 3.0f, 0, 0, 0.0f, 180.0f, 2},
  };
  for (const Case& c : cases) {
    // The line runs along x with its lateral axis on y, so vx becomes track speed and vy lateral
    // speed.
    g_line = {c.surface, 0, c.headingOff * kDegree, {1.0f, 0.0f}, {0.0f, 1.0f}, 0};
    g_velocity[0] = c.vx;
    g_velocity[1] = c.vy;
    g_velocity[2] = 0.0f;
    // The nose stays on x in every case. The heading cases therefore keep driver control 0, and
    // only the sideways slide, with its velocity square to the nose, gives 2.
    g_forward[0] = 1.0f;
    g_forward[1] = 0.0f;
    g_forward[2] = 0.0f;
    RMOSetCarActive(11, 1);
    RMOQuarterRate(11);
    EXPECT_EQ(RMOGetCarDrivingBackOnLine(11), c.back) << c.what;
    EXPECT_EQ(RMOGetCarIsInPits(11), c.pits) << c.what;
    EXPECT_FLOAT_EQ(RMOGetCarTrackSpeed(11), c.speed) << c.what;
    EXPECT_FLOAT_EQ(RMOGetCarTrackLatSpeed(11), c.lat) << c.what;
    EXPECT_EQ(RMOGetDriverControl(11), c.control) << c.what;
  }
  // An inactive car counts as in the pits and still.
  RMOSetCarActive(11, 0);
  RMOQuarterRate(11);
  EXPECT_EQ(RMOGetCarIsInPits(11), 1);
  EXPECT_EQ(RMOGetCarTrackSpeed(11), 0.0f);
  // The queries are global, so the scripted ones are taken out before the next test.
  RMOSetCarQueries(nullptr, nullptr);
}

}  // namespace
