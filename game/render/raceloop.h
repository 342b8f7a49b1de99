// The race loop's drawing: one race frame, one victory-lane frame.
#pragma once
#include "platform/types.h"

// Draws one race frame (the previous frame is finished and shown inside).
void RaceLoopRender();
// End-of-frame hook of the race loop.
void RaceLoopRenderEnd();
// Draws one victory-lane (or end-credits) frame, and its end-of-frame hook.
void RaceLoopVicLaneRender();
void RaceLoopVicLaneRenderEnd();
// Asks for a frame rate held at 30 frames a second (1) or not; the request
// is not kept.
void NGRaceSetForce30FPSState(u8 on);
// Always 0: the frame rate is never held at 30.
u8 NGRaceIsForce30FPSEnabled();
