// The frame driver: start and stop, presentation, the retrace handler,
// buffers and modes, as the graphics library sees them.
#include <gtest/gtest.h>

#include <cstring>

#include "Source/Common/Texture/texture.h"
#include "glib_fixture.h"

namespace {

using namespace glibtest;

// Both which callbacks ran and in what order can be read from this list. It outlives a test, so a
// test that reads it clears it just before the step it measures.
std::vector<std::string> g_order;
void BeforeCb() { g_order.push_back("before"); }
void AfterCb() { g_order.push_back("after"); }
void ReleaseCb() { g_order.push_back("release"); }

class Glib : public GlibTest {};

// The fixture has already started the driver, so the first GlibInit here is a second start and
// must be refused without stopping the one that runs.
TEST_F(Glib, StartAndStopReportTheirCodes) {
  const GlibInitBlock_t block = GameBlock();
  EXPECT_EQ(GlibInit(&block), GLIB_ERROR_MODACTIVE);
  EXPECT_EQ(SysGetLastError(), GLIB_ERROR_MODACTIVE);
  EXPECT_EQ(GlibIsActive(), 1u);
  EXPECT_EQ(GlibShutdown(), 0u);
  EXPECT_EQ(GlibIsActive(), 0u);
  EXPECT_EQ(GlibShutdown(), GLIB_ERROR_MODINACTIVE);
  EXPECT_EQ(SysGetLastError(), GLIB_ERROR_MODINACTIVE);
}

TEST_F(Glib, TheGameModeGivesA640By448FrameBuffer) {
  EXPECT_EQ(GlibGetScreenWidth(), 640u);
  EXPECT_EQ(GlibGetScreenHeight(), 448u);
  EXPECT_EQ(GlibGetXFBHeight(), 448u);
  // The logarithms round up to the power of two that holds the size: 640 fits in 1024, which is
  // 2^10, and 448 fits in 512, which is 2^9.
  EXPECT_EQ(GlibGetScreenWidthLog2(), 10);
  EXPECT_EQ(GlibGetScreenHeightLog2(), 9);
  EXPECT_EQ(GlibGetFrame(), 0u);
  EXPECT_NE(GlibGetFrameBufferAddr(0), nullptr);
  // With a single buffer both indexes give the same address, so a caller may index by frame number
  // in either mode.
  EXPECT_EQ(GlibGetFrameBufferAddr(0), GlibGetFrameBufferAddr(1));
  EXPECT_EQ(GlibGetZDepthBits(), 0u);
  EXPECT_EQ(GlibGetWidescreenMode(), GLIB_WIDESCREEN_NOTSUPPORTED);
  EXPECT_EQ(VIGetCurrentFrameBuffer(), GlibGetFrameBufferAddr(0));
}

TEST_F(Glib, LogBase2IsTheCeiling) {
  // An exact power keeps its exponent and one more rounds up: 512 gives 9, 513 gives 10. Zero has
  // no logarithm and is expected to give 0, while 0x80000000 is the largest power a u32 can hold.
  const struct {
    u32 v;
    s16 log2;
  } cases[] = {{640, 10}, {448, 9}, {512, 9}, {513, 10}, {1, 0}, {0, 0}, {2, 1}, {3, 2}, {0x80000000u, 31}};
  for (const auto& c : cases) EXPECT_EQ(_GlibLogBase2(c.v), c.log2) << c.v;
}

TEST_F(Glib, AFailedAllocationLeavesTheDriverDownAndTheHeapAsItWas) {
  // The fixture's driver goes down first, so that the free size taken next is that of a heap
  // without the driver's buffers. Both later comparisons depend on it.
  GlibShutdown();
  const u32 freeBefore = MemGetLargestFree(MEM_HEAP_MAIN);
  GlibInitBlock_t block = GameBlock();
  // This asks for 64 MiB from the fixture's heap of 12 MiB.
  block.LLGlibInfo.FifoSize = 0x4000000;  // more than the heap holds
  EXPECT_EQ(GlibInit(&block), GLIB_ERROR_NOMEMORY);
  EXPECT_EQ(GlibIsActive(), 0u);
  EXPECT_EQ(MemGetLargestFree(MEM_HEAP_MAIN), freeBefore);
  // A good start afterwards works, and a stop gives everything back.
  block = GameBlock();
  ASSERT_EQ(GlibInit(&block), 0u);
  // A second buffer is opened before the stop, so the last comparison also covers its release.
  ASSERT_EQ(GlibSwitchToDouble(1), 0u);
  EXPECT_EQ(GlibShutdown(), 0u);
  EXPECT_EQ(MemGetLargestFree(MEM_HEAP_MAIN), freeBefore);
}

TEST_F(Glib, TheFirstSwapWaitsForIdleAndLetsTheRetraceReleaseTheCopy) {
  GlibSetVsyncCallback(BeforeCb);
  GXSetBreakPtCallback(ReleaseCb);
  g_order.clear();
  const u32 r0 = VIGetRetraceCount();
  GlibSetUpRender();
  GlibFinishRender();
  GlibSwapBuffers();
  // Idle first; then the breakpoint, no processor wait; the copy runs after
  // the retrace has released it.
  const long idle = IndexOf("GXDrawDone");
  const long brk = IndexOf("GXEnableBreakPt");
  const long copy = IndexOf("GXCopyDisp");
  // IndexOf gives -1 for a call that was not journalled. Once idle is known to be at least 0, the
  // two rising comparisons also prove that the breakpoint and the copy took place.
  ASSERT_GE(idle, 0);
  EXPECT_LT(idle, brk);
  EXPECT_LT(brk, copy);
  EXPECT_EQ(VIGetRetraceCount(), r0 + 1);
  // The list ends at the release because this test sets no callback for after it.
  EXPECT_EQ(g_order, (std::vector<std::string>{"before", "release"}));
  GXSetBreakPtCallback(nullptr);
  GlibRemoveVsyncCallback();
}

TEST_F(Glib, AProcessorWaitSwapHasNoBreakpoint) {
  // With 0 the swap itself waits for the retrace, so the copy can follow at once and one retrace
  // still passes.
  GlibSetVIInt(0);
  const u32 r0 = VIGetRetraceCount();
  GlibSwapBuffers();
  EXPECT_FALSE(Has("GXEnableBreakPt"));
  EXPECT_TRUE(Has("GXCopyDisp"));
  EXPECT_EQ(VIGetRetraceCount(), r0 + 1);
  GlibSetVIInt(1);
}

// Nothing could release a breakpoint with the handler off or the driver
// down: the first presents at the next retrace, the second not at all, and
// neither leaves the following frame waiting.
TEST_F(Glib, SwapsThatNoRetraceHandlerCouldReleaseDoNotArmTheBreakpoint) {
  GlibEnableVIRetraceCallback(0);
  u32 r0 = VIGetRetraceCount();
  GlibSwapBuffers();
  EXPECT_FALSE(Has("GXEnableBreakPt"));
  EXPECT_TRUE(Has("GXCopyDisp"));
  EXPECT_EQ(VIGetRetraceCount(), r0 + 1);
  // Starting the next frame must find nothing left to wait for, so the count stays where the swap
  // left it.
  GlibSetUpRender();
  EXPECT_EQ(VIGetRetraceCount(), r0 + 1);
  GlibEnableVIRetraceCallback(1);

  GlibShutdown();
  Rec().ClearJournal();
  r0 = VIGetRetraceCount();
  // Three whole frames are run, because a wait left over from one swap would only show in the
  // frame after it.
  for (int i = 0; i < 3; ++i) {
    GlibSetUpRender();
    GlibFinishRender();
    GlibSwapBuffers();
  }
  EXPECT_FALSE(Has("GXEnableBreakPt"));
  EXPECT_FALSE(Has("GXCopyDisp"));
  EXPECT_EQ(VIGetRetraceCount(), r0);
}

TEST_F(Glib, ClearingDecidesWhereDepthIsCleared) {
  // The journal writes the buffer's address as eight hex digits. The same form is built here, so
  // that a copy to the real buffer can be told from the empty one, and the digit after it is the
  // clear flag.
  char fb[16];
  std::snprintf(fb, sizeof fb, "%08x", u32(reinterpret_cast<uintptr_t>(GlibGetFrameBufferAddr(0))));
  // Clearing copy: the frame's end leaves depth alone.
  GlibFinishRender();
  EXPECT_FALSE(Has("GXCopyDisp"));
  GlibSwapBuffers();
  EXPECT_TRUE(Has(std::string("GXCopyDisp ") + fb + " 1"));
  // No clearing copy: the frame's end clears depth through an empty copy.
  Rec().ClearJournal();
  GlibSetClear(0);
  GlibFinishRender();
  // The destination must already be 0 by 0 when the copy runs, since this copy is wanted for its
  // clear and not for its pixels. The full 640 by 448 is set in the same frame for the copies that
  // do carry a picture.
  EXPECT_LT(IndexOf("GXSetDispCopyDst 0 0"), IndexOf("GXCopyDisp"));
  EXPECT_TRUE(Has("GXSetDispCopyDst 640 448"));
  EXPECT_FALSE(Has(std::string("GXCopyDisp ") + fb));
  Rec().ClearJournal();
  GlibSwapBuffers();
  EXPECT_TRUE(Has(std::string("GXCopyDisp ") + fb + " 0"));
  GlibSetClear(1);
}

TEST_F(Glib, AtARetraceTheCallbacksRunAroundTheRelease) {
  GlibSetVsyncCallback(BeforeCb);
  GlibSetVsyncCallbackAfter(AfterCb);
  GXSetBreakPtCallback(ReleaseCb);
  g_order.clear();
  const u32 v0 = SysGetVsyncCounter();
  GlibSwapBuffers();
  EXPECT_EQ(g_order, (std::vector<std::string>{"before", "release", "after"}));
  EXPECT_EQ(SysGetVsyncCounter(), v0 + 1);
  // Removed callbacks are not called; the handler can be taken off.
  GlibRemoveVsyncCallback();
  GlibSetVsyncCallbackAfter(nullptr);
  g_order.clear();
  // The direct call stands for one more retrace and takes the counter from v0 + 1 to v0 + 2. The
  // call made with the handler off must add nothing, so the count is still v0 + 2 at the end.
  GlibVsync(0);
  EXPECT_TRUE(g_order.empty());
  GlibEnableVIRetraceCallback(0);
  GlibVsync(0);
  EXPECT_EQ(SysGetVsyncCounter(), v0 + 2);
  GlibEnableVIRetraceCallback(1);
  GXSetBreakPtCallback(nullptr);
}

TEST_F(Glib, DoubleBufferingShowsTwoFramesFirstOrKeepsThePicture) {
  u8* fb0 = static_cast<u8*>(GlibGetFrameBufferAddr(0));
  // The argument chooses how the new buffer gets its first contents: 0 presents two frames by
  // copying, 1 duplicates the picture already shown.
  ASSERT_EQ(GlibSwitchToDouble(0), 0u);
  EXPECT_EQ(Calls("GXCopyDisp").size(), 2u);
  EXPECT_EQ(GlibIsDoubleBuffered(), 1u);
  u8* fb1 = static_cast<u8*>(GlibGetFrameBufferAddr(1));
  ASSERT_NE(fb1, fb0);
  GlibSwitchToSingle();

  // The buffer takes 640 * 448 * 2 = 573440 bytes, two to a pixel. A known fill lets the
  // comparison below show that the whole picture reached the second buffer.
  std::memset(fb0, 0x5A, 640 * 448 * 2);
  Rec().ClearJournal();
  ASSERT_EQ(GlibSwitchToDouble(1), 0u);
  EXPECT_TRUE(Calls("GXCopyDisp").empty());
  // The address is read again because the switch to single gave up the earlier second buffer.
  fb1 = static_cast<u8*>(GlibGetFrameBufferAddr(1));
  EXPECT_EQ(std::memcmp(fb0, fb1, 640 * 448 * 2), 0);
  // A double-buffered swap flips without a copy.
  GlibSwapBuffers();
  // The first swap shows buffer 0 and moves the frame index to 1, and the second shows buffer 1.
  // Only the displayed address changes.
  EXPECT_EQ(VIGetCurrentFrameBuffer(), fb0);
  EXPECT_EQ(GlibGetFrame(), 1u);
  GlibSwapBuffers();
  EXPECT_EQ(VIGetCurrentFrameBuffer(), fb1);
  EXPECT_TRUE(Calls("GXCopyDisp").empty());
  GlibSwitchToSingle();
  EXPECT_EQ(GlibGetFrame(), 0u);
  EXPECT_EQ(GlibGetFrameBufferAddr(1), fb0);
  EXPECT_EQ(VIGetCurrentFrameBuffer(), fb0);
}

TEST_F(Glib, WithoutMemoryForASecondBufferTheDisplayStaysSingle) {
  // Blocks of 64 KiB are taken until one no longer fits, which leaves no gap near the 573440 bytes
  // that a second buffer needs.
  std::vector<void*> held;
  while (void* p = MemHAllocMem(MEM_HEAP_MAIN, 0x10000, 0, 0)) held.push_back(p);
  EXPECT_EQ(GlibSwitchToDouble(1), GLIB_ERROR_NOMEMORY);
  EXPECT_EQ(GlibIsDoubleBuffered(), 0u);
  EXPECT_EQ(GlibGetFrameBufferAddr(1), GlibGetFrameBufferAddr(0));
  // The blocks go back while the heap is still up, as TearDown shuts it down.
  for (void* p : held) MemFree(p);
}

TEST_F(Glib, TogglingProgressiveReconfiguresOnlyOnAChange) {
  const u32 r0 = VIGetRetraceCount();
  GlibToggleProgressive(0);
  EXPECT_EQ(VIGetRetraceCount(), r0);
  EXPECT_EQ(VIGetRenderMode()->viTVmode, u32(VI_TVMODE_NTSC_INT));
  GlibToggleProgressive(1);
  // A real change costs four retraces. Asking for the mode already set costs none, which the
  // unchanged count after the repeated call shows.
  EXPECT_EQ(VIGetRetraceCount(), r0 + 4);
  EXPECT_EQ(GlibIsProgressive(), 1u);
  EXPECT_EQ(VIGetRenderMode()->viTVmode, u32(VI_TVMODE_NTSC_PROG));
  EXPECT_EQ(VIGetRenderMode()->xfbHeight, 448u);
  // The picture must be visible again once the mode has changed.
  EXPECT_EQ(VIGetBlack(), 0u);
  GlibToggleProgressive(1);
  EXPECT_EQ(VIGetRetraceCount(), r0 + 4);
  GlibToggleProgressive(0);
  EXPECT_EQ(VIGetRenderMode()->viTVmode, u32(VI_TVMODE_NTSC_INT));
}

TEST_F(Glib, TheProgressiveModeStartsProgressive) {
  // The mode is read at the start, so the fixture's interlaced driver has to stop before another
  // mode can be tried.
  GlibShutdown();
  GlibInitBlock_t block = GameBlock();
  block.LLGlibInfo.OutputMode = GLIB_RENDERMODE_480_PROG;
  ASSERT_EQ(GlibInit(&block), 0u);
  EXPECT_EQ(GlibIsProgressive(), 1u);
  EXPECT_EQ(VIGetRenderMode()->viTVmode, u32(VI_TVMODE_NTSC_PROG));
}

TEST_F(Glib, ThePalModeScalesItsEmbeddedBufferTo574Lines) {
  GlibShutdown();
  GlibInitBlock_t block = GameBlock();
  block.LLGlibInfo.OutputMode = GLIB_RENDERMODE_PAL;
  ASSERT_EQ(GlibInit(&block), 0u);
  // 574 and 480 lines less the overscan.
  EXPECT_EQ(GlibGetXFBHeight(), 542u);
  // Both heights lose the same 32 lines: 574 - 32 = 542 for the buffer shown and 480 - 32 = 448
  // for the one drawn into.
  EXPECT_EQ(GlibGetScreenHeight(), 448u);
  EXPECT_EQ(VIGetRenderMode()->xfbHeight, 542u);
  EXPECT_TRUE(Has("GXSetDispCopyDst 640 542"));
}

// Two modules keep their own tables for the same storage types, so a change to an entry in one has
// to be made in the other as well.
TEST_F(Glib, StorageTablesMatchTheTextureModule) {
  for (u32 t = 0; t < GLIB_TEXSTORAGETYPE_COUNT; ++t) {
    EXPECT_EQ(Glib_TexBitsPerPixel[t], TexStorageBits(t)) << t;
    // The texture module reads types 0 and 1 as intensity, without a palette.
    if (t > GLIB_TEXSTORAGETYPE_8BIT) {
      EXPECT_EQ(Glib_TexPalEntries[t], TexStoragePalEntries(t)) << t;
    }
  }
  for (u32 t = 0; t < GLIB_PALSTORAGETYPE_COUNT; ++t) EXPECT_EQ(Glib_PalBitsPerPixel[t], TexPalStorageBits(t)) << t;
}

TEST_F(Glib, RenderBinsAreLinkedInOrder) {
  GlibRenderBin_T bins[3];
  // The fill makes every link and flag non-zero, so the nulls and zeros checked below can only
  // have been written by GlibBinAllocList.
  std::memset(bins, 0xFF, sizeof bins);
  GlibBinAllocList(bins, 3);
  EXPECT_EQ(bins[0].pNextBin, &bins[1]);
  EXPECT_EQ(bins[2].pNextBin, nullptr);
  EXPECT_EQ(bins[1].bVisible, 0u);
  EXPECT_EQ(bins[1].pListHead[0], nullptr);
  EXPECT_EQ(GlibBinFreeList(bins), 3u);
  GlibRenderSetBinList(bins, 3);
  EXPECT_EQ(GlibRenderGetBin(2), &bins[2]);
  // Index 3 is one past the last of three bins and gives null instead of a stray address.
  EXPECT_EQ(GlibRenderGetBin(3), nullptr);
  // The bins live on this test's stack, so the driver must let go of them before the function
  // returns.
  GlibRenderSetBinList(nullptr, 0);
}

}  // namespace
