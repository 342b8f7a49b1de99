// Console interrupt handlers (retrace, disc and aux-RAM completions, audio
// frames, wheel sampling, card detach) run on one dispatcher thread while
// holding the process-wide interrupt lock (see os.h, OSDisableInterrupts).
#pragma once
#include "platform/types.h"

using PlatInterruptHandler = void (*)(void* arg);

// Queues a handler to run on the interrupt dispatcher as soon as possible.
void PlatRaiseInterrupt(PlatInterruptHandler handler, void* arg);
