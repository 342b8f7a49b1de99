// Race manager: turns the game clock's elapsed milliseconds into fixed 60 Hz
// race ticks (one to three per frame), runs the per-tick simulation and then
// the per-frame work once; owns pause, time travel, race start and race end.
#pragma once
#include "platform/types.h"

// The race clock: ticks of race simulation run so far.
extern u32 _RM_uActualTicks;

// The per-frame race loop, once per displayed frame.
void RaceManagerProcess();
// The per-frame loop of the victory-lane scene.
void RaceManagerVictoryLaneProcess();
// One race tick; the frame work after the ticks of a frame.
void RaceManagerPerTickLoop();
void RaceManagerPerFrameLoop(u32 ticks);
// One victory-lane tick; its frame work.
void RaceManagerPerTickLoopVL();
void RaceManagerPerFrameLoopVL(u32 ticks);
// Race-logic start: tick clock, speech, race logic, statistics, events.
void RaceManagerLogicInit();
// Race end: finishing positions, statistics, awards, accomplishments.
void RaceManagerLogicExit();
// Pauses race logic (and the sounds and speech asked for); a second pause
// does nothing.
void RaceManagerPause(u8 sounds, u8 speech);
// Resumes; the time spent paused is read and thrown away, never caught up.
void RaceManagerResume(u8 sounds, u8 speech);
u8 RaceManagerIsPaused();
s32 RaceManagerGetPausePlayer();
void RaceManagerSetPausePlayer(s32 player);
// Ticks run in the current frame; unless raw, 1 when none ran (for callers
// that divide or scale by it).
u32 RaceManagerGetProcessedTicks(u8 raw);
// Replays, which run no ticks, set the frame's ticks (clamped to 1..3).
void RaceManagerSetProcessedTicksDuringReplay(u32 ticks);
// Jumps race time forward by ms milliseconds.
void RaceManagerTimeTravel(s32 ms);
// Restarts tick counting at the next frame, so time outside the race loop
// is not caught up.
void RaceManagerSetFirstLoop();
// Time-critical mode: the race clock keeps its own count and catches up with
// the game clock one tick at a time instead of snapping to it.
u8 RaceManagerTimeCritical();
void RaceManagerTimeCriticalSet(u8 on);
