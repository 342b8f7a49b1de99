// Allocation hooks of the extension layer: the default heap.
#include "Source/Common/Checksum/checksum.h"
#include "Source/Common/Memory/mem.h"

void* QilExtMemAlloc(u32, u32 size, u32 alignment) {
  return MemAllocMem(size, alignment == 32 ? u32(MEM_FLAG_ALIGN32) : 0u, 0);
}

void QilExtMemFree(u32, void* block, u32, u32) {
  if (block) MemFree(block);
}
