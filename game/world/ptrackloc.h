// The car's track-location record, start positions and line positions.
#pragma once
#include "Source/Common/vector/vector.h"
#include "game/world/ptrack.h"
#include "platform/types.h"

// Where a car is: the ground plane under it, its ground and wall locations.
struct CarTrackLoc_t {
  Vec4_t vGroundPlane;
  PTrackLoc_t ground;
  PTrackLoc_t wall;
};

// A start position of the track model.
using ptrack_car_pos_t = PtkStartPos_t;

// A line of the track model: its type and its index among the lines of that type.
struct LineId_t {
  s32 type;  // PtkAILineT
  u8 index;
};
// A position on a line.
struct LineLocId_t {
  LineId_t line;
  u8 segment;
  f32 t;  // 0..1 within the segment
};
