// The engine's main init and shutdown.
#include "Source/NGC/main/veltra_main.h"

#include "Source/Common/Memory/mem.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/system/sys.h"
#include "Source/Common/trash/trash.h"
#include "Source/NGC/main/memdump.h"
#include "Source/NGC/main/platform_main.h"

namespace {
VeltraMainLogFuncT g_log = nullptr;
void Step(const char* line) {
  if (g_log) g_log(line);
}
}  // namespace

void VeltraMainSetLogFunc(VeltraMainLogFuncT func) { g_log = func; }

void VeltraMainInit() {
  static const SysInitParms_t kSysParms = {1, 0, 1, 0, {0}};
  Step("init: PlatformInitPreLLAPI");
  PlatformInitPreLLAPI();
  Step("init: DSInit");
  DSInit();
  Step("init: MemInit");
  MemInit(nullptr);
  MemDumpInit();
  Step("init: PlatformInitMemHeaps");
  PlatformInitMemHeaps();
  MemDumpTrackLowPoints(1);
  Step("init: SysInit");
  SysInit(&kSysParms);
  Step("init: TrashInit");
  TrashInit(512, 256);
  // From here on allocations without a heap id go to MAIN.
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  MemRouteOperators(1);
  Step("init: PlatformInitPostLLAPI");
  PlatformInitPostLLAPI();
}

u32 VeltraMainShutdown() {
  // The flow's file module has no stop: its memory and locks go before the heaps.
  FileShutdown();
  Step("shutdown: SysShutdown");
  SysShutdown();
  Step("shutdown: MemDumpShutdown");
  MemDumpShutdown();
  Step("shutdown: PlatformShutdown");
  PlatformShutdown();
  Step("shutdown: MemShutdown");
  MemShutdown();
  Step("shutdown: DSShutdown");
  return DSShutdown();
}
