// Sort module.
#pragma once
#include "platform/types.h"

// Starts the sort module.
u32 SortInit();
// Stops the sort module.
u32 SortShutdown();
