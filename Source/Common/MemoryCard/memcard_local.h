// Memory-card manager internals shared with its tests.
#pragma once
#include "Source/Common/MemoryCard/memcard.h"

// Game and maker code of this program's files.
inline constexpr char kMemCGameCode[] = "GVLT-9Z";

// Card type from the probe's capacity (megabits) and sector size.
MemCTypeE _MemCGetTypeFromCapacityAndSectorSize(u32 capacity, u32 sectorSize);
// Seconds since 2000-01-01 00:00 as a directory entry's modify time.
void _MemCConvertFileTime(u32 seconds, MemCEntry_t* entry);
// True when a card file name matches a directory expression.
bool _MemCNameMatches(const char* expression, const char* name);
// A card library result as a manager error.
int _MemCMapError(s32 cardResult);
// Called by the card library when a mounted card goes away.
void _MemCDetachCallback(s32 chan, s32 result);
