// Internals shared by the host OS, video and script files.
#pragma once
#include "platform/types.h"

namespace plat::internal {

// Start-state resets run by PlatReset, in this order, after the dispatcher
// has stopped.
void OsResetState();
void ViReset();
void ScriptReset();

// Lets go of every level of the interrupt lock the calling thread holds and
// returns how many; OsReacquire takes them back.
u32 IntrReleaseAll();
void IntrReacquire(u32 depth);

[[noreturn]] void Fatal(const char* message);

}  // namespace plat::internal
