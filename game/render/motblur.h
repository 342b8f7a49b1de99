// Full-screen motion blur: the last frame's copy laid over the new one
// through an 8-vertex fan whose alphas each camera type sets.
#pragma once
#include "platform/types.h"

inline constexpr u32 kMotBlurVerts = 8;
inline constexpr u32 kMotBlurOpaque = 128;  // a parameter this high draws fully opaque

// Screen effects' drawing set-up: a unit orthographic projection (x 0 to 1,
// y from top to bottom, over nearZ to farZ), the identity as position matrix
// 0, the shader with its coordinates straight from the vertices, and the
// frame copy bound as texture map 0.
struct TMShader_T;
void LLScreenFxBegin(TMShader_T* shader, f32 top, f32 bottom, f32 nearZ, f32 farZ);

// Alpha byte of a fan parameter: 255 for 128, else the low byte of twice it.
u8 LLMotBlurAlphaOf(u32 parm);
// The fan's current alphas (8) and state, for tests.
const u8* LLMotBlurGetAlphas();
u8 LLMotBlurIsEnabled();
u8 LLMotBlurIsActive();
s32 LLMotBlurGetPauseFrames();
