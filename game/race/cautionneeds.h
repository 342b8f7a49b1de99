// What the quick cautions ask of other subsystems: the HUD, speech, the
// cameras and the pace car's start positions.
#pragma once
#include "platform/types.h"
#include "game/race/gauges.h"
#include "game/audio/nsound.h"

struct Car_t;
struct PtkStartPos_t;
struct CamMain_t;

void ScenarioDefSetLastLapDownLapChecked(s32 lap);
s32 ScenarioDefGetStartingLapNum();
u8 AllStarIsTorvaleOpen();
void PitActionForceTimeout(s32 player);
void CamDemoDirectorProcess(CamMain_t* cam);
void FPClearFlyingParts();
// Puts a car at a start position on a line (type, index).
void AICarTeleportToInitPos(Car_t* car, const PtkStartPos_t* start, s32 lineType, s32 lineIndex);
