// Full-screen movies of "movies.dat".
#pragma once
#include "platform/types.h"

// Plays a movie to its end (skippable when allowed).
void PlayMovie(s32 index, const char* file, u8 skippable);
// The surroundings of one movie: music stopped, movie sound at full volume.
void LLPlayMovie(u32 movieIndex, const char* fileName, u8 canAbort);
// Every movie played, as it starts (tests).
using MoviePlayTraceFunc_t = void (*)(u32 movieIndex, const char* fileName, u8 canAbort);
void MovieSetPlayTrace(MoviePlayTraceFunc_t fn);

// The prologue's start from its screen: its group, game mode 7, its race,
// and the controller that started it as the one player's.
void PrologueBegin(s32 controller);
// The prologue's two drivers: the player's car and the rival's; every other
// car leaves the players' hands. Returns the last statement's result.
s32 PrologueSelectDrivers();

// The playback decision: -1 not armed, 1 armed, 2 abort, 3 next, 4 previous.
extern s32 eMPCAbortPlayback;
extern u8 _Movie_CanAbort;

// Plays movie movieIndex of fileName full screen; frees buffer only when it
// allocated it itself.
void MoviePlayMPC(u32 movieIndex, const char* fileName, u8 canAbort, u8 doubleBuffer, void* buffer);
// One pad's buttons applied to the decision; armed tells whether arming has
// already been decided in this poll (and is set when this pad decided it).
void _MovieApplyPad(u8 canAbort, bool aOrStart, bool left, bool right, bool* armed);
void _PollControllers(u8 canAbort);
u8 _PollCallback(u8 arg);
