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
