// Host stand-ins for the processor's cache control: data-cache ranges and the
// locked cache with its DMA queue.
//
// Host memory is coherent, so the data-cache calls only tell the graphics
// library that texels in the range may have changed (its decoded textures
// follow them). The locked cache is the scratch at plat::kLockedCacheBase;
// its transfers are copies that are complete when the call returns.
#pragma once
#include "platform/types.h"

void DCFlushRange(void* addr, u32 nBytes);
void DCFlushRangeNoSync(void* addr, u32 nBytes);
void DCStoreRange(void* addr, u32 nBytes);
void DCStoreRangeNoSync(void* addr, u32 nBytes);
void DCInvalidateRange(void* addr, u32 nBytes);
// Nothing to do: the host runs no code from data it wrote.
void ICInvalidateRange(void* addr, u32 nBytes);

void LCEnable();
void LCDisable();
// Base of the locked cache (the console's scratch address).
void* LCGetBase();
// Copies nBytes (rounded up to 32) between main memory and the locked cache;
// returns the number of transfers queued. A range outside main memory or the
// scratch is refused (0 transfers).
u32 LCLoadData(void* destAddr, const void* srcAddr, u32 nBytes);
u32 LCStoreData(void* destAddr, const void* srcAddr, u32 nBytes);
u32 LCQueueLength();
// Waits until at most len transfers are pending: they never are.
void LCQueueWait(u32 len);
