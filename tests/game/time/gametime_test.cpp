#include <gtest/gtest.h>

#include <vector>

#include "game/time/gametime_local.h"
#include "platform/os.h"

namespace {

// A scripted time base: the test sets the millisecond reading.
u64 g_nowMs = 0;
s64 ScriptedTimeBase() { return s64(g_nowMs) * (OS_BUS_CLOCK / 4000); }

class GameClock : public ::testing::Test {
 protected:
  void SetUp() override {
    LLTIME_SetTimeBaseSource(ScriptedTimeBase);
    g_nowMs = 1000;
    _TIME_iDeficit = 0;
    fFrameIntervalAvg = 22.0f;
    TIMEInit();
  }
  void TearDown() override {
    TIMEResume();
    TIMEShutdown();
    LLTIME_SetTimeBaseSource(nullptr);
  }
  // One update after ms real milliseconds; returns the game-time step.
  s32 UpdateAfter(u32 ms) {
    g_nowMs += ms;
    const u32 before = gameData.uTime;
    EXPECT_EQ(TIMEUpdate(), ms);
    return s32(gameData.uTime - before);
  }
};

}  // namespace

TEST_F(GameClock, InitStartsAtFifteenFramesAndZero) {
  gameData = {60.0f, 12345};
  TIMEInit();
  EXPECT_EQ(gameData.fFps, 15.0f);
  EXPECT_EQ(gameData.uTime, 0u);
  EXPECT_EQ(_TIME_uLastTime, 1000u);
  EXPECT_EQ(TIMEGetTime(), 1000u);
  EXPECT_EQ(TIMEGetScale(), 1.0f);
}

// Each row: real ms since the last update, then the expected game step and
// the deficit left.
TEST_F(GameClock, DeficitTable) {
  struct Row {
    u32 elapsed;
    s32 step;
    s32 deficit;
  };
  const Row rows[] = {
      {16, 16, 0},    // a 60 Hz frame moves by its own length
      {5, 12, -7},    // at least 12 ms: the clock runs 7 ms ahead
      {30, 23, 0},    // paid back
      {5, 12, -7},
      {0, -7, 0},     // the sum is negative: step back, deficit cleared
      {11, 12, -1},
      {13, 12, 0},    // a sum of exactly 12
      {0, 12, -12},   // a sum of 0 still steps 12
      {3, -9, 0},     // a sum of -9 steps back
      {4, 12, -8},
      {8, 12, -12},   // a sum of 0
      {1000, 988, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(UpdateAfter(r.elapsed), r.step) << "after " << r.elapsed;
    EXPECT_EQ(_TIME_iDeficit, r.deficit) << "after " << r.elapsed;
  }
}

TEST_F(GameClock, SmallSumsStepTwelveAndNegativeSumsStepBack) {
  _TIME_iDeficit = -7;
  EXPECT_EQ(UpdateAfter(0), -7);  // a signed comparison would step 12 and leave -19
  EXPECT_EQ(_TIME_iDeficit, 0);
}

TEST_F(GameClock, TwiceAFrameFollowsRealTimeOverSeveralFrames) {
  u32 real = 0;
  for (int frame = 0; frame < 60; ++frame) {
    UpdateAfter(14);  // the scene's own update
    UpdateAfter(3);   // the race manager's, right after
    real += 17;
    EXPECT_LE(gameData.uTime, real + 12) << frame;
    EXPECT_GE(s64(gameData.uTime) + _TIME_iDeficit, s64(real)) << frame;
  }
  EXPECT_EQ(s64(gameData.uTime) + _TIME_iDeficit, s64(real));
}

TEST_F(GameClock, PausedUpdatesDropTheirTimeButTrackTheFrameRate) {
  UpdateAfter(5);
  ASSERT_EQ(_TIME_iDeficit, -7);
  const u32 held = gameData.uTime;
  const float fps = gameData.fFps;
  TIMEPause();
  EXPECT_EQ(UpdateAfter(500), 0);
  EXPECT_EQ(gameData.uTime, held);
  EXPECT_EQ(_TIME_iDeficit, -7);
  EXPECT_NE(gameData.fFps, fps);  // the frame rate still moves
  EXPECT_EQ(_TIME_uLastTime, 1505u);
  TIMETravel(1000);
  EXPECT_EQ(gameData.uTime, held);
  TIMEResume();
  EXPECT_EQ(UpdateAfter(20), 13);  // the paused 500 ms never come back
  EXPECT_EQ(_TIME_iDeficit, 0);
}

TEST_F(GameClock, TravelUsesTheSameStepRule) {
  TIMETravel(5000);
  EXPECT_EQ(gameData.uTime, 5000u);
  TIMETravel(3);
  EXPECT_EQ(gameData.uTime, 5012u);
  EXPECT_EQ(_TIME_iDeficit, -9);
  TIMEGameElapsedDeficitReset();
  EXPECT_EQ(_TIME_iDeficit, 0);
  TIMETravel(0x7FFFFFFF);  // saturates instead of overflowing
  EXPECT_EQ(_TIME_iDeficit, 0);
}

TEST_F(GameClock, FrameRateIsSmoothedAndClamped) {
  fFrameIntervalAvg = 22.0f;
  UpdateAfter(30);
  EXPECT_FLOAT_EQ(fFrameIntervalAvg, 23.0f);
  EXPECT_FLOAT_EQ(gameData.fFps, 1000.0f / 23.0f);
  UpdateAfter(400000);
  EXPECT_FLOAT_EQ(fFrameIntervalAvg, 23.0f + 5000.0f);
}

TEST_F(GameClock, ElapsedTimeWrapsWithTheThirtyTwoBitReading) {
  g_nowMs = 0xFFFFFFF0u;
  TIMEInit();
  g_nowMs += 0x20;  // the reading wraps past 2^32
  EXPECT_EQ(TIMEUpdate(), 0x20u);
  EXPECT_EQ(gameData.uTime, 0x20u);
}

TEST_F(GameClock, DemoTimerExpiresAfterItsTimeout) {
  for (u32 start : {1000u, 0xFFFFFFFFu - 30000u}) {
    g_nowMs = start;
    DemoTimerReset();
    for (u32 kind = 0; kind < DEMOTIMER_NUM; ++kind) {
      g_nowMs = start;
      EXPECT_EQ(DemoTimerCheck(DemoTimerE(kind)), 0u) << start;
      g_nowMs = u64(start) + 75000u;
      g_nowMs &= 0xFFFFFFFFu;
      EXPECT_EQ(DemoTimerCheck(DemoTimerE(kind)), 0u) << start;
      g_nowMs = (u64(start) + 75001u) & 0xFFFFFFFFu;
      EXPECT_EQ(DemoTimerCheck(DemoTimerE(kind)), 1u) << start;
    }
  }
  EXPECT_EQ(DemoTimerCheck(DemoTimerE(3)), 0u);
}

TEST_F(GameClock, RealTimeDateComesFromTheCalendar) {
  g_nowMs = (3600u * 5 + 60u * 7 + 9u) * 1000u;
  RealTimeDate_t d{};
  LLTIME_GetRealTimeDate(&d);
  OSCalendarTime ct;
  OSTicksToCalendarTime(ScriptedTimeBase(), &ct);
  EXPECT_EQ(d.Second, ct.sec);
  EXPECT_EQ(d.Minute, ct.min);
  EXPECT_EQ(d.Hour, ct.hour);
  EXPECT_EQ(d.Day, ct.mday);
  EXPECT_EQ(d.Month, ct.mon);
  EXPECT_EQ(d.Year, ct.year);
  EXPECT_EQ(d.Second, 9);
}
