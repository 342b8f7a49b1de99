// Full-screen movies of "movies.dat".
#pragma once
#include "platform/types.h"

// Plays a movie to its end (skippable when allowed).
void PlayMovie(s32 index, const char* file, u8 skippable);

// The prologue's start from its screen: its group, game mode 7, its race,
// and the controller that started it as the one player's.
void PrologueBegin(s32 controller);
// The prologue's two drivers: the player's car and the rival's; every other
// car leaves the players' hands. Returns the last statement's result.
s32 PrologueSelectDrivers();
