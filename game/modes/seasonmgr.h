// Season, career and play-off managers and their statistics.
#pragma once
#include "platform/types.h"

// Starts the season manager (0 season, 1 career, 2 play-off).
void SeasonMgrInit(s32 mode);
// Stops the season manager.
void SeasonMgrShutdown();
// Starts the career managers.
void CareerMgrInit();
// Stops the career managers.
void CareerMgrShutdown();
// Marks the season statistics manager started.
void SeasonStatMgrInit();
// Wipes the season statistics tables.
void SeasonStatMgrShutdown();
// Rebuilds unlocked content from the database.
void UnlockRefresh();
// Stores a driver's qualifying time (ms) when it beats the stored one.
void SeasonStatMgrUpdateDriverQualifyingTimeIfBetter(s32 driverId, s32 series, s32 ms);
// Works out the season awards after a race.
void SeasonStatMgrCalculateAwards();
