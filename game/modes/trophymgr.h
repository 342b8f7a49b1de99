// Trophies the player has won: a race's trophy and each series' championship
// trophy, recorded with the day they were won, in the career's table while a
// career runs and in the global one otherwise.
#pragma once
#include "platform/types.h"

// Set while a career runs: every trophy operation uses the career's table.
extern u8 bDbUseCareerTrophyTable;

// The generic trophy: never recorded, never unlocked.
constexpr s32 kTrophyGeneric = 40;

// TrophyMgrWinTrophy (a race won) is declared with the race-end calls in
// game/modes/racemodes.h.
// Records the championship trophy of series 0-3; other series have none.
void TrophyMgrWinChampionship(s32 series);
u8 TrophyMgrIsGenericTrophy(u32 id);
u8 TrophyMgrIsTrophyUnlocked(s32 id);
// The trophy's thumbnail image; -1 when it has none.
s32 TrophyMgrGetThumbnailId(s32 id);
// The trophy's display scale: 1.0 when it has none, never below 0.001.
f32 TrophyMgrGetUIScale(s32 id);
// The victory-lane model and animation resources of a race's trophy.
void TrophyMgrGetVicLaneInfo(u16 raceId, u32* model, u32* animation, s32* third);
