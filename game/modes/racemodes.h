// What the game modes do inside a race: all-star formats, scripted
// challenges, trophies and the play-off at race end.
#pragma once
#include "platform/types.h"

// One tick of the all-star race logic.
void AllStarRaceProcess();
// The special-format race in segments; the sponsored heat-race weekend.
u8 AllStarIsTorvale();
u8 AllStarIsSorvic();
// True once the qualifying duels of the heat-race weekend have run.
u8 AllStarSorvicComplete();
// Orders the field of the feature race from the qualifying duels.
void AllStarOrderSolmara500Cars();
// The all-star type of the current race (5 showdown).
s32 AllStarGetCurRaceAllStarType();
// Rewards a player who won the showdown race.
void ShowdownRewardPlayerForWinning(u16 raceId);
// Checks the scripted challenge's player events of the tick.
void ScenarioUpdatePlayerEvents();
// Awards the trophy of a race won by a local player.
void TrophyMgrWinTrophy(u16 raceId);
// The play-off's work at race end.
void DravinMgrProcessRaceExit();

// ---- what race logic asks of the modes ----
// The special format disqualified the car (index); the shootout runs; lap
// numbers over the segments; the format's finish, and whether it moves on
// to its next segment.
u8 AllStarIsCarDisqualified(s32 car);
u8 AllStarIsShootout();
void AllStarModifyTorvaleLapNumber(s32* lap, s32 allStarRaceType);
void AllStarRaceFinishLogic();
u8 AllStarTorvaleAdvanceSegment();
// Lightning challenge: cars placed at the start; the player retired; the result.
void LightningPreGreenStart();
void ScenarioExpungePlayer();
u8 ScenarioDidPlayerWin();
// Speed zone: the scenario's cars placed and its rules reset; its virtual
// services for race logic.
void SpeedZonePreGreenStart();
s32 SpeedZoneScenarioType();
u8 SpeedZoneScenarioDidPlayerWin();
u8 SpeedZoneScenarioEndImmediately();
void SpeedZoneScenarioSetActive();
void SpeedZoneScenarioExpungePlayer(s32 cause);
// Prologue start lights: 0 red, 1 green.
void PrologueStartLights(u8 green);
// Before a race: the per-race statistics of the active series cleared.
void SeasonStatMgrProcessBeforeRace();
// After a race: every driver's season and race statistics, points and ranks.
void SeasonStatMgrUpdateAllDriverStats(u16 raceId, s32 year, s32 series);
