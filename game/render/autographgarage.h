// The autograph scene's garage: its model on the garage's prop skeleton,
// the props' texture library and material list, and the garage's motion
// objects.
#pragma once
#include "game/render/vlfans.h"

// The garage model and its textures in the character file.
inline constexpr u32 kLLAutographGarageModel = 482, kLLAutographGarageTex = 484;
inline constexpr u32 kLLAutographGarageSkel = 1;  // of the prop skeletons
inline constexpr f32 kLLAutographGarageSkelScale = 0.0328084f;

extern LLVLFigure_t _LLAutographGarage_Data;
