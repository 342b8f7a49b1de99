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
