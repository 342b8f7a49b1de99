// Console libraries that start-up calls and the host layer does not offer yet:
// the disc drive, the virtual-memory library and the disc folder.
#pragma once
#include "platform/types.h"

void DVDInit();
// Pages of main memory (pageBytes) backed by auxiliary RAM from aramBase.
void VMInit(u32 pageBytes, u32 aramBase, u32 aramBytes);
void VMSetPageReplacementPolicy(u32 policy);
// Maps [addr, addr + size) of the virtual window; 1 on success.
u32 VMAlloc(u32 addr, u32 size);

// The host folder that acts as the disc.
void PlatSetDiscRoot(const char* dir);
const char* PlatGetDiscRoot();
