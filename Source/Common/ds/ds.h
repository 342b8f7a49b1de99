// Containers: list kinds and node pools.
#pragma once
#include "platform/types.h"

// Starts the container module (alignment 4); 0, or 0x30001 when active.
u32 DSInit();
// Stops it; 0, or 0x30002 when not active.
u32 DSShutdown();

// Sets the alignment of later container allocations; returns the previous one.
u32 DSSetAlignment(u32 Alignment);
