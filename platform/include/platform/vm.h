// The console's virtual-memory library on the host: the database and swap
// heaps live in a fixed window of the memory map, so pages never move.
#pragma once
#include "platform/types.h"

// Pages of main memory (pageBytes) backed by auxiliary RAM from aramBase.
// The host keeps the whole window resident: nothing to set up.
void VMInit(u32 pageBytes, u32 aramBase, u32 aramBytes);
void VMSetPageReplacementPolicy(u32 policy);
// Maps [addr, addr + size) of the virtual window; 1 when the window holds it.
u32 VMAlloc(u32 addr, u32 size);
