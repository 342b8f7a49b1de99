// PROVISIONAL container module entry points: the final interface with the
// least bodies so start-up can run before the container work lands. That work
// replaces this file whole.
#include "Source/Common/ds/ds.h"
#include "Source/Common/system/sys.h"

namespace {
u8 g_active = 0;
}

u32 DSInit() {
  if (g_active) return SysSetLastErrorFunc(SysErrCode(SYS_MODULE_DS, 1));
  g_active = 1;
  return SysSetLastErrorFunc(0);
}

u32 DSShutdown() {
  if (!g_active) return SysSetLastErrorFunc(SysErrCode(SYS_MODULE_DS, 2));
  g_active = 0;
  return SysSetLastErrorFunc(0);
}

namespace {
u32 g_alignment = 4;
}

u32 DSSetAlignment(u32 Alignment) {
  u32 old = g_alignment;
  g_alignment = Alignment;
  return old;
}
