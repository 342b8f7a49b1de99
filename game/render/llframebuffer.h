// Frame-buffer copies of the race presentation: the copy of the last frame
// that screen effects and loading screens draw from, and the render bins.
#pragma once
#include "platform/types.h"

// Copies the finished frame into the frame-buffer copy (1: the front end's).
void LLFrameBufferCopyFrame(u8 which);
// Binds the copy of the last frame as texture map 0.
void LLFrameBufferBind();
// Sets up the render bins and copy buffers; returns 1.
u32 LLGlibRenderInit(u32 uFlags);
// Frees the render bins and copy buffers; returns 1.
u32 LLGlibRenderShutdown();
// Prepares the rear-view mirror's screen area before it is drawn.
void LLRearViewMirrorClearVpt();
