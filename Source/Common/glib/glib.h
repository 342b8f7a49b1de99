// Graphics frame driver: the graphics base that every frame is drawn through.
#pragma once
#include "platform/types.h"
struct GlibLLInitBlock_t {
  u32 ScreenWidth;
  u32 ScreenHeight;
  u32 PixelFormat;
  u32 ZFormat;
  u32 ZTest;
  u32 OutputMode;
  u8 Interlaced;
  u8 Field;
  u8 EraseColor[4];
  u32 FifoSize;
};
struct GlibInitBlock_t {
  GlibLLInitBlock_t LL;
};

// 1 while the graphics library module is started.
u32 GlibIsActive();
// Waits until the graphics processor has finished every command issued so far.
void GlibSyncFrame();
// Begins drawing a frame.
void GlibSetUpRender();
// Ends drawing a frame.
void GlibFinishRender();
// Shows the finished frame.
void GlibSwapBuffers();
// Whether a swap clears the next frame first.
void GlibSetClear(u8 on);
// Copies the shown frame into the frame-buffer copy (1: the front end's).
void LLFrameBufferCopyFrame(u8 which);
// Switches the video output to progressive (1) or interlaced (0) scan.
void GlibToggleProgressive(u32 on);
// Starts the graphics base.
void GlibInit(const GlibInitBlock_t* pInit);
// Stops the graphics base.
void GlibShutdown();
// Waits for the next vertical retrace; returns 0.
u32 GlibVsync(u8 bFrameFlip);
// Stores the flip-on-retrace flag.
void GlibSetVsyncFlipEnable(u8 bEnable);
// The widescreen mode; never 1 on this console.
u32 GlibGetWidescreenMode();
// Sets up the render bins and copy buffers; returns 1.
u32 LLGlibRenderInit(u32 uFlags);
// Frees the render bins and copy buffers; returns 1.
u32 LLGlibRenderShutdown();
