// Internals of the race state, for its own files and its tests.
#pragma once
#include "game/race/racestate.h"

struct RSRaceState_t {
  u8 endedOnCaution;
  s32 flag;
  u32 greenFlagTime;
  u32 raceStartTime;
  s32 raceType;
  s32 queuedRaceType;
  u8 pending;
};
extern RSRaceState_t _rsRaceState;
extern u8 _rsInit;

// The race stage of a race flow stage id; -1 for stages without one.
s32 RSRaceStageOfFlowStage(int flowStage);

// Where the race group's active stage is read: the flow manager (-1 while the
// group is stopped), or a test's function (null restores the flow manager).
using RSFlowStageQueryT = int (*)();
void RSSetFlowStageQuery(RSFlowStageQueryT query);
// The race flow group's active stage (-1 when it is not started), as the
// race stage reads it.
int RSGetFlowStage();
