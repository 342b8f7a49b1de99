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
// Physical track id of the current track (shared by its variants).
u32 TrackGetTrackPhysicalID();
// Track type of the current track (TrackTypeE).
s32 TrackGetTrackType();
// 1 when the current track runs restrictor plates.
u32 TrackHasRestrictorPlates();
// Configuration byte of the current track.
u32 TrackGetConfiguration();
// 1 when the current track runs clockwise.
u32 TrackIsClockwise();
// Pit stalls on the first pit row.
s32 TrackNumPitsOnFirstRow();
// First pit stall of the human players.
s32 TrackFirstUserPitStall();
// Fuel cell size in gallons: 13.5 with restrictor plates, else 22.0.
f32 TrackGetFuelCellSize();
// 1 when the first row holds all 44 stalls, else 2.
u32 TrackGetNumPitRoads();
// Qualifying distance offset (ft) and speed offset (ft/s).
f32 TrackGetQualifyDistOffset();
f32 TrackGetQualifySpeedOffset();
struct PtkStartPos_t;
// A start position of the track model: entry of a position table, columns
// wide; false when it does not exist.
bool PtkGetInitPos(u32 entry, u32 table, u32 width, PtkStartPos_t* out);
struct Vec4_t;
struct Vec3_t;
struct PTrackLoc_t;
struct LineLocId_t;
// Address of control point 0 of the first segment of a line.
const Vec3_t* PtkGetFirstSegCVs(s32 type, u32 index);
// Updates a location for a world point.
void PtkPointLoc(const Vec4_t* point, PTrackLoc_t* loc);
// The normal of the element under a location; (0, 0, 1) off the track.
void PtkGetNormal(const PTrackLoc_t* loc, Vec3_t* normal);
// Moves a line position by a signed distance in feet.
void LineTravel(const LineLocId_t* from, f32 distance, LineLocId_t* to, f32* travelled);
