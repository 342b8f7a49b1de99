// Console layer of the graphics frame driver: video mode, external frame
// buffer, FIFO, presentation and the retrace handler.
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/glib/glib_local.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/system/sys.h"
#include "Source/Common/tmrender/tmrender.h"
#include "platform/cache.h"
#include "platform/gx.h"
#include "platform/vi.h"

// Sets up the video mode, the frame buffer and the graphics FIFO, then presents frames in step
// with the retrace. A frame runs through GlibSetUpRender, GlibFinishRender and GlibSwapBuffers.
// With one buffer, the swap queues the display copy behind a FIFO breakpoint that
// GlibRetraceHandler lifts; with two, it waits for the retrace and flips iFrame. The active mode
// record sits in _GlibLL_RenderObj and is read through Mode(), so a mode change reaches later
// calls. Callbacks and flags shared with the retrace handler are atomic.
u8 _Glib_bClear = 1;
u8 _bVIInt = 1;
u8 _Glib_DoubleBuffered = 0;
u8 _Glib_Progressive = 0;
u32 _Glib_fbSize = 0;
std::atomic<GlibVsyncCallback_t> _Glib_pCallback{nullptr};
std::atomic<GlibVsyncCallback_t> _Glib_pCallbackAfter{nullptr};
std::atomic<u8> _Glib_bBreakPoint{0};
GlibLLInitBlock_t _Glib_LLInfo;
GlibLLRenderObj_t _GlibLL_RenderObj;

namespace {

constexpr u32 kZClearScratchSize = 2560;
// Target of the copy that GlibClearZBuffer makes only for its clearing effect; it is not handed to
// the video interface.
void* _Glib_pZClearScratch = nullptr;

// f0 to f6 are the weights of the vertical copy filter. Each set adds up to 64, which keeps
// brightness unchanged: 4 + 8 + 12 + 16 + 12 + 8 + 4 = 64.
#define GLIB_MODE(tv, efb, xfb, vh, xfbmode, f0, f1, f2, f3, f4, f5, f6) \
  {tv, 640, efb, xfb, 40, 0, 640, vh, xfbmode, 0, 0, {}, {f0, f1, f2, f3, f4, f5, f6}}
// Progressive 640 x 480 with a soft vertical copy filter.
const GXRenderModeObj GXNtsc480ProgFilt =
    GLIB_MODE(VI_TVMODE_NTSC_PROG, 480, 480, 480, VI_XFBMODE_SF, 4, 8, 12, 16, 12, 8, 4);
// PAL double field: a 480-line embedded buffer scaled to 574 lines. The host's
// video interface has 60 Hz timings only; the picture keeps its geometry.
const GXRenderModeObj Pal574IntDfScale =
    GLIB_MODE(VI_TVMODE_NTSC_INT, 480, 574, 574, VI_XFBMODE_DF, 8, 8, 10, 12, 10, 8, 8);
#undef GLIB_MODE

const GXRenderModeObj* ModeRecord(u32 outputMode) {
  switch (outputMode) {
    case GLIB_RENDERMODE_240_DS: return &GXNtsc240Ds;
    case GLIB_RENDERMODE_240_DS_AA: return &GXNtsc240DsAa;
    case GLIB_RENDERMODE_240_INT: return &GXNtsc240Int;
    case GLIB_RENDERMODE_240_INT_AA: return &GXNtsc240IntAa;
    case GLIB_RENDERMODE_480_INT: return &GXNtsc480Int;
    case GLIB_RENDERMODE_480_INT_AA: return &GXNtsc480IntAa;
    case GLIB_RENDERMODE_480_PROG: return &GXNtsc480ProgFilt;
    case GLIB_RENDERMODE_PAL: return &Pal574IntDfScale;
    // Unknown modes get the same record that GlibToggleProgressive restores when progressive is
    // turned off.
    default: return &GXNtsc480IntDf;
  }
}

void SetRenderMode(const GXRenderModeObj* record) {
  // Trims 16 lines at the top and at the bottom, so a 480-line picture becomes 448. The result
  // goes into the render object and the constant record stays as it is.
  GXAdjustForOverscan(record, &_GlibLL_RenderObj.RenderModeObj, 0, 16);
}

void GlibDrawDoneCallback() {}

// The post-retrace callback installed before ours (the controller layer may
// have been first) runs after ours; a layer installed after us calls ours.
VIRetraceCallback _Glib_pPrevRetrace = nullptr;
std::atomic<bool> _Glib_bHandlerOn{false};

// A layer that chained to us and is chained by us calls back in: once is enough.
bool _Glib_bInHandler = false;

void GlibRetraceHandler(u32 retrace) {
  if (!_Glib_bHandlerOn.load() || _Glib_bInHandler) return;
  _Glib_bInHandler = true;
  SysIncVsyncCounter();
  // The pointer is loaded once and then tested and called, so a removal in between cannot turn it
  // into a null call.
  if (GlibVsyncCallback_t cb = _Glib_pCallback.load()) cb();
  // Lets the graphics processor run on to the display copy that GlibSwapBuffers queued, so the
  // copy starts at the retrace.
  if (_Glib_bBreakPoint.load()) GXDisableBreakPt();
  if (GlibVsyncCallback_t cb = _Glib_pCallbackAfter.load()) cb();
  if (VIRetraceCallback prev = _Glib_pPrevRetrace) prev(retrace);
  _Glib_bInHandler = false;
}

void FreeBuffers() {
  GlibLLRenderObj_t& r = _GlibLL_RenderObj;
  // With a single buffer both entries hold the same address; without the comparison that block
  // would be freed twice.
  if (r.pFrameBuffer[1] && r.pFrameBuffer[1] != r.pFrameBuffer[0]) MemFree(r.pFrameBuffer[1]);
  if (r.pFrameBuffer[0]) MemFree(r.pFrameBuffer[0]);
  if (r.FifoObj[0].pGXFifoMem) MemFree(r.FifoObj[0].pGXFifoMem);
  if (_Glib_pZClearScratch) MemFree(_Glib_pZClearScratch);
  r.pFrameBuffer[0] = r.pFrameBuffer[1] = nullptr;
  r.FifoObj[0] = {};
  _Glib_pZClearScratch = nullptr;
}

const GXRenderModeObj& Mode() { return _GlibLL_RenderObj.RenderModeObj; }

}  // namespace

