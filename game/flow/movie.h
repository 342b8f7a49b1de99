// Full-screen movies of "movies.dat".
#pragma once
#include "platform/types.h"

// Plays a movie to its end (skippable when allowed).
void PlayMovie(s32 index, const char* file, u8 skippable);
