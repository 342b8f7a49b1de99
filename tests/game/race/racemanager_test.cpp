// Race manager: ticks per frame at each frame rate, hitches, time-critical
// catch-up, pause, queued transitions, the order of a tick, race logic by
// race type and the race's end with nothing behind the race monitor.
#include <string>
#include <vector>

#include "game/render/animcam_local.h"
#include "game/render/pitaction_local.h"
#include "game/audio/nsound.h"
#include "game/render/simpleobj.h"
#include "game/render/vllight.h"
#include "game/world/ptrack.h"
#include "game/race/eventqueue.h"
#include "game/race/racemonitor.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemanager_local.h"
#include "game/race/racestate.h"
#include "game/race/respect.h"
#include "game/replay/racerecord.h"
#include "game/time/gametime_local.h"
#include "game/world/carphys.h"
#include "platform/os.h"
#include "race_fixture.h"
#include "support/interface_stage.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/stylepoints.h"
#include "game/modes/trophymgr.h"
#include "game/render/vlanim.h"

namespace {

u64 g_us = 0;  // the scripted time base, in microseconds

// Race logic's updates and the race statistics at the end of a race are
// written into the journal among the absent calls, so the order shows them.
constexpr AbsentCallT kLogicCalls[] = {
    {"RaceLogicUpdatePracticeOrQualify", ABSENT_FREE, "RaceLogic"},
    {"RaceLogicUpdateRace", ABSENT_FREE, "RaceLogic"},
    {"RaceLogicUpdateDemo", ABSENT_FREE, "RaceLogic"},
    {"RaceLogicUpdateTutorial", ABSENT_FREE, "RaceLogic"},
    {"RMODumpPostRaceStats", ABSENT_FREE, "RaceLogic"},
    {"RMOCheckTrackFastestLap", ABSENT_FREE, "RaceLogic"},
    {"RaceRecord", ABSENT_FREE, "RaceLogic"},
};
AbsentTableC g_logicTrace(5, "Race control", "tests", kLogicCalls);
void TraceUpdate(const char* update) { g_logicTrace.Call(update); }
void TraceRecord(u32) { g_logicTrace.Call("RaceRecord"); }
s64 ScriptedTimeBase() { return s64(g_us / 1000) * (OS_BUS_CLOCK / 4000); }

class RaceManager : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    g_us = 0;
    LLTIME_SetTimeBaseSource(ScriptedTimeBase);
    TIMEInit();
    RSShutdown();
    RaceManagerTimeCriticalSet(0);
    RaceManagerSetTransitionQuery(NoTransition);
    RLSetUpdateTrace(TraceUpdate);
    RaceRecordSetTickHook(TraceRecord);
    RaceManagerLogicInit();
  }
  void TearDown() override {
    RLSetUpdateTrace(nullptr);
    RaceRecordSetTickHook(nullptr);
    RaceManagerSetTransitionQuery(nullptr);
    RaceManagerTimeCriticalSet(0);
    LLTIME_SetTimeBaseSource(nullptr);
  }
  static u8 NoTransition() { return 0; }
  // One frame of us microseconds; returns the ticks it ran.
  static u32 Frame(u64 us) {
    g_us += us;
    RaceManagerProcess();
    return _RM_uProcessedTicks;
  }
  static u32 Now() { return RaceManagerTicksOf(gameData.uTime); }
  static constexpr u64 k60 = 16667;
  static constexpr u64 k30 = 33333;
};

TEST_F(RaceManager, TicksPerFrameFollowTheFrameRateUpToThree) {
  struct Case {
    const char* what;
    u64 frameUs;
    u32 ticks;
  };
  const Case cases[] = {{"60 fps", k60, 1}, {"30 fps", k30, 2}, {"20 fps", 50000, 3}, {"15 fps", 66667, 3}};
  for (const Case& c : cases) {
    SetUp();
    Frame(c.frameUs);  // the first frame runs one tick
    for (int i = 0; i < 300; ++i) {
      ASSERT_EQ(Frame(c.frameUs), c.ticks) << c.what << " frame " << i;
      // Outside time-critical mode the race clock snaps to the game clock.
      ASSERT_EQ(_RM_uActualTicks, Now()) << c.what;
    }
  }
}

