// File-cache console layer. The file cache is switched off: these do nothing.
#pragma once
#include "platform/types.h"

void CacheInit();
// Always 0.
u32 CacheIsRunning();
// Both return 0.
u32 CacheSuspend();
u32 CacheResume();
