// Frame-buffer copies of the race presentation: the copy of the last frame
// that screen effects and loading screens draw from, and the render bins.
#pragma once
#include "platform/types.h"

// Takes the screen size and the copy block (cleared); false when the block
// cannot be had (copies and binds then do nothing).
bool LLFrameBufferInit();
void LLFrameBufferShutdown();
// Copies the finished frame into the frame-buffer copy: a 2x2-box quarter
// copy into the active quarter when one is wanted and no loading screen is
// up, else full size. The embedded buffer is cleared after when clear is set.
void LLFrameBufferCopyFrame(u8 clear);
// Binds the copy of the last frame as texture map 0.
void LLFrameBufferBind();
// Quarter copies wanted (the shimmer) or not.
void LLFrameBufferSetQuarterBufferActive(u8 on);
// Whether the last copy went to a quarter buffer.
u8 LLFrameBufferQuarterBufferActive();
// The quarter buffer (0-3) later quarter copies go to; others are refused.
void LLFrameBufferSetActiveQuarter(s32 index);
// The block and a quarter buffer's address, for tests and tools.
const u8* LLFrameBufferGetBlock();
const u8* LLFrameBufferGetQuarter(u32 index);
// Sets up the render bins and copy buffers; 1, or 0 when the copy block
// could not be had (nothing is left set up then).
u32 LLGlibRenderInit(u32 uFlags);
// Frees the render bins and copy buffers; returns 1.
u32 LLGlibRenderShutdown();
// Prepares the rear-view mirror's screen area before it is drawn: a dark
// gradient a little larger than the mirror that also resets its depth.
void LLRearViewMirrorClearVpt();