TEST_F(RaceManager, TheFirstFrameAfterTheStartRunsOneTick) {
  EXPECT_EQ(_RM_uActualTicks, 0u);
  EXPECT_EQ(Frame(k60), 1u);
  EXPECT_EQ(_RM_uActualTicks, 1u);
  // A flow transition restarts the count: the time away is not caught up.
  g_us += 5000000;
  RaceManagerSetFirstLoop();
  EXPECT_EQ(Frame(k60), 1u);
}

TEST_F(RaceManager, AHitchRunsThreeTicksAndTheClockJumpsToTheGameClock) {
  for (int i = 0; i < 30; ++i) Frame(k60);
  const u32 before = _RM_uActualTicks;
  EXPECT_EQ(Frame(100000), 3u);
  EXPECT_EQ(_RM_uActualTicks, Now());
  EXPECT_GE(_RM_uActualTicks - before, 6u);
}

TEST_F(RaceManager, TimeCriticalModeCatchesUpOneTickAtATimeOnFramesWithBitOneClear) {
  RaceManagerTimeCriticalSet(1);
  for (int i = 0; i < 60; ++i) Frame(k60);
  Frame(200000);  // 12 ticks due, 3 run
  EXPECT_LT(_RM_uActualTicks, Now());
  u32 extra = 0;
  for (int i = 0; i < 120; ++i) {
    const u32 n = Frame(k60);
    ASSERT_LE(n, 3u);
    if (n == 2) {
      ++extra;
      EXPECT_EQ(_RM_uTicks & 2u, 0u) << "frame " << i;
    }
  }
  EXPECT_GE(extra, 9u);
  // Caught up, the race clock rests one tick ahead of the game clock.
  EXPECT_EQ(_RM_uActualTicks, Now() + 1);
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(Frame(k60), 1u) << i;
    ASSERT_EQ(_RM_uActualTicks, Now() + 1);
  }
}

TEST_F(RaceManager, SteadyTimeCriticalRunSettlesOneTickAhead) {
  RaceManagerTimeCriticalSet(1);
  std::vector<u32> ticks;
  for (int i = 0; i < 10; ++i) ticks.push_back(Frame(k60));
  u32 total = 0;
  for (u32 n : ticks) total += n;
  EXPECT_EQ(total, 11u);  // one extra tick, once
  EXPECT_EQ(_RM_uActualTicks, Now() + 1);
}

// Race audio's own calls, from its trace.
std::vector<std::string> g_sound;
void OnSound(const char* call, const char*) { g_sound.push_back(call); }

TEST_F(RaceManager, PausedTimeRunsNothingAndIsNeverCaughtUp) {
  NSndSetTrace(OnSound);
  g_sound.clear();
  EQInitEventQueueSystem();
  for (int i = 0; i < 10; ++i) Frame(k60);
  const u32 clock = _RM_uActualTicks;
  const u32 gameMs = gameData.uTime;
  AbsentClearJournal();
  g_sound.clear();
  const s32 phase = _CarPhys_iTireWearIdx;
  RaceManagerPause(1, 1);
  RaceManagerPause(1, 1);  // a second pause does nothing
  const u8 payload[20] = {};
  EQEnqueueEvent(20, EQ_Flag, payload, 0);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(Frame(k60), 0u);
    ASSERT_EQ(RaceManagerGetProcessedTicks(0), 1u);
  }
  EXPECT_TRUE(RaceManagerIsPaused());
  EXPECT_EQ(_RM_uActualTicks, clock);
  EXPECT_EQ(CountCalls(g_sound, "NSndGamePause"), 1);
  EXPECT_EQ(CountCalls(g_sound, "NSpeechPause"), 1);
  EXPECT_EQ(_CarPhys_iTireWearIdx, phase);  // no car update
  EXPECT_EQ(CountCalls(g_sound, "NSpeechPlayFlagEvent"), 0);  // the green flag waits
  RaceManagerResume(1, 0);
  EXPECT_EQ(Frame(k60), 1u);
  EXPECT_EQ(_RM_uActualTicks, clock + 1);
  EXPECT_LE(gameData.uTime - gameMs, 34u);
  EXPECT_EQ(CountCalls(g_sound, "NSndGameResume"), 1);
  EXPECT_EQ(CountCalls(g_sound, "NSpeechResume"), 0);
  EXPECT_EQ(CountCalls(g_sound, "NSpeechPlayFlagEvent"), 1);
  EQKillEventQueueSystem();
  NSndSetTrace(nullptr);
}

