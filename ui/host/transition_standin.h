// The screen transition's stand-in state (see transition_standin.cpp).
#pragma once
#include "platform/types.h"

enum : s32 { TRANSITION_IDLE = 0, TRANSITION_BEGIN = 1, TRANSITION_COVERING = 2 };
// Frames each of the two running phases lasts.
inline constexpr u32 kTransitionStandInFrames = 4;

void TransitionStandInBegin(s32 type);
// One frame of a running transition.
void TransitionStandInFrame();
s32 TransitionStandInState();
s32 TransitionStandInType();
void TransitionStandInReset();
