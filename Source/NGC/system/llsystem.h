// Console layer of the system module: binds it to the operating system's
// retrace callback, reset button, mutexes, threads and time base.
#pragma once
#include "Source/Common/system/sys.h"

// Records the main thread and sets its priority to 22, installs the
// pre-retrace callback and the reset callback (or latches a held button).
void SysInitDependent(const SysLLInitParms_t* parms);
// Removes the pre-retrace callback and puts the previous reset callback back.
void SysShutdownDependent();

u32 SysLLResetButtonHeld();
// Hardware preparation, then the system reset in restart mode with code 1.
[[noreturn]] void SysLLResetSystem(u32 forceMenu);
// Whole seconds of the console's time base (since 2000-01-01 00:00:00).
u64 SysLLGetTimeSeconds();
void SysLLYield();

void* SysLLCreateMutex();
void SysLLDestroyMutex(void* mutex);
void SysLLLockMutex(void* mutex);
void SysLLUnlockMutex(void* mutex);
void* SysLLGetThreadID();

u32 SysLLDisableInterrupts();
void SysLLRestoreInterrupts(u32 state);