// The car update leaves no journal entry; its tire-wear phase advances by one
// (mod 4) per call.
s32 CarUpdatesSince(s32 phase) { return (_CarPhys_iTireWearIdx - phase + 4) % 4; }

u32 g_queries = 0;
u8 TransitionAfterOneTick() { return g_queries++ >= 1 ? 1 : 0; }

TEST_F(RaceManager, AQueuedTransitionStopsTheFramesRemainingTicks) {
  Frame(k30);
  g_queries = 0;
  RaceManagerSetTransitionQuery(TransitionAfterOneTick);
  AbsentClearJournal();
  _PitActionCalls = {};
  const s32 phase = _CarPhys_iTireWearIdx;
  EXPECT_EQ(Frame(k30), 1u);
  EXPECT_EQ(CarUpdatesSince(phase), 1);
  // The frame work still runs, with the one tick.
  EXPECT_EQ(_PitActionCalls.Process, 1u);
  EXPECT_NEAR(_PitActionCalls.LastSeconds, 1.0f / 60.0f, 1e-6f);
  EXPECT_EQ(_RM_uActualTicks, Now());
}

TEST_F(RaceManager, ATickAndAFrameRunTheirStepsInOrderAndThePitTimersGetSeconds) {
  RSStartRaceType(RS_RACETYPE_RACE);
  RSTransition();
  Frame(k30);
  AbsentClearJournal();
  _PitActionCalls = {};
  _AnimCam_uProcessCalls = 0;
  const s32 phase = _CarPhys_iTireWearIdx;
  ASSERT_EQ(Frame(k30), 2u);
  EXPECT_EQ(CarUpdatesSince(phase), 2);  // first in each tick, before any journaled step
  // The collision pass is built; it runs between the flying parts and the
  // monitor. The AI's steps (reference-line points, the AI tick last) are
  // built and no longer journaled; so are the players' body repairs of the
  // frame, draft sharing, style points, the respect portraits and the flying
  // parts, and the track lights, the track stretch, the track shadows, the
  // scoring towers, the particles, their sparks, flame trails and limits, the
  // skid marks and the wall scuffs, and the all-star tick.
  // The frame's pit actions and intro camera run once, after the ticks.
  const std::vector<std::string> tick = {"RaceLogicUpdateRace", "RaceRecord"};
  std::vector<std::string> want = tick;
  want.insert(want.end(), tick.begin(), tick.end());
  // The steps themselves, without what they call in turn.
  std::vector<std::string> steps;
  for (const std::string& call : JournalCalls())
    for (const std::string& w : want)
      if (call == w) {
        steps.push_back(call);
        break;
      }
  EXPECT_EQ(steps, want);
  EXPECT_EQ(_PitActionCalls.Process, 1u);
  EXPECT_NEAR(_PitActionCalls.LastSeconds, 2.0f / 60.0f, 1e-6f);
  EXPECT_EQ(_AnimCam_uProcessCalls, 1u);
  EXPECT_EQ(_AnimCam_fLastTicks, 2.0f);
}

