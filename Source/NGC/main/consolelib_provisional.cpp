// PROVISIONAL disc and virtual-memory libraries: the least bodies so start-up
// runs before the host disc and memory work lands; that work replaces this
// file (and moves the header to the host layer). The DB and SWAP heaps live in
// the fixed virtual window that the memory map already provides.
#include "Source/NGC/main/consolelib.h"

#include "platform/dvd.h"
#include "platform/memmap.h"

namespace {
const char* g_discRoot = nullptr;
}

void DVDInit() {}
void VMInit(u32, u32, u32) {}
void VMSetPageReplacementPolicy(u32) {}
u32 VMAlloc(u32 addr, u32 size) { return plat::MemMapContains(addr, size) ? 1 : 0; }

// The host disc serves the folder from here on.
void PlatSetDiscRoot(const char* dir) {
  g_discRoot = dir;
  PlatDvdSetRoot(dir);
}
const char* PlatGetDiscRoot() { return g_discRoot; }
