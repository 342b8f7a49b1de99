// Save layer internals shared with its tests and fuzz target.
#pragma once
#include "platform/types.h"

// The 2,048 texels of the save icon inside a loaded "icons.dat" resource 0 of
// size bytes, or null when its first texture is not one 32 x 32 RGB5A3 icon
// lying wholly inside the resource.
const u8* _LLmcIconTexels(const u8* file, u32 size);
