// Full-screen motion blur: the last frame's copy laid over the new one
// through an 8-vertex fan whose alphas each camera type sets.
#pragma once
#include "platform/types.h"

inline constexpr u32 kMotBlurVerts = 8;
inline constexpr u32 kMotBlurOpaque = 128;  // a parameter this high draws fully opaque

// Alpha byte of a fan parameter: 255 for 128, else the low byte of twice it.
u8 LLMotBlurAlphaOf(u32 parm);
// The fan's current alphas (8) and state, for tests.
const u8* LLMotBlurGetAlphas();
u8 LLMotBlurIsEnabled();
u8 LLMotBlurIsActive();
s32 LLMotBlurGetPauseFrames();
