// Texture module internals.
#pragma once
#include "platform/types.h"

// The heap that image data comes from.
u32 TexImageHeap();
