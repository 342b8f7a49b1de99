// Graphics frame driver: the graphics base that every frame is drawn through.
#pragma once
#include "platform/types.h"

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
// Switches the video output to progressive (1) or interlaced (0) scan.
void GlibToggleProgressive(u32 on);
