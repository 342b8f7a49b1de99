// The post-race celebration and the pit camera, as the race input reads them.
#pragma once
#include "game/render/pitcamera.h"
#include "platform/types.h"

// Whether the celebration may run now, whether it is switched on, and the
// local player who celebrates.
u8 CelebrationIsAllowed();
u8 CelebrationEnabled();
s32 CelebrationGetPlayer();
// Requests (1) or cancels (0) the celebration.
void CelebrationSet(u8 on);
// The celebrating player's index (-2 none); the stage's start, frame and end.
s32 CelebrationGetPlayerID();
void CelebrationInit();
void CelebrationProcess();
void CelebrationShutdown();
void CelebrationEnable(u8 on);
// The request, false in a marketing reel.
u8 CelebrationShouldStart();
// Test views: the effect stream (1 when one was started), the drive's end
// and the leave time, in game seconds (0 when not set).
u8 CelebrationMusicStream(s32* out);
f32 CelebrationExitTime();
f32 CelebrationLeaveTime();
// Sets the celebrating player directly (tests).
void _CelebrationSetPlayerID(s32 player);
// Set when Start asked to go on to the post-race menu.
extern u8 bAdvanceToPostRace;
// Message function of the victory lane's cut-scene layout.
void VictoryLaneInputHandler(u32 channel, u32 message, f32 value);
