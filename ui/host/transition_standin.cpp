// The screen transition until the interface exists: a real state that runs
// begin -> covering -> idle over frames, so whoever waits on it moves on.
#include "ui/host/transition_standin.h"

namespace {
s32 g_state = TRANSITION_IDLE;
s32 g_type = 0;
u32 g_frames = 0;
}  // namespace

void TransitionStandInBegin(s32 type) {
  if (g_state != TRANSITION_IDLE) return;
  g_state = TRANSITION_BEGIN;
  g_type = type;
  g_frames = 0;
}

void TransitionStandInFrame() {
  if (g_state == TRANSITION_IDLE) return;
  ++g_frames;
  if (g_frames >= kTransitionStandInFrames) {
    g_frames = 0;
    g_state = TRANSITION_IDLE;
  } else if (g_frames >= kTransitionStandInCoveredFrom) {
    g_state = TRANSITION_COVERING;
  }
}

s32 TransitionStandInState() { return g_state; }
s32 TransitionStandInType() { return g_state == TRANSITION_IDLE ? 0 : g_type; }
void TransitionStandInReset() {
  g_state = TRANSITION_IDLE;
  g_type = 0;
  g_frames = 0;
}

u8 TransitionIsScreenCovered() { return g_state == TRANSITION_COVERING ? 1 : 0; }
