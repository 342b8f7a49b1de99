// Graphics frame driver (module id 0xE): the video mode, the command FIFO,
// the external frame buffer, the begin and end of every frame, presentation
// at the retrace and the retrace handler with its two client callbacks.
// Everything that draws goes through it. Main thread unless said otherwise.
#pragma once
#include "Source/Common/Texture/texture.h"
#include "platform/types.h"

struct Mat_t;

enum : u32 {
  GLIB_ERROR_MODACTIVE = 0xE0001,
  GLIB_ERROR_MODINACTIVE = 0xE0002,
  GLIB_ERROR_NOMEMORY = 0xE0003,  // the frame buffer or the FIFO could not be had
};

enum GlibRenderMode_t : u32 {
  GLIB_RENDERMODE_240_DS = 0,
  GLIB_RENDERMODE_240_DS_AA = 1,
  GLIB_RENDERMODE_240_INT = 2,
  GLIB_RENDERMODE_240_INT_AA = 3,
  GLIB_RENDERMODE_480_INT_DF = 4,
  GLIB_RENDERMODE_480_INT = 5,
  GLIB_RENDERMODE_480_INT_AA = 6,
  GLIB_RENDERMODE_480_PROG = 7,
  GLIB_RENDERMODE_PAL = 8,
};

inline constexpr u32 GLIB_WIDESCREEN_NOTSUPPORTED = 65535;

struct GlibLLInitBlock_t {
  u32 ScreenWidth;   // logical screen, what viewports and 2D drawers use
  u32 ScreenHeight;
  u32 PixelFormat;   // not interpreted
  u32 ZFormat;       // not interpreted
  u32 ZTest;         // not interpreted
  u32 OutputMode;    // GlibRenderMode_t
  u8 Interlaced;     // not interpreted
  u8 Field;          // not interpreted
  u8 EraseColor[4];  // clear colour of the display copy
  u32 FifoSize;      // bytes of the command FIFO
};
struct GlibInitBlock_t {
  GlibLLInitBlock_t LLGlibInfo;
};

// ---- module -----------------------------------------------------------------------
// Starts the driver: video mode, one external buffer, the FIFO, the retrace
// handler. 0xE0001 when active; 0xE0003 (and inactive, nothing kept) when the
// frame buffer or the FIFO cannot be allocated.
u32 GlibInit(const GlibInitBlock_t* pInit);
// Stops the driver and frees its buffers and FIFO; 0xE0002 when inactive.
u32 GlibShutdown();
// 1 while the driver is started.
u32 GlibIsActive();

// ---- frames -------------------------------------------------------------------------
// Begins a frame: texture and vertex caches invalidated, viewport over the
// whole frame buffer, the model renderer's begin-frame.
void GlibSetUpRender();
// Ends a frame's drawing (depth cleared first when the copy will not clear
// it); queues a draw-done marker and flushes; does not wait.
void GlibFinishRender();
// Waits until the graphics processor has finished every command so far.
void GlibSyncFrame();
// Shows the finished frame: single-buffered through a breakpoint released at
// the next retrace (or a retrace wait); double-buffered by flipping.
void GlibSwapBuffers();
// Waits for the next vertical retrace; returns 0.
u32 GlibVsync(u8 bFrameFlip);

// ---- retrace ------------------------------------------------------------------------
using GlibVsyncCallback_t = void (*)();
// The callback run at each retrace before the breakpoint release (loading
// screens), and the one run after it (controller polling). Null removes.
void GlibSetVsyncCallback(GlibVsyncCallback_t pCallback);
void GlibRemoveVsyncCallback();
void GlibSetVsyncCallbackAfter(GlibVsyncCallback_t pCallback);
// Installs (1) or removes (0) the driver's post-retrace handler.
void GlibEnableVIRetraceCallback(u8 bEnable);
// Breakpoint presentation (1) or a processor wait for the retrace (0).
void GlibSetVIInt(u8 bOn);
u8 GlibGetVIInt();
// Accepted and not used.
void GlibSetVsyncFlipEnable(u8 bEnable);

// ---- state --------------------------------------------------------------------------
// Whether the display copy clears the embedded buffer (starts at 1).
void GlibSetClear(u8 bClear);
u8 GlibGetClear();
// Clears the embedded buffer's depth (and colour) without showing it.
void GlibClearZBuffer();
void GlibSetZBufferEnable(u8 bEnable);
// Loads a perspective projection.
void GlibSetProjection(const Mat_t* pProjection);
void GlibSetCopyFilter(u8 bOn);
void GlibSetScissor(u32 x, u32 width, u32 y, u32 height);

// ---- queries ------------------------------------------------------------------------
u32 GlibGetScreenWidth();
u32 GlibGetScreenHeight();
u32 GlibGetXFBHeight();
u8 GlibGetFrame();
void* GlibGetFrameBufferAddr(u32 index);
u32 GlibGetZDepthBits();
// GLIB_WIDESCREEN_NOTSUPPORTED, never 1 on this console.
u32 GlibGetWidescreenMode();
// Ceiling of log2 (0 for 0 and 1).
s16 _GlibLogBase2(u32 value);
s16 GlibGetScreenWidthLog2();
s16 GlibGetScreenHeightLog2();
u32 GlibIsDoubleBuffered();
u32 GlibIsProgressive();

// ---- buffers and modes ------------------------------------------------------------------
// Double buffering for movies: PreserveOld 0 first presents twice; the
// second buffer gets a copy of the shown one. Stays single (and returns
// 0xE0003) when the second buffer cannot be had; else 0.
u32 GlibSwitchToDouble(u8 PreserveOld);
// Back to one buffer: shows buffer 0, waits a retrace, frees the second.
void GlibSwitchToSingle();
// Progressive (1) or interlaced (0) output; nothing happens when unchanged.
void GlibToggleProgressive(u32 ProgMode);

// ---- storage size tables (read by the texture module) -----------------------------------
extern const u32 Glib_TexBitsPerPixel[GLIB_TEXSTORAGETYPE_COUNT];
extern const u32 Glib_TexPalEntries[GLIB_TEXSTORAGETYPE_COUNT];
extern const u32 Glib_PalBitsPerPixel[GLIB_PALSTORAGETYPE_COUNT];

// ---- render bins (kept as records; nothing draws through them) -------------------------
struct GlibRenderBin_T {
  const char* pName;
  u32 Flags;
  void (*pBeginFunc)(GlibRenderBin_T* pBin);
  void (*pEndFunc)(GlibRenderBin_T* pBin);
  u8 bVisible;
  u32 BeginCycles;
  u32 EndCycles;
  GlibRenderBin_T* pNextBin;
  void* pListHead[2];
};
// Resets count records (visible, counters and list heads cleared) and links
// each to the next, the last to none.
void GlibBinAllocList(GlibRenderBin_T* pBins, u32 count);
// Walks the chain from pBins; returns the number of records it holds.
u32 GlibBinFreeList(GlibRenderBin_T* pBins);
void GlibRenderSetBinList(GlibRenderBin_T* pBins, u32 count);
// The index-th record of the table, or null past its end.
GlibRenderBin_T* GlibRenderGetBin(u32 index);
// The layer's start and stop, the default bin and the list's release: kept
// for the callers' order, with no work behind them on this console.
void GlibRenderInit();
void GlibRenderShutdown();
void GlibRenderSetDefaultBin();
// Forgets the recorded table.
void GlibRenderFreeList();
