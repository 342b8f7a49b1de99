// Race state: the current and queued race type.
#pragma once
#include "platform/types.h"

// The current race type (-1 none, 0 practice .. 7 speed zone).
s32 RSGetRaceType();
// The race type queued for the next race.
s32 RSGetQueuedRaceType();
// 1 when the current race type is 4 (demo).
u8 RSRaceTypeIsDemo();
// 1 when the race ended under caution.
u8 RSEndedOnCaution();
// 1 while the race-weekend menu or the in-game loading stage is up.
u8 RSRaceTypeIsRaceWeekend();
