// Car drawing: the cars of the current viewport at their level of detail.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

// Tests and the overlay: every model bind, material, node, matrix slot and
// constant the car pass issues, as text lines ("model body 0 v1",
// "node 33 v0", "slot 15", "mat DecalHi 3", "k1 255"); null stops it.
void CarDrawSetJournal(std::vector<std::string>* journal);
// Flying parts drawn by the last race pass, and in how many batches.
s32 CarDrawGetFlyingBatches();

