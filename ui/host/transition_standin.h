// The screen transition's stand-in state (see transition_standin.cpp).
#pragma once
#include "platform/types.h"

enum : s32 { TRANSITION_IDLE = 0, TRANSITION_BEGIN = 1, TRANSITION_COVERING = 2 };
// A transition lasts this many frames and covers the screen from the
// second count on.
inline constexpr u32 kTransitionStandInFrames = 20;
inline constexpr u32 kTransitionStandInCoveredFrom = 10;

void TransitionStandInBegin(s32 type);
// One frame of a running transition: the main loop calls it once a frame,
// so a transition lasts as many frames however often it is looked at.
void TransitionStandInFrame();
s32 TransitionStandInState();
s32 TransitionStandInType();
void TransitionStandInReset();
