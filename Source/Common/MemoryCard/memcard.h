// Memory-card manager.
#pragma once
#include "platform/types.h"
using MemCDeviceChangeCallbackT = void (*)(s32 port, s32 status);

// Starts the memory-card manager.
u32 MemCInit();
// Stops the memory-card manager.
u32 MemCShutdown();
// The function told of card insertions and removals.
void MemCSetDeviceChangeCallback(MemCDeviceChangeCallbackT pFunc);
