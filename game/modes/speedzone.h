// Speed zone and style points.
#pragma once
#include "game/modes/stylepoints.h"
#include "platform/types.h"

// Creates the speed-zone scenario object.
void SpeedZoneMgrInit();
// Deletes it.
void SpeedZoneMgrShutdown();
// Loads a scenario and sets race type 7.
void SpeedZoneMgrStartScenario(s32 id);
// Fills the game information for the chosen scenario before its load.
void SpeedZoneMgrSetupGameInfo();
// Puts the running scenario back to its start for a restart.
void SpeedZoneMgrRestartScenario();
// Unloads the scenario.
void SpeedZoneMgrEndScenario();
// The chosen scenario.
s32 SpeedZoneMgrGetCachedId();
// Starts the blocking-arrow overlay.
void SZBlockArrowInit();
// Stops it.
void SZBlockArrowShutdown();