TEST_F(RaceManager, RaceLogicOfATickFollowsTheRaceType) {
  struct Case {
    s32 type;
    u8 weekend;
    std::vector<std::string> calls;  // race-logic calls of one tick
  };
  const Case cases[] = {
      {RS_RACETYPE_NONE, 0, {}},
      {RS_RACETYPE_PRACTICE, 0, {"RaceLogicUpdatePracticeOrQualify"}},
      {RS_RACETYPE_QUALIFY, 1, {"RaceLogicUpdatePracticeOrQualify"}},
      {RS_RACETYPE_HAPPYHOUR, 0, {"RaceLogicUpdatePracticeOrQualify"}},
      {RS_RACETYPE_RACE, 0, {"RaceLogicUpdateRace", "RaceRecord"}},
      {RS_RACETYPE_RACE, 1, {}},
      {RS_RACETYPE_DEMO, 0, {"RaceLogicUpdateDemo"}},
      // (The challenge's player events are built: no journal line.)
      {RS_RACETYPE_LIGHTNING, 0, {"RaceLogicUpdateRace", "RaceRecord"}},
      {RS_RACETYPE_LIGHTNING, 1, {"RaceLogicUpdateRace"}},
      {RS_RACETYPE_SPECIAL, 0, {"RaceLogicUpdateRace", "RaceRecord"}},
      {RS_RACETYPE_SPEEDZONE, 0, {"RaceLogicUpdateRace", "RaceRecord"}},
      {RS_RACETYPE_SPEEDZONE, 1, {"RaceLogicUpdateRace"}},
  };
  const std::vector<std::string> logic = {"RaceLogicUpdatePracticeOrQualify", "RaceLogicUpdateRace",
                                          "RaceLogicUpdateDemo", "RaceLogicUpdateTutorial",
                                          "ScenarioUpdatePlayerEvents", "RaceRecord"};
  for (const Case& c : cases) {
    if (c.type == RS_RACETYPE_NONE) {
      RSShutdown();
    } else {
      RSStartRaceType(c.type);
      RSTransition();
    }
    TestSetInterfaceStage(c.weekend ? FS_INTERFACE_RACEWEEKEND : -1);
    Frame(k60);
    AbsentClearJournal();
    ASSERT_EQ(Frame(k60), 1u);
    std::vector<std::string> got;
    for (const std::string& call : JournalCalls())
      for (const std::string& l : logic)
        if (call == l) got.push_back(call);
    EXPECT_EQ(got, c.calls) << "type " << c.type << " weekend " << int(c.weekend);
  }
  TestSetInterfaceStage(-1);
}

TEST_F(RaceManager, StylePointsAreUpdatedOnlyWhileTheirManagerExists) {
  // Without the manager the tick skips it; with it the tick runs it (outside
  // a counting race it changes nothing).
  ASSERT_EQ(StylePointsIGMgrC::Instance(), nullptr);
  Frame(k60);
  StylePointsIGMgrC::Create();
  ASSERT_NE(StylePointsIGMgrC::Instance(), nullptr);
  StylePointsIGMgrC::Instance()->Reset();
  Frame(k60);
  EXPECT_EQ(StylePointsIGMgrC::Instance()->GetStylePointsTotal(), 0);
  StylePointsIGMgrC::Destroy();
  EXPECT_EQ(StylePointsIGMgrC::Instance(), nullptr);
}

TEST_F(RaceManager, GameTimesConvertThroughSinglePrecision) {
  struct Case {
    u32 ms;
    u32 ticks;
  };
  // Above 2^24 the float loses whole milliseconds: 16777217 ms reads as
  // 16777216, and exact arithmetic would give one tick more.
  const Case cases[] = {{1, 0},           {17, 1},           {100000, 6000},         {16777216, 1006632},
                        {16777217, 1006632}, {16777219, 1006633}, {3000000000u, 180000000}, {0xFFFFFFFFu, 257698032}};
  for (const Case& c : cases) EXPECT_EQ(RaceManagerTicksOf(c.ms), c.ticks) << c.ms;
}

TEST_F(RaceManager, FramesAboveTwoToTheTwentyFourMillisecondsStillTickAtTheGameClock) {
  gameData.uTime = 16777216 + 1000;
  RaceManagerSetFirstLoop();
  Frame(k30);
  const u32 start = _RM_uActualTicks;
  u32 total = 0;
  for (int i = 0; i < 600; ++i) {
    const u32 n = Frame(k30);
    ASSERT_GE(n, 1u);
    ASSERT_LE(n, 3u);
    total += n;
  }
  EXPECT_EQ(_RM_uActualTicks - start, total);
  EXPECT_NEAR(double(total), 1200.0, 2.0);
}

