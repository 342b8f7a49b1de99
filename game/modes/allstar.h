// All-star events.
#pragma once
#include "game/modes/racemodes.h"
#include "platform/types.h"

// Players at the start of the all-star event.
s32 AllStarGetOriginalNumPlayers();
// The player who entered the event with that car; -2 when none.
s32 AllStarGetOriginalPlayerID(s32 carId);
