// The engine's main init and shutdown, run by the program's entry point.
#pragma once
#include "platform/types.h"

// Platform, containers, heaps, system services, deferred frees and the
// disc-error screen, in that order; no result is checked.
void VeltraMainInit();
// The reverse: system services, memory dump, platform, heaps, containers.
// Returns the result of the last call.
u32 VeltraMainShutdown();

// Receives one line per init and shutdown step (none by default).
using VeltraMainLogFuncT = void (*)(const char* line);
void VeltraMainSetLogFunc(VeltraMainLogFuncT func);
