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

struct ColConvexHull_t;
// The collision hull of a car model, or null when none can be made.
ColConvexHull_t* ColCarNewCollider(s32 carModel);
// Releases a hull made by ColCarNewCollider.
void ColCarReleaseCollider(ColConvexHull_t* hull);
// The collision pass of one tick; posts collision events.
void UpdateCollisionDetection();
