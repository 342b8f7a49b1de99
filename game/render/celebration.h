// The post-race celebration and the pit camera, as the race input reads them.
#pragma once
#include "platform/types.h"

// Whether the celebration may run now, whether it is switched on, and the
// local player who celebrates.
u8 CelebrationIsAllowed();
u8 CelebrationEnabled();
s32 CelebrationGetPlayer();
// Requests (1) or cancels (0) the celebration.
void CelebrationSet(u8 on);
// Set when Start asked to go on to the post-race menu.
extern u8 bAdvanceToPostRace;
// 1 while the pit camera shows a stop.
u8 PitCameraPitInProgress();
// Message function of the victory lane's cut-scene layout.
void VictoryLaneInputHandler(u32 channel, u32 message, f32 value);