TEST_F(RaceManager, TimeTravelMovesBothClocksAndTheAmbientObjects) {
  Frame(k60);
  // A turning tower top (a quarter degree a tick) shows the ambient objects' move.
  ptrack_t* saved = PTrack_pHdr;
  ptrack_t trk{};
  trk.objects.push_back({0, {0, 0, 0}, {0, 0, 0}, 0.25f});
  PTrack_pHdr = &trk;
  SimpleObjInit();
  u32 n = 0;
  SimpleObj_t* top = SimpleObjGetObjects(SIMPLEOBJ_TOWERTOP, &n);
  ASSERT_EQ(n, 1u);
  RaceManagerTimeTravel(60000);
  EXPECT_EQ(_RM_uTicks, Now());
  EXPECT_EQ(_RM_uActualTicks, Now());
  EXPECT_GE(_RM_uActualTicks, 3600u);
  EXPECT_NE(top->orient.vz, 0);
  SimpleObjShutdown();
  PTrack_pHdr = saved;
  EXPECT_EQ(Frame(k60), 1u);
}

TEST_F(RaceManager, ReplayTicksAreClampedToOneToThree) {
  const u32 cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {9, 3}};
  for (const auto& c : cases) {
    RaceManagerSetProcessedTicksDuringReplay(c[0]);
    EXPECT_EQ(RaceManagerGetProcessedTicks(1), c[1]);
  }
}

TEST_F(RaceManager, RaceEndWithoutALeaderSetsEveryFinishAndResetsTheClocks) {
  _gmData.numRacers = 43;
  _gmData.numPlayersLocal = 1;
  GameSetGameMode(0);
  for (int i = 0; i < 20; ++i) Frame(k60);
  for (s32 car = 0; car < 43; ++car) {
    RMOSetRacePosition(car, 42 - car);
    RMOSetRaceFinishPosition(car, RMO_NOT_FINISHED);
  }
  // No race trophy (ids 10-24) is won by a race nobody led.
  std::vector<u8> unlocked;
  for (s32 id = 10; id <= 24; ++id) unlocked.push_back(TrophyMgrIsTrophyUnlocked(id));
  StylePointsManagerC::Create();
  AbsentClearJournal();
  RaceManagerLogicExit();
  const std::vector<std::string> calls = JournalCalls();
  // No player finished: no style task is noted.
  for (s16 id : {8, 9, 10, 11, 12, 16, 55}) EXPECT_FALSE(StylePointsManagerC::Instance()->WasRecentlyAchieved(id)) << id;
  StylePointsManagerC::Destroy();
  for (s32 id = 10; id <= 24; ++id) EXPECT_EQ(TrophyMgrIsTrophyUnlocked(id), unlocked[size_t(id - 10)]) << id;
  for (s32 car = 0; car < 43; ++car) EXPECT_EQ(RMOGetRaceFinishPosition(car), 42 - car);
  EXPECT_EQ(CountCalls(calls, "RMOCheckTrackFastestLap"), 1);
  EXPECT_EQ(CountCalls(calls, "RMODumpPostRaceStats"), 1);
  EXPECT_EQ(_RM_uActualTicks, Now());
  EXPECT_EQ(_RM_uTicks, Now());
  EXPECT_EQ(_RM_uProcessedTicks, 0u);
}

TEST_F(RaceManager, VictoryLaneTicksWithoutAWinningCar) {
  Frame(k60);
  AbsentClearJournal();
  const s32 phase = _CarPhys_iTireWearIdx;
  VLLightInit();
  VLLightSetGenerateState(VLLIGHT_GEN_ACTIVE);
  const u32 animFrames = VLAnimGetState()->uProcessed;
  g_us += k30;
  RaceManagerVictoryLaneProcess();
  EXPECT_EQ(_RM_uProcessedTicks, 2u);
  const std::vector<std::string> calls = JournalCalls();
  EXPECT_EQ(VLLightGetInfo()->bOn, 1);  // the lights were processed
  VLLightShutdown();
  EXPECT_EQ(VLAnimGetState()->uProcessed, animFrames + 1);  // the scene's animation stepped once
  EXPECT_EQ(CountCalls(calls, "CarUpdateRenderWheels"), 0);
  EXPECT_EQ(_CarPhys_iTireWearIdx, phase);  // no car update
}

}  // namespace
