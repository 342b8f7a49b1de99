// The car's track-location record, start positions and line positions.
#pragma once
#include "Source/Common/vector/vector.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "platform/types.h"

// Where a car is: the ground plane under it, its ground and wall locations.
struct CarTrackLoc_t {
  Vec4_t vGroundPlane;
  PTrackLoc_t ground;
  PTrackLoc_t wall;
};

// A start position of the track model.
using ptrack_car_pos_t = PtkStartPos_t;
