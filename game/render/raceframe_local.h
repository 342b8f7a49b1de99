// The race frame's state read by tests.
#pragma once
#include "platform/types.h"

// The fade-distance scales of the last race frame, by viewport index (five
// entries; those past the frame's viewports keep older values).
const f32* RaceFrameGetFadeDistScales();