u32 GlibLLInit(const GlibLLInitBlock_t* pInfo) {
  // The driver owns the video interface: its start waits for retraces.
  VIInit();
  _Glib_LLInfo = *pInfo;
  _Glib_Progressive = 0;
  _bVIInt = 1;
  _Glib_bBreakPoint = 0;
  const GXRenderModeObj* record = ModeRecord(pInfo->OutputMode);
  if (pInfo->OutputMode == GLIB_RENDERMODE_480_PROG) _Glib_Progressive = 1;
  GlibLLRenderObj_t& r = _GlibLL_RenderObj;
  // This comes before SetRenderMode because the mode record lives inside r and would be wiped.
  std::memset(&r, 0, sizeof r);
  SetRenderMode(record);
  const GXRenderModeObj& m = Mode();

  // The width is rounded up to a multiple of 16 and each pixel takes 2 bytes: 640 x 448 lines
  // gives 573440 bytes, and a width of 630 would also count as 640.
  _Glib_fbSize = u32((m.fbWidth + 15) & ~15) * m.xfbHeight * 2;
  void* fb = MemHAllocMem(MEM_HEAP_MAIN, _Glib_fbSize, MEM_FLAG_ALIGN32, 0);
  void* fifo = fb ? MemHAllocMem(MEM_HEAP_MAIN, pInfo->FifoSize, MEM_FLAG_ALIGN32, 0) : nullptr;
  void* scratch = fifo ? MemHAllocMem(MEM_HEAP_MAIN, kZClearScratchSize, MEM_FLAG_ALIGN32, 0) : nullptr;
  r.pFrameBuffer[0] = r.pFrameBuffer[1] = fb;
  r.FifoObj[0].pGXFifoMem = fifo;
  _Glib_pZClearScratch = scratch;
  // Each allocation is tried only if the one before succeeded, so this one test covers all three.
  // The pointers are already stored, so FreeBuffers can release those that were obtained.
  if (!scratch) {
    FreeBuffers();
    _Glib_fbSize = 0;
    return GLIB_ERROR_NOMEMORY;
  }
  _Glib_DoubleBuffered = 0;
  r.iFrame = 0;

  VIConfigure(&m);
  VISetNextFrameBuffer(r.pFrameBuffer[r.iFrame]);
  r.ScrnWidLog2 = _GlibLogBase2(pInfo->ScreenWidth);
  r.ScrnHgtLog2 = _GlibLogBase2(pInfo->ScreenHeight);

  // Drops cached lines of the FIFO block, so that none is written back later over queued commands.
  DCInvalidateRange(fifo, pInfo->FifoSize);
  r.FifoObj[0].GXFifoSize = pInfo->FifoSize;
  r.FifoObj[0].pGXFifoObj = GXInit(fifo, pInfo->FifoSize);

  const GXColor erase = {pInfo->EraseColor[0], pInfo->EraseColor[1], pInfo->EraseColor[2], pInfo->EraseColor[3]};
  GXSetCopyClear(erase, 0xFFFFFF);
  GXSetViewport(0.0f, 0.0f, f32(m.fbWidth), f32(m.xfbHeight), 0.0f, 1.0f);
  GXSetScissor(0, 0, m.fbWidth, m.efbHeight);
  GXSetDispCopySrc(0, 0, m.fbWidth, m.efbHeight);
  GXSetDispCopyDst(m.fbWidth, m.xfbHeight);
  // Stretches the embedded picture to the frame buffer's height: 574 over 480 lines, before
  // trimming, is about 1.2, and equal heights give 1.
  GXSetDispCopyYScale(f32(m.xfbHeight) / f32(m.efbHeight));
  GlibSetCopyFilter(1);
  // Antialiasing works only with the 16-bit colour and depth format.
  GXSetPixelFmt(m.aa ? GX_PF_RGB565_Z16 : GX_PF_RGB8_Z24, GX_ZC_LINEAR);

  VISetBlack(1);
  VIFlush();
  // The first copy moves whatever the embedded buffer held and clears it; the second copies the
  // cleared picture, so the erase colour is what appears once black is lifted.
  for (int i = 0; i < 2; ++i) {
    GXCopyDisp(r.pFrameBuffer[r.iFrame], GX_TRUE);
    GXFlush();
  }
  VIWaitForRetrace();
  // An interlaced picture has two fields, so a second retrace is needed to cover both.
  if (m.viTVmode == VI_TVMODE_NTSC_INT) VIWaitForRetrace();
  VISetBlack(0);
  VIFlush();

  GXSetDrawDoneCallback(GlibDrawDoneCallback);
  GlibEnableVIRetraceCallback(1);
  GlibSetScissor(0, pInfo->ScreenWidth, 0, pInfo->ScreenHeight);
  _Glib_bClear = 1;
  return 0;
}

