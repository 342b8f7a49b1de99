// The race flow group's own calls: its queued stage change, and the steps of
// its frame work.
#pragma once
#include "platform/types.h"

// Queues a race-group stage change; refused (0, logged) while another change
// of the race group is queued or the group is not started.
u8 FGRaceQueueTransition(int stage);

// 1 while the replay stage plays the highlights that follow a race's end
// (behind its results and post-race menu), 0 otherwise.
u8 FGRaceReplayAfterRace();

// The steps of the race group's frame work, in the order a stage runs them.
// The asking steps decide whether the steps after them run.
enum FGRaceStepE : u8 {
  FGR_END,
  FGR_RENDER,             // RaceLoopRender
  FGR_RENDER_END,         // RaceLoopRenderEnd
  FGR_INPUT,              // the controllers, then the input events
  FGR_RACE,               // RaceManagerProcess
  FGR_CAMERAS,            // CamGameProcess
  FGR_SOUND,              // the in-race sound by the ticks run (at least 1)
  FGR_ENVIRONMENT,        // EnvProcess by the ticks run (maybe 0)
  FGR_FLASHES,            // CameraFlashUpdate
  FGR_TIME,               // TIMEUpdate
  FGR_WEEKEND,            // RaceWeekendProcess
  FGR_INTRO,              // RaceIntroProcess
  FGR_PREGREEN,           // RacePreGreenProcess
  FGR_TO_RACE,            // pre-green done, nothing queued: on to the race
  FGR_CELEBRATION,        // CelebrationProcess
  FGR_REPLAY_HIGHLIGHTS,  // HlrManagerExecute(0)
  FGR_REPLAY_MARKETING,   // HlrManagerExecute(1)
  FGR_REPLAY_WRECK,       // HlrManagerExecute(2)
  FGR_VICLANE_RENDER,     // RaceLoopVicLaneRender
  FGR_VICLANE_RENDER_END, // RaceLoopVicLaneRenderEnd
  FGR_TEST_WORDS,         // the test device's words and its held view
  // Asking steps: a zero answer skips what the comment says.
  FGR_ASK_NOT_LOADING_UI,   // the interface group is not loading (else nothing)
  FGR_ASK_STARTED,          // the race group is still started (else stop)
  FGR_ASK_NOT_LIGHTNING,    // the race type is not 5 (else skip race and cameras)
  FGR_ASK_NOT_LOADING,      // no loading screen (else nothing)
  FGR_ASK_NOT_LOADING_SOUND,  // no loading screen (else only the sound while loading)
  FGR_SOUND_WHILE_LOADING,  // NSndGameUpdate(1.0) when the sound is active
  FGR_ASK_FLASHES,          // race type 3, 1 or 5 (else skip the flashes)
  FGR_ASK_REPLAY_CAMERAS,   // HlrIsCamUpdateNeeded (else skip the cameras)
  FGR_NUM_STEPS
};
// The steps a stage runs, FGR_END last; an empty list for a stage without
// frame work.
const FGRaceStepE* FGRaceGetStageSteps(int stage);
const char* FGRaceStepName(FGRaceStepE step);
// A test double: while set, it receives each step instead of the work; for an
// asking step its answer decides.
using FGRaceStepDoubleT = s32 (*)(FGRaceStepE step);
void FGRaceSetStepDouble(FGRaceStepDoubleT fn);
// Runs the frame work of a stage.
void FGRaceRunStage(int stage);
