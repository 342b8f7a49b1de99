// Entry points that other modules call but that have no work on this build.
#include "Source/NGC/main/llcache.h"
#include "Source/NGC/main/memdump.h"

void MemDumpInit() {}
void MemDumpShutdown() {}
void MemDumpTrackLowPoints(u8) {}

void CacheInit() {}
u32 CacheIsRunning() { return 0; }
u32 CacheSuspend() { return 0; }
u32 CacheResume() { return 0; }
