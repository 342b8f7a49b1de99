// What the results, race-weekend and in-race screens offer besides their
// handlers: race control's black-flag and winner calls, the replay screen's
// state, and the releases `VuiStop` runs.
#pragma once
#include "platform/types.h"

// The last black flag: the player (-1 none) and its offence.
void MsgBlackFlagSetInfo(s32 player, s32 offence);
void MsgBlackFlagResetInfo();
void MsgBlackFlagGetInfo(s32* player, s32* offence);

// The winning player index the race-winner screen names.
void MsgRaceWinnerSetPlayerID(s32 player);

// 1 while the replay screen is shown.
u8 MsgReplayScreenActive();
// The replay and capture screens' title: three texts, then two numbers.
void MsgMarketing_SetHighlightInfo(const char* title, const char* line2, const char* line3, s32 a, s32 b);
// The arguments of the last title call, joined by '|' (what the screen was told).
const char* MsgReplayLastTitle();

// Cursors of the results screens; the in-race screens' flags; the ticker.
void MsgResultsRelease();
void MsgInRaceReset();
// Set while the autograph screen keeps the controllers to itself.
extern u8 _bAutographControllersLocked;
void MsgRaceWeekendReset();
