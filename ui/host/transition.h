// Screen transitions: low-level ones (types 1-15) draw the copy of the last
// frame over the new picture and fade, wipe, shrink or open it over 21 drawn
// frames; the UI one (16) is the movie "screens/temp/transitions" in
// "_level6", which reports when it covers the screen and when it is done.
// Input processing is off while one runs. The public calls (begin, state,
// cover, draw, init) are declared in ui/host/vui.h.
#pragma once
#include "platform/types.h"

enum TransitionTypeE : s32 {
  TRANS_FADE = 1,
  TRANS_WIPE_LR = 2,
  TRANS_WIPE_RL = 3,
  TRANS_WIPE_TB = 4,
  TRANS_WIPE_BT = 5,
  TRANS_SHRINK_CENTER = 6,
  TRANS_SHRINK_BL = 7,
  TRANS_SHRINK_BR = 8,
  TRANS_SHRINK_TR = 9,
  TRANS_SHRINK_TL = 10,
  TRANS_EXPAND_CENTER = 11,
  TRANS_EXPAND_BL = 12,
  TRANS_EXPAND_BR = 13,
  TRANS_EXPAND_TR = 14,
  TRANS_EXPAND_TL = 15,
  TRANS_UI = 16,
};

// The UI movie reports that it covers the whole screen.
void TransitionScreenCovered();
// Ends the running transition: state idle, the UI movie unloaded, input on.
void TransitionEnd();
// The running transition's type; 0 while idle.
s32 TransitionGetType();
// Once a frame, after every pass: a low-level transition no pass drew this
// frame is drawn now, so it ends after 21 frames wherever the game is; a UI
// transition whose movie never shows (or never plays) covers without it, and
// one whose movie never reports is covered or ended then, with a report.
void TransitionFrameEnd();
// Forgets any running transition without touching input (a run's start).
void TransitionReset();
// Frames a UI transition waits for its movie before it covers without it,
// and ends; frames a shown movie has to report its end (uncovered by then,
// it covers and ends as without the movie).
inline constexpr u32 kTransitionUiMovieWait = 10;
inline constexpr u32 kTransitionUiMovieEnd = 20;
inline constexpr u32 kTransitionUiReportWait = 600;

// The low-level transition's quad as the next draw will give it.
struct LLTransQuadT {
  f32 t;
  u8 alpha;          // 255 x the interpolated alpha, truncated
  u32 numIndices;    // 4 (one box) or 10 (a ring of two)
  f32 pos[8][2];     // the eight points at t
  const u8* indices;
};
LLTransQuadT LLTransGetQuad();
// Draws the low-level transition once and steps it; ends it when t has reached 1.
void LLTransDraw();
// Told the type of every TransitionBegin call, refused or not, for tests (null: nobody).
void TransitionSetBeginObserver(void (*observer)(s32 type));
// Where reports go (null: stderr).
void TransitionSetLogFunc(void (*log)(const char* line));
