// Deferred-free service: list nodes and memory blocks released a few frames
// after the graphics processor has stopped using them.
#pragma once
#include "platform/types.h"

// Sets up the two rings (counts are powers of two) from the default heap and
// enables the service.
u32 TrashInit(u32 nDSNodes, u32 nMemNodes);
