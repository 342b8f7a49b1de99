// The autograph mini-game of the front-end garage scene: its settings, the
// levels the interface starts and stops, the score of a level and its sounds.
#pragma once
#include "platform/types.h"

// Count, interval (ms), lifetime (frames) and a fixed value; the query's result code.
s32 AutographGetSettings(u16* count, f32* interval, s32* lifetime, s32* fixed);
void AutographSetScore(s32 hits, s32 attempts, s32 multiplier, s32 level);
void AutographGetScore(s32 level, s32* hits, s32* attempts, s32* multiplier);
s32 AutographGetNumLevelsCompleted();
u8 AutographIsIntroDone();
void AutographStartLevel(s32 level);
void AutographStopLevel();
void AutographPlaySound(u16 patch);
