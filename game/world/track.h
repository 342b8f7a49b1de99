// Track model: the current track record and the physical track.
#pragma once
#include "Source/Common/vector/vector.h"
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

// ---- the current-track record ----
u32 TrackIsInitialized();
u32 TrackIsClockwise();
f32 TrackGetTwoTirePitFreqMod();
u32 TrackPitRowHasInsidePits(u32 row);
u32 TrackPitRowHasFreeWall(u32 row);
s32 TrackNumPitsOnFirstRow();
s32 TrackFirstUserPitStall();
f32 TrackGetPoleTime();
u32 TrackHasRestrictorPlates();
u32 TrackGetConfiguration();
u32 TrackIsNight();
u32 TrackGetTrackID();
// The physical id of the current track.
u32 TrackGetTrackPhysicalID();
s32 TrackGetTrackType();
// Lap length in miles.
f32 TrackGetTrackLength();
f32 TrackGetQualifyDistOffset();
// In ft/s (the table holds mph).
f32 TrackGetQualifySpeedOffset();
s32 TrackGetSpeechId();
u32 TrackUsesVeskSpeech();
u32 TrackFreewallSupportsScuffs();
u32 TrackFreewallBlocksCamera();
// 13.5 gallons with restrictor plates, else 22.0.
f32 TrackGetFuelCellSize();
// 1 when the first row has exactly 44 stalls, else 2.
u32 TrackGetNumPitRoads();
u32 TrackGetPitRoadIndex(s32 stall);
u32 TrackPitStallIsNearPitRoadEntrance(s32 stall);
u32 TrackPitStallIsFarFromPitRoadEntrance(s32 stall);
// The last stall of a pit road (0 or 1).
s32 TrackGetLastPitStall(u32 road);
// Lap fraction where the pit-now query closes: 8.1 ft before pit entry (5, 0).
f32 TrackGetPitQueryEnd();
// Lap fraction of a world point: the nearest point of the reference line.
f32 TrackGetLapPosition(s32 carSlot, const Vec3_t* point);
struct Car_t;
// Stores the inner and outer AI curb in-outs at the car's reference-line
// point in the race monitor.
void PtkGetAIReferenceInOuts(Car_t* car);
