// Race recording and replays: highlights, marketing reel and wreck replays.
#pragma once
#include "platform/types.h"

// Starts a replay (0 highlights, 1 single reel, 2 wreck).
void HlrManagerInit(s32 kind);
// Ends the replay.
void HlrManagerExit();
// One step of highlight playback: 1 when it moved the cars.
s32 HlrReplayUpdate();
// One step of wreck replay playback: 1 when it moved the cars.
s32 WreckReplayUpdate();
// Allocates the single-reel buffers.
void SingleReelReplaySetup();
// Frees the single-reel buffers.
void SingleReelReplayCleanup();
// Allocates the highlight reels.
void RaceReplaySetup();
// Frees the highlight reels.
void RaceReplayCleanup();
// Sets up race recording.
void InitRecordingSystem();
// Frees race recording.
void ShutdownRecordingSystem();
// 1 while the single-reel capture mode is on.
u8 MarketingModeActive();
// Switches the marketing replay mode on or off.
void SetMarketingMode(u8 on);
// Creates the replay recorder's event queue of that many bytes.
void RQInitReplayEventQueue(u32 bytes);
// Destroys the replay event queue.
void RQKillReplayEventQueue();
// Records the race at that race-clock tick.
void RaceRecord(u32 tick);
// Pauses (1) or un-pauses (0) the running replay, with its sound; whether it is paused.
void HlrPauseReplay(u8 pause, u8 sound);
u8 HlrIsReplayPaused();
// Leaves the wreck replay.
void WreckReplayQuit();
// True while highlight reel n holds nothing to replay.
u8 IsReelEmpty(s32 reel);
struct Car_t;
// Records a limited repair so that replays show the repaired car.
void HlrSaveRepairState(Car_t* car);
// One frame of a replay kind (0 race highlights, 1 marketing reel, 2 wreck
// replay) with the effects, events and sound that go with it.
void HlrManagerExecute(s32 kind);
// True when the cameras must move this frame (not paused, or a redraw pending).
u8 HlrIsCamUpdateNeeded();
