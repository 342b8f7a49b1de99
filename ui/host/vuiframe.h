// The UI's frame work when a flow draws the frame itself.
#pragma once
#include "platform/types.h"

// Updates the UI layer by the elapsed milliseconds and draws it, in the UI
// viewport with z-buffering off; nothing while the UI is stopped.
void VuiProcess(s32 milliseconds);