u32 GlibLLShutdown() {
  // Nothing may scan out or draw into the buffers once they are gone.
  GlibEnableVIRetraceCallback(0);
  GXDrawDone();
  GXSetDrawDoneCallback(nullptr);
  VISetNextFrameBuffer(nullptr);
  VIFlush();
  FreeBuffers();
  _Glib_DoubleBuffered = 0;
  _Glib_fbSize = 0;
  return 0;
}

// ---- frames ----------------------------------------------------------------------------
void GlibSetUpRender() {
  const GXRenderModeObj& m = Mode();
  // Textures may have been rewritten in memory since the last frame, and stale cached texels would
  // be drawn otherwise.
  GXInvalidateTexAll();
  // The low bit of the retrace count picks the field, and the viewport is shifted to match that
  // field's lines.
  if (m.field_rendering)
    GXSetViewportJitter(0.0f, 0.0f, f32(m.fbWidth), f32(m.xfbHeight), 0.0f, 1.0f, VIGetRetraceCount() & 1);
  else
    GXSetViewport(0.0f, 0.0f, f32(m.fbWidth), f32(m.xfbHeight), 0.0f, 1.0f);
  GXInvalidateVtxCache();
  TMRenderBeginFrame();
}

void GlibFinishRender() {
  // The display copy will not clear depth: clear it now for the next frame.
  if (!_Glib_bClear) GlibClearZBuffer();
  TMRenderEndFrame();
  // Queues the draw-done token without waiting, and the flush sends it off. GlibSyncFrame is the
  // call that waits.
  GXSetDrawDone();
  GXFlush();
}

void GlibSyncFrame() { GXDrawDone(); }

