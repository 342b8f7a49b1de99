// Collision: convex colliders and the sweep-and-prune broad phase.
#pragma once
#include "platform/types.h"

// Creates the box hull and clears the pair hash.
void ColInitConvexColliderSys();
// Frees the box hull and clears the pair hash.
void ColShutdownConvexColliderSys();
// Sets up the boxes and both sweep lists.
void ColInitColSweepAndPrune();
// Sets the number of output pairs to 0.
void ColShutdownColSweepAndPrune();
// The collision pass of one tick; posts collision events.
void UpdateCollisionDetection();
