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
// The chosen scenario: set by the select screen or a career's testing
// session.
void SpeedZoneMgrCacheId(s32 id);
s32 SpeedZoneMgrGetCachedId();
// Starts the blocking-arrow overlay.
void SZBlockArrowInit();
// Stops it.
void SZBlockArrowShutdown();
// Whether a scenario is open: always-open, or a medal one level lower.
u8 SpeedZoneMgrIsUnlocked(s32 id);
// Levels of a type (rows whose level is not 10).
s32 SpeedZoneMgrGetTotalLevels(s32 type);
// The arrows' player car (null draws nothing); a car to block, flag 1
// while it is being blocked; the list emptied; one frame's arrows.
struct Car_t;
void SZBlockArrowSetPlayerCar(Car_t* car);
void SZBlockArrowAddBlockee(Car_t* car, u8 beingBlocked);
void SZBlockArrowClearAllBlockees();
void SZBlockArrowDrawAll();
