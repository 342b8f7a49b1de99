// Auxiliary-RAM service internals, shared with its tests.
#pragma once
#include <atomic>

#include "platform/types.h"

// Transfers posted and not yet seen complete.
extern std::atomic<s32> _AuxRam_DMACount;
// The block-length slot handed to the aux-RAM library.
extern u32 _AuxRam_ARBlocks[1];
// Time-base ticks a transfer may take before it is posted again (2 seconds).
extern s64 _AuxRam_RetryTicks;
// Times a transfer was posted again.
extern std::atomic<u32> _AuxRam_Reposts;

// Completion of a transfer: counts it once, however often it was posted.
void AuxRamARQCallback(uintptr_t request);
