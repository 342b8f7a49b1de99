// All-star events.
#pragma once
#include "platform/types.h"

// The all-star race type of the current race.
s32 AllStarGetCurRaceAllStarType();
// Players at the start of the all-star event.
s32 AllStarGetOriginalNumPlayers();
// The player who entered the event with that car; -2 when none.
s32 AllStarGetOriginalPlayerID(s32 carId);
