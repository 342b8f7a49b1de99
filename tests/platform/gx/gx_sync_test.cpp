// Breakpoints, draw-done and the retrace: commands behind a breakpoint wait
// for the retrace that releases it.
#include <gtest/gtest.h>

#include <atomic>

#include "gx_fixture.h"
#include "platform/interrupt.h"
#include "platform/os.h"
#include "platform/vi.h"

namespace {

using namespace gxtest;

class GxSync : public GxTest {
 protected:
  void SetUp() override {
    PlatReset();
    PlatSetClockMode(PlatClockMode::Virtual);
    OSInit();
    GxTest::SetUp();
    VIInit();
  }
  void TearDown() override {
    VISetPostRetraceCallback(nullptr);
    GxTest::TearDown();
    PlatReset();
  }
};

std::atomic<u32> g_released{0};
void ReleaseAtRetrace(u32) {
  GXDisableBreakPt();
  g_released.fetch_add(1);
}
std::atomic<u32> g_drawDone{0};
void CountDrawDone() { g_drawDone.fetch_add(1); }

TEST_F(GxSync, BreakpointedFrameCostsOneRetrace) {
  VISetPostRetraceCallback(ReleaseAtRetrace);
  VIWaitForRetrace();
  s64 t0 = OSGetTime();
  u32 r0 = VIGetRetraceCount();
  // Without a breakpoint nothing waits.
  GXDrawDone();
  GXPixModeSync();
  EXPECT_EQ(OSGetTime(), t0);
  // Present: the breakpoint sits behind the frame; the next command waits.
  void* wr = nullptr;
  GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &wr);
  GXEnableBreakPt(wr);
  GXSetColorUpdate(GX_TRUE);
  EXPECT_EQ(VIGetRetraceCount(), r0 + 1);
  EXPECT_EQ(OSGetTime() - t0, VI_RETRACE_TICKS);
  // Released: later commands and draw-done waits run at once again.
  s64 t1 = OSGetTime();
  GXDrawDone();
  EXPECT_EQ(OSGetTime(), t1);
  // A draw-done wait behind a breakpoint waits too.
  GXEnableBreakPt(wr);
  GXDrawDone();
  EXPECT_EQ(VIGetRetraceCount(), r0 + 2);
}

TEST_F(GxSync, DrawDoneCallbackRunsOnTheInterruptSide) {
  g_drawDone = 0;
  GXSetDrawDoneCallback(CountDrawDone);
  GXSetDrawDone();
  PlatDrainInterrupts();
  EXPECT_EQ(g_drawDone.load(), 1u);
  GXSetDrawDoneCallback(nullptr);
}

}  // namespace
