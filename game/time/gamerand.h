// The global random stream.
#pragma once
#include "platform/types.h"

// Creates the global random stream from a seed.
void InitRand(u32 seed);
// Deletes the global random stream.
void DeInitRand();
