// PROVISIONAL quick-load index, cache and tracker entry points: the final
// interface with neutral bodies (no index is ever held, so every resource is
// read from its own file). The quick-load work replaces this file whole.
#include "Source/Common/Resource/res.h"

u32 ResQuickloadInit(u32) { return 0; }
u32 ResQuickloadShutdown() { return 0; }
u32 ResQuickloadOpenDevice(const char*, s32) { return 0; }
u32 ResQuickloadClose(const char*) { return 0; }
void ResTrackLabel(const char*) {}
