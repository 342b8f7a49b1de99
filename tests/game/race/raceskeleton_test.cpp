// A 43-car race with every later subsystem absent, run for 10 simulated
// minutes on the virtual clock: the tick log repeats exactly.
#include <chrono>
#include <cstdio>
#include <vector>

#include "game/race/eventqueue.h"
#include "game/race/racemanager_local.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "platform/interrupt.h"
#include "platform/os.h"
#include "platform/vi.h"
#include "race_fixture.h"

namespace {

class RaceSkeleton : public RaceHeapTest {
 protected:
  void TearDown() override { PlatReset(); }

  // Ticks run in each frame until the game clock passes ten minutes.
  static std::vector<u32> RunTenMinutes() {
    PlatReset();
    PlatSetVirtualTimeBase(0);
    PlatSetClockMode(PlatClockMode::Virtual);
    OSInit();
    VIInit();
    AbsentResetAll();
    _gmData.numRacers = 43;
    _gmData.numPlayersLocal = 0;
    TIMEInit();
    EQInitEventQueueSystem();
    RSStartRaceType(RS_RACETYPE_RACE);
    RSTransition();
    RaceManagerTimeCriticalSet(1);
    RaceManagerLogicInit();
    std::vector<u32> log;
    while (gameData.uTime < 600000u) {
      VIWaitForRetrace();
      RaceManagerProcess();
      log.push_back(_RM_uProcessedTicks);
    }
    RaceManagerLogicExit();
    RaceManagerTimeCriticalSet(0);
    EQKillEventQueueSystem();
    RSShutdown();
    return log;
  }
};

TEST_F(RaceSkeleton, TenSimulatedMinutesTickTheSameTwice) {
  const auto start = std::chrono::steady_clock::now();
  const std::vector<u32> first = RunTenMinutes();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  u64 ticks = 0;
  for (u32 n : first) {
    ASSERT_GE(n, 1u);
    ASSERT_LE(n, 3u);
    ticks += n;
  }
  std::printf("10 simulated minutes: %zu frames, %llu ticks, %.2f s\n", first.size(), (unsigned long long)ticks,
              seconds);
  // Sixty ticks a second of game time, give or take the first and last frame.
  EXPECT_NEAR(double(ticks), 36000.0, 3.0);
  EXPECT_EQ(RunTenMinutes(), first);
}

}  // namespace
