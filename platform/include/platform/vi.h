// Host stand-in for the video interface: render modes, retrace callbacks,
// retrace wait, blanking and the frame buffer shown.
#pragma once
#include "platform/types.h"

using VIRetraceCallback = void (*)(u32 retraceCount);

// Retrace period in time base ticks (60 Hz).
inline constexpr s64 VI_RETRACE_TICKS = 40500000 / 60;

// Starts the retrace interrupt (first retrace one period from now). Safe to
// call again.
void VIInit();
// Blocks until the next retrace; the pre- and post-retrace callbacks of that
// retrace have run when it returns. Not callable from a handler.
void VIWaitForRetrace();
// Callbacks run on the interrupt dispatcher; each returns the one it replaces.
VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback cb);
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback cb);
u32 VIGetRetraceCount();
// 1 when the display accepts progressive output (set with PlatSetDTVStatus).
u32 VIGetDTVStatus();
void PlatSetDTVStatus(u32 status);

// Render modes.
enum : u32 { VI_TVMODE_NTSC_INT = 0, VI_TVMODE_NTSC_DS = 1, VI_TVMODE_NTSC_PROG = 2 };
enum : u32 { VI_XFBMODE_SF = 0, VI_XFBMODE_DF = 1 };
struct VIRenderMode {
  u32 viTVmode;
  u16 fbWidth;
  u16 efbHeight;
  u16 xfbHeight;
  u16 viXOrigin;
  u16 viYOrigin;
  u16 viWidth;
  u16 viHeight;
  u32 xfbMode;
  u8 field_rendering;
  u8 aa;
  u8 sample_pattern[12][2];  // anti-aliasing sample points (not emulated)
  u8 vfilter[7];             // vertical copy filter, taps summing to 64
};
extern const VIRenderMode VIRenderModeNtsc480Int;
extern const VIRenderMode VIRenderModeNtsc480Prog;

// Configure, black and next frame buffer take effect at the retrace after
// VIFlush, as on the console.
void VIConfigure(const VIRenderMode* mode);
void VISetBlack(u32 black);
void VISetNextFrameBuffer(void* xfb);
void VIFlush();
// What the display shows now.
const VIRenderMode* VIGetRenderMode();
u32 VIGetBlack();
void* VIGetCurrentFrameBuffer();
