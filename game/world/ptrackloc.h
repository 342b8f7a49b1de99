// A location on the physical track model, and the car's track-location record.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/ptr32.h"
#include "platform/types.h"

struct ptrack_slice_t;

// 12 bytes, copied byte for byte from start positions.
struct PTrackLoc_t {
  Ptr32<ptrack_slice_t> pSlice;
  s32 iKind;   // 0..2 ground kinds, 3 off track
  u16 uIndex;  // element index
  u16 uPad;
};
static_assert(sizeof(PTrackLoc_t) == 12);

// Where a car is: the ground plane under it, its ground and wall locations.
struct CarTrackLoc_t {
  Vec4_t vGroundPlane;
  PTrackLoc_t ground;
  PTrackLoc_t wall;
};

// A start position of the track model (60 bytes in the file).
struct ptrack_car_pos_t {
  Vec3_t vPosition;
  Vec3_t vX, vY, vZ;      // columns of the car's orientation
  PTrackLoc_t loc;        // ready to copy into a car's ground location
};

// A line of the track model: its type and its index among the lines of that type.
struct LineId_t {
  s32 iType;  // PtkAILineT
  u8 uIndex;
};
// A position on a line.
struct LineLocId_t {
  LineId_t line;
  u8 uSegment;
  f32 fT;  // 0..1 within the segment
};