void GlibSwapBuffers() {
  // A driver that is not running has no buffer to show and no retrace
  // handler that could release a breakpoint: nothing is presented.
  if (!_Glib_ModuleActive) return;
  GlibLLRenderObj_t& r = _GlibLL_RenderObj;
  if (_Glib_DoubleBuffered) {
    // The retrace wait makes sure the new buffer is on screen before iFrame moves to the other:
    // buffer 0 is shown, then iFrame becomes 1. No display copy is made on this path.
    VISetNextFrameBuffer(r.pFrameBuffer[r.iFrame]);
    VIFlush();
    VIWaitForRetrace();
    r.iFrame ^= 1;
    return;
  }
  GXDrawDone();
  VISetNextFrameBuffer(r.pFrameBuffer[0]);
  VIFlush();
  // Only the retrace handler releases the breakpoint: with it off, wait.
  if (_bVIInt && _Glib_bHandlerOn.load()) {
    // The flush comes first so that the write pointer lies after everything sent so far. The
    // breakpoint there holds back only what follows, which is the display copy, while the
    // processor carries on.
    GXFlush();
    void* writePtr = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &writePtr);
    GXEnableBreakPt(writePtr);
    _Glib_bBreakPoint = 1;
  } else {
    VIWaitForRetrace();
  }
  // The clear that goes with a copy obeys the colour and depth write masks, so both are turned on
  // whatever the last draw left.
  GXSetColorUpdate(GX_TRUE);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXCopyDisp(r.pFrameBuffer[0], _Glib_bClear ? GX_TRUE : GX_FALSE);
  GXPixModeSync();
  r.iFrame = 0;
}

u32 GlibVsync(u8) {
  VIWaitForRetrace();
  return 0;
}

// ---- retrace ---------------------------------------------------------------------------
void GlibSetVsyncCallback(GlibVsyncCallback_t pCallback) { _Glib_pCallback = pCallback; }
void GlibRemoveVsyncCallback() { _Glib_pCallback = nullptr; }
void GlibSetVsyncCallbackAfter(GlibVsyncCallback_t pCallback) { _Glib_pCallbackAfter = pCallback; }
void GlibEnableVIRetraceCallback(u8 bEnable) {
  if (bEnable) {
    // Installing twice would lose the callback saved the first time.
    if (_Glib_bHandlerOn.load()) return;
    VIRetraceCallback prev = VISetPostRetraceCallback(GlibRetraceHandler);
    // If ours was still installed, chaining to it would make the handler call itself.
    _Glib_pPrevRetrace = prev == GlibRetraceHandler ? nullptr : prev;
    _Glib_bHandlerOn = true;
    return;
  }
  if (!_Glib_bHandlerOn.load()) return;
  _Glib_bHandlerOn = false;
  // The call returns the callback it replaces, which shows whether ours was still the installed
  // one.
  VIRetraceCallback current = VISetPostRetraceCallback(_Glib_pPrevRetrace);
  // Someone installed theirs after ours: leave theirs (ours now does nothing).
  if (current != GlibRetraceHandler) VISetPostRetraceCallback(current);
  _Glib_pPrevRetrace = nullptr;
}
void GlibSetVIInt(u8 bOn) { _bVIInt = bOn; }
u8 GlibGetVIInt() { return _bVIInt; }
void GlibSetVsyncFlipEnable(u8) {}

// ---- state -----------------------------------------------------------------------------
void GlibSetClear(u8 bClear) { _Glib_bClear = bClear; }
u8 GlibGetClear() { return _Glib_bClear; }

void GlibClearZBuffer() {
  const GXRenderModeObj& m = Mode();
  // With colour writes off, the copy's clear touches depth alone, and a destination of zero size
  // keeps pixels from being stored. The destination is put back at the end because GlibSwapBuffers
  // relies on it; colour and depth writes are left on, whatever they were before.
  GXSetColorUpdate(GX_FALSE);
  GXSetZMode(GX_FALSE, GX_LEQUAL, GX_TRUE);
  GXSetDispCopyDst(0, 0);
  GXCopyDisp(_Glib_pZClearScratch, GX_TRUE);
  GXSetColorUpdate(GX_TRUE);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetDispCopyDst(m.fbWidth, m.xfbHeight);
}

void GlibSetZBufferEnable(u8 bEnable) { GXSetZMode(bEnable ? GX_TRUE : GX_FALSE, GX_LEQUAL, GX_TRUE); }

