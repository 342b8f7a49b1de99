// Replays: the manager (kinds, the reel list and its order), playback (the
// clock, the cars placed from key frames, the re-posted events, repairs and
// reel-change transitions) and the controls (pause, slow motion, views,
// quit, and the wreck replay's save and restore).
//
// Playback drives the real cars of the race; nothing here draws Rand32.
#pragma once
#include "game/replay/racerecord.h"
#include "platform/types.h"

struct Car_t;

enum HlrManagerE : s32 { HLR_RACE = 0, HLR_MARKETING = 1, HLR_WRECK = 2 };

struct HlrChunkT {
  s32 slot;          // -1 unused
  u32 firstStamp;    // index into posHLRTicks
  u32 lastStamp;
  u32 firstKeyFrame; // single-reel mode only
  u32 lastKeyFrame;
  char header[32];
  char target[64];
  char camera[64];
  Car_t* pTarget;    // host state, never copied into a record
  s16 position;
  s16 lap;
};

// ---- manager state ---------------------------------------------------------------------------
extern HlrChunkT HlrChunks[REPLAY_NUM_REELS];
extern s32 HlrChunkIndex;
extern s32 _HlrChunkCount;
extern s32 _HlrNumCars;
extern Car_t* _Hlr_pReplayCar;
extern u32 _HlrEndReplay;
extern u8 _Hlr_bStartedTransition;
extern u8 _Hlr_bInitialized;
extern u8 _bPlayHighlightSpeech;
extern u8 _Hlr_bCommentPlayed;
extern u8 _Hlr_bSignoffPlayed;
extern s8 _iCurPlayback;

// ---- playback state --------------------------------------------------------------------------
extern u32 _uRaceTicks;
extern s32 _iRaceTicksRemainder;
extern u32 _uPrevTicks;
extern u32 _uPrevPausedTicks;
extern s8 HlrReplaySpeed;
extern u32 _HlrPrevTicks;
extern u32 _HlrNextTicks;
extern u32 _HlrPrevPkt;
extern u32 _HlrNextPkt;
extern const u8* _HlrEventCurr;
extern s32 _HlrEventCount;
extern s32 _HlrDmgPtr;
extern f32 _HlrReplay_fPercent;
extern f32 _HlrReplay_fLastPercent;
extern u8 HlrReplay_bNoTimePassed;
extern f32 _Hlr_fSlowMoLastPct;
extern s8 iCameraSet;

// ---- control state ---------------------------------------------------------------------------
extern u8 _Hlr_bPauseReplay;
extern s32 _Hlr_PauseRedrawMode;
extern s32 _CVT_CurrentCameraView;
extern u8 _Hlr_LockTVSet;
extern u8 _Hlr_InChaseCamMode;
extern u8 _Hlr_bProcessDemoCams;

// ---- manager ---------------------------------------------------------------------------------
// Declared in game/race/replay.h: HlrManagerInit, HlrManagerExecute,
// HlrManagerExit, IsReelEmpty.
s32 RaceReplayInit();
s32 WreckReplayInit();
// Builds the highlight list (or the single-reel entry); returns its entries.
s32 _InitHLRChunks();
// Sets up entry 4 for the wreck replay; 0 when slot 4 holds no samples.
s32 _InitWreckReplayReel();
// The entry for this frame; 1 when it changed.
u8 _GetChunkIndex(s32 kind, u32 clock);
// Moves to the next listed entry (entries of slot -1 skipped, wrapping);
// with no listed entry the index stays where it is.
void _IncrementChunkIndex();
void HlrForwardReel();
// "HH:MM:SS.mmm" pieces of a time in seconds.
void HlrConvertTime(f32 seconds, s32* hours, s32* minutes, s32* secs, s32* millis);

// ---- playback --------------------------------------------------------------------------------
s32 HlrReplayUpdateStep();   // kind 0; 1 when the cars moved
s32 WreckReplayUpdateStep(); // kind 2
void _SetupChunk(s32 entry, u32 now, s32 kind);
void _SetRecordPointers(u32 tick);
void _SetWorldState(u32 slot);
void HlrCleanWorld();
void _SetCarPosition(Car_t* car, const KeyFrameDataT* p, const KeyFrameDataT* n, f32 t);
void _SetCarAngle(Car_t* car, const KeyFrameDataT* p, const KeyFrameDataT* n, f32 t);
void _SetCarVelocity(Car_t* car, const KeyFrameDataT* p, const KeyFrameDataT* n, f32 v);
void _SetAdditionalCarInfo(Car_t* car);
void _UpdateReplayEvents(u32 tick);
void _UpdateCarDamage(u32 tick, u32 slot);
void _UpdateReplayFPBBoxes();
void _HlrStartTransition(s32 kind, s32 from, s32 to);
u8 _HlrIsTransitioning();
u8 _HlrFinishedTransition();
// The slot whose reel the entry shows (single reel: slot 0).
u32 HlrEntrySlot(s32 entry);

// ---- controls --------------------------------------------------------------------------------
// Declared in game/race/replay.h: HlrPauseReplay, HlrIsReplayPaused,
// HlrIsCamUpdateNeeded, WreckReplayQuit.
u8 HlrPauseReplayToggle();
u8 HlrToggleReplaySpeed();
void HlrAdvanceReel();
// The next view; its name goes to `name` (at least 32 bytes).
void HlrSwitchCamera(char* name);
const char* HlrCameraViewName(s32 view);
void HlrReplayQuit(u8 sounds);
u8 HlrIsTVSet();
void HlrSetDemoCamProcessing(u8 on);
u8 HlrDemoCamProcessingAllowed();
void WreckReplayShutdown();
// 0 when a save buffer could not be had (nothing kept).
u8 _HlrWreckReplaySave();
void _HlrWreckReplayRestore();
// Clears every replay control and playback value (a new race).
void HlrResetState();

// ---- script device and trace ------------------------------------------------------------------
// Registers the script word "replay": watch, pause, speed, camera, next,
// quit, skip.
void HlrRegisterScript();
void HlrScriptReset();
// A line per played frame: kind, stage, entry, clock and a hash of every
// car's position, angles and speed.
using HlrTraceFuncT = void (*)(const char* line);
void HlrSetTraceFunc(HlrTraceFuncT func);
u64 HlrHashCars(s32 count);
