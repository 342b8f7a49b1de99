// The UI's frame work when a flow draws the frame itself.
#pragma once
#include "platform/types.h"

// Updates and draws the UI layer for one frame of the given frame flags.
void VuiProcess(s32 flags);
