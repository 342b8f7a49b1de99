// The boot group (12) and the autosave group (14): the card dialogues that
// the save screens do not start, run through the memory-card group.
#pragma once
#include "platform/types.h"

void BootGroupProcess();
void AutosaveGroupProcess();
