// Track model: the current track record and the physical track.
#pragma once
#include "platform/types.h"

// Fills the current-track record from the database.
void TrackInit();
// Marks the current-track record not initialised.
void TrackShutdown();
// Loads the current track's physical model ("tk_phys.dat"): 1, or 0 when
// the entry is missing or refused.
u32 PTrackLoad();
// Unloads the physical track model and closes its file.
void PTrackUnload();
// The physical id of the current track.
u32 TrackGetTrackPhysicalID();
// A track section at a point of the reference line.
struct PtkTrackSectionInfo_t {
  s32 section;
  s32 nextSection;
  f32 distance;
};
// Length of the track along its reference line, feet; of an AI line, feet.
f32 PtkGetTrackLength();
f32 PtkGetLength(s32 line, s32 subLine);
// The pole lap time of the current track, seconds.
f32 TrackGetPoleTime();
struct Car_t;
// Stores the inner and outer AI curb in-outs at the car's reference-line
// point in the race monitor.
void PtkGetAIReferenceInOuts(Car_t* car);
