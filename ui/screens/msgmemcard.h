// The memory-card screens' state the save system reads.
#pragma once
#include "platform/types.h"

// 1 when the save screen was opened to load, 0 to save.
u8 SaveGetIsLoading();