void GlibSetProjection(const Mat_t* pProjection) {
  f32 p[4][4];
  // The flat matrix is row by row: element 7 goes to row 1, column 3.
  for (u32 i = 0; i < 16; ++i) p[i / 4][i % 4] = pProjection->m[i];
  GXSetProjection(p, GX_PERSPECTIVE);
}

void GlibSetCopyFilter(u8 bOn) {
  const GXRenderModeObj& m = Mode();
  GXSetCopyFilter(m.aa, m.sample_pattern, bOn ? GX_TRUE : GX_FALSE, m.vfilter);
}

// Each start is paired with its extent here, while GX takes both starts first.
void GlibSetScissor(u32 x, u32 width, u32 y, u32 height) { GXSetScissor(x, y, width, height); }

// ---- queries ---------------------------------------------------------------------------
u32 GlibGetScreenWidth() { return _Glib_LLInfo.ScreenWidth; }
u32 GlibGetScreenHeight() { return _Glib_LLInfo.ScreenHeight; }
u32 GlibGetXFBHeight() { return Mode().xfbHeight; }
u8 GlibGetFrame() { return _GlibLL_RenderObj.iFrame; }
void* GlibGetFrameBufferAddr(u32 index) { return index < 2 ? _GlibLL_RenderObj.pFrameBuffer[index] : nullptr; }
u32 GlibGetZDepthBits() { return 0; }
u32 GlibGetWidescreenMode() { return GLIB_WIDESCREEN_NOTSUPPORTED; }
s16 GlibGetScreenWidthLog2() { return _GlibLL_RenderObj.ScrnWidLog2; }
s16 GlibGetScreenHeightLog2() { return _GlibLL_RenderObj.ScrnHgtLog2; }
u32 GlibIsDoubleBuffered() { return _Glib_DoubleBuffered; }
u32 GlibIsProgressive() { return _Glib_Progressive; }

// ---- buffers and modes -----------------------------------------------------------------
u32 GlibSwitchToDouble(u8 PreserveOld) {
  GlibLLRenderObj_t& r = _GlibLL_RenderObj;
  if (_Glib_DoubleBuffered) return 0;
  // Two swaps, as in GlibLLInit: with clearing on, the second one copies a cleared picture, so the
  // old image is gone.
  if (!PreserveOld) {
    GlibSwapBuffers();
    GlibSwapBuffers();
  }
  void* second = MemHAllocMem(MEM_HEAP_MAIN, _Glib_fbSize, MEM_FLAG_ALIGN32, 0);
  // Without a second buffer the movie shows in the one there is.
  if (!second) return SysSetLastErrorFunc(GLIB_ERROR_NOMEMORY);
  // The graphics processor may still be copying into buffer 0, so it has to finish before the
  // picture is duplicated. The flush then puts the duplicate in main memory, where the video
  // interface reads it.
  GXDrawDone();
  std::memcpy(second, r.pFrameBuffer[0], _Glib_fbSize);
  DCFlushRange(second, _Glib_fbSize);
  r.pFrameBuffer[1] = second;
  _Glib_DoubleBuffered = 1;
  return 0;
}

void GlibSwitchToSingle() {
  GlibLLRenderObj_t& r = _GlibLL_RenderObj;
  if (!_Glib_DoubleBuffered) return;
  // The second buffer may be on screen, so buffer 0 is shown and a retrace awaited before the
  // other is freed.
  VISetNextFrameBuffer(r.pFrameBuffer[0]);
  VIFlush();
  VIWaitForRetrace();
  if (r.pFrameBuffer[1] && r.pFrameBuffer[1] != r.pFrameBuffer[0]) MemFree(r.pFrameBuffer[1]);
  r.pFrameBuffer[1] = r.pFrameBuffer[0];
  r.iFrame = 0;
  _Glib_DoubleBuffered = 0;
}

void GlibToggleProgressive(u32 ProgMode) {
  // Any nonzero value becomes 1, so that 2 compares equal to a flag that is already on.
  const u8 on = ProgMode ? 1 : 0;
  if (on == _Glib_Progressive) return;
  _Glib_Progressive = on;
  VISetBlack(1);
  SetRenderMode(on ? &GXNtsc480ProgFilt : &GXNtsc480IntDf);
  VIConfigure(&Mode());
  VIFlush();
  // The picture stays black for three retraces while the new video timing takes hold.
  for (int i = 0; i < 3; ++i) VIWaitForRetrace();
  VISetBlack(0);
  VIFlush();
  VIWaitForRetrace();
}
