// Host stand-in for the video interface: render modes, retrace callbacks,
// retrace wait.
#pragma once
#include "platform/types.h"

using VIRetraceCallback = void (*)(u32 retraceCount);

void VIInit();
// Blocks until the next retrace; the pre- and post-retrace callbacks of that
// retrace have run when it returns.
void VIWaitForRetrace();
VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback cb);
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback cb);
u32 VIGetRetraceCount();
// 1 when the display accepts progressive output.
u32 VIGetDTVStatus();
void VISetBlack(u32 black);
void VIFlush();
