// Internals of the race manager, for its own files and its tests.
#pragma once
#include "game/race/racemanager.h"

extern u8 _bPauseRaceLogic;
extern u32 _RM_uTicks;
extern u32 _RM_uProcessedTicks;
extern s32 _RM_iTickDeficit;
extern u8 _RM_bFirstLoop;
extern u8 _RM_bTimeCritical;
extern s32 iPausePlayer;

// Game milliseconds as race ticks: through single-precision float times
// 0.06, truncated, so above 2^24 ms the clock's lost milliseconds show.
u32 RaceManagerTicksOf(u32 ms);

// Whether a flow transition is queued (the flow manager's queue); a test may
// answer instead (null restores the flow manager).
using RaceManagerTransitionQueryT = u8 (*)();
void RaceManagerSetTransitionQuery(RaceManagerTransitionQueryT query);
