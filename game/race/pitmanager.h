// Pit manager: per-player pit records.
#pragma once
#include "platform/types.h"

// Sets up per-player pit records from the database.
void PitManagerInit();
// Clears player pit states.
void PitManagerExit();
// Resets one player's pit record.
void PitManagerResetPlayer(s32 localPlayer);
// Advances the pit timers by the game seconds given.
void PitManagerUpdate(f32 seconds);
// A local player's pit-stop state (4: the stop is being served).
s32 PitManagerGetPlayerState(s32 localPlayer);
