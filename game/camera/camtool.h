// Camera collision toolbox: keeps a camera above the track and out of its
// walls, and tells whether a point lies in or near a car's body. Changes
// nothing but the position it is given.
#pragma once
#include "Source/Common/vector/vector.h"
#include "game/world/ptrack.h"
#include "platform/types.h"

struct Car_t;

// Corrects a camera position in place: at least 5 feet above the ground at
// the location, pushed back out of a wall it is behind. The safe point is
// accepted for the callers' sake and not read.
void CamToolSurfaceCollision(Vec3_t* position, const Vec3_t* safePoint, const PTrackLoc_t* loc,
                             const PTrackLoc_t* freeWallLoc);
// True when the point is within margin of the car's centre or its box.
bool CamToolIsCarCollided(const Vec3_t* point, f32 margin, Car_t* car);
// The wall quad the point (w = 1) is behind, or null. Kind 4 walls only with
// the free-wall flag; an open wall end (no neighbour) gives none.
const PtkQuad_t* _CamToolColDetectWall(const Vec4_t* point, const PTrackLoc_t* wallLoc, u8 freeWall);
