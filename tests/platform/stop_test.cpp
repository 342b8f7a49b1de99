// Stop requests from outside the game: the signals and the window's close
// become one request, the first one wins, and each has its exit code.
#include <gtest/gtest.h>

#include <signal.h>

#include "platform/stop.h"

namespace {

TEST(Stop, EachReasonHasItsExitCode) {
  struct Case {
    PlatStopReason reason;
    int code;
  } cases[] = {{PlatStopReason::kNone, 0},
               {PlatStopReason::kInterrupt, 130},
               {PlatStopReason::kTerminate, 143},
               {PlatStopReason::kWindowClosed, 0}};
  for (const Case& c : cases) EXPECT_EQ(PlatStopExitCode(c.reason), c.code) << PlatStopReasonText(c.reason);
}

TEST(Stop, CaughtSignalsBecomeTheFirstRequestAndAreGivenBack) {
  PlatStopClear();
  PlatStopCatchSignals();
  raise(SIGTERM);
  EXPECT_EQ(PlatStopRequested(), PlatStopReason::kTerminate);
  // A later request does not replace the first.
  PlatStopRequest(PlatStopReason::kWindowClosed);
  EXPECT_EQ(PlatStopRequested(), PlatStopReason::kTerminate);
  PlatStopClear();
  raise(SIGINT);
  EXPECT_EQ(PlatStopRequested(), PlatStopReason::kInterrupt);
  PlatStopClear();
  PlatStopRequest(PlatStopReason::kWindowClosed);
  EXPECT_EQ(PlatStopRequested(), PlatStopReason::kWindowClosed);
  PlatStopClear();
  PlatStopRestoreSignals();
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_NE(now.sa_handler, SIG_IGN);
  EXPECT_EQ(PlatStopRequested(), PlatStopReason::kNone);
}

// A second signal while the first is still being acted on ends the process
// as the signal would have.
TEST(StopDeathTest, ASecondSignalEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PlatStopClear();
        PlatStopCatchSignals();
        raise(SIGINT);
        raise(SIGINT);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
