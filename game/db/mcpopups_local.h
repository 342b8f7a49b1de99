// Memory-card popup internals shared with their tests.
#pragma once
#include "game/db/mcpopups.h"

// The follow-up actions of answers 0, 1 and 2 of the popup last queued
// through MemCardQueueMessage.
extern MemCardActionT _1stOption;
extern MemCardActionT _2ndOption;
extern MemCardActionT _3rdOption;
