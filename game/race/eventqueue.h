// Race event queue.
#pragma once
#include "platform/types.h"

// Creates the race and replay event queues.
void EQInitEventQueueSystem();
// Destroys both event queues.
void EQKillEventQueueSystem();
// Dispatches every immediate event and every delayed event that is due.
void EQProcessEvents();
