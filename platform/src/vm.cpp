// The virtual-memory library over the host's memory map: the window is
// resident for the whole run, so there is no page pool to set up and no page
// to replace.
#include "platform/vm.h"

#include "platform/memmap.h"

void VMInit(u32, u32, u32) {}
void VMSetPageReplacementPolicy(u32) {}
u32 VMAlloc(u32 addr, u32 size) { return plat::MemMapContains(addr, size) ? 1 : 0; }
