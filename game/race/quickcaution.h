// Quick cautions.
#pragma once
#include "platform/types.h"

// Clears the quick-caution state.
void QCInit();
// Clears the quick-caution initialised flag.
void QCShutdown();
// One tick of the quick-caution sequence.
void QCProcess(s32 ticks);
