// Race state: which session runs (race type), which phase of the race flow
// is active (race stage), which flag is out and when the green flag fell.
// A change of race type is queued and applied at the next transition.
#pragma once
#include "platform/types.h"

enum RSRaceTypeE : s32 {
  RS_RACETYPE_NONE = -1,
  RS_RACETYPE_PRACTICE = 0,
  RS_RACETYPE_QUALIFY = 1,
  RS_RACETYPE_HAPPYHOUR = 2,
  RS_RACETYPE_RACE = 3,
  RS_RACETYPE_DEMO = 4,
  RS_RACETYPE_LIGHTNING = 5,
  RS_RACETYPE_SPECIAL = 6,
  RS_RACETYPE_SPEEDZONE = 7,
};

enum RSFlagE : s32 {
  RS_FLAG_NONE = -1,
  RS_FLAG_GREEN = 0,
  RS_FLAG_YELLOW = 1,
  RS_FLAG_WHITE = 2,
  RS_FLAG_CHECKERED = 3,
  RS_FLAG_BLACK = 4,
};

// Race stages, derived from the race flow group's active stage.
enum RSRaceStageE : s32 {
  RS_STAGE_NONE = -1,
  RS_STAGE_PREGREEN = 2,
  RS_STAGE_RACE = 3,
  RS_STAGE_QC_COOLDOWN = 5,
  RS_STAGE_QC_PACECAR = 6,
  RS_STAGE_QC_PITTING = 7,
  RS_STAGE_QC_POSTPIT_PACE = 8,
  RS_STAGE_QC_OUT_OF_FUEL = 9,
  RS_STAGE_QC_RESTART = 10,
  RS_STAGE_QC_FINISH = 11,
  RS_STAGE_QC_WRECKREPLAY = 12,
  RS_STAGE_POSTRACE = 13,
  RS_STAGE_CELEBRATION = 14,
  RS_STAGE_VICTORYLANE = 15,
  RS_STAGE_REPLAY = 16,
  RS_STAGE_MARKETING = 17,
  RS_STAGE_PAUSE = 18,
  RS_STAGE_ALLSTAR_RESTART = 19,
  RS_STAGE_ALLSTAR_SEGMENT = 20,
  RS_STAGE_BLACKFLAG_COOLDOWN = 21,
  RS_STAGE_BLACKFLAG_MENU = 22,
};

// From the game manager's start: clears the state and sets the first race
// type for the game mode.
void RSInit();
void RSShutdown();
// Applies a queued race type or restart, moves the race-weekend session
// forward to match, and reloads the current type from the database.
void RSTransition();
// Queues a race type for the next RSTransition.
void RSStartRaceType(s32 raceType);
s32 RSGetQueuedRaceType();
// Race restart: pit inputs ended, delayed events dropped, state re-applied at
// the next transition.
void RSRestart();
void RSSetEndedOnCaution(u8 on);
u8 RSEndedOnCaution();
void RSSetRaceFlag(s32 flag);
s32 RSGetRaceFlag();
// The green flag fell at tick t; the race start keeps the first nonzero tick
// until cleared with 0.
void RSSetGreenFlagTime(u32 tick);
u32 RSGetGreenFlagTime();
u32 RSGetRaceStartTime();
// The current race type (-1 none, 0 practice .. 7 speed zone).
s32 RSGetRaceType();
u8 RSRaceTypeIsDemo();
// 1 when the race ended under caution.
u8 RSEndedOnCaution();
u8 RSRaceTypeIsLightning();
// True while the race-weekend menu or the in-game loading stage is up.
u8 RSRaceTypeIsRaceWeekend();
// Quick race or demo; the negation.
u8 RSGameModeHasSingleRace();
u8 RSGameModeHasMultipleRaces();
// The player drives: no weekend menu, no demo, no segment break, no replay.
u8 RSRaceIsInteractive();
// -1 before RSInit, after RSShutdown, with the race group stopped and for
// stages without a race stage.
s32 RSGetRaceStage();
u8 RSRaceStageIsCaution();
u8 RSRaceStageIsReplay();

// Read by the race group's transition step to reset race logic when the
// sponsored heat race is followed by happy hour.
extern u8 RS_bWeWereInTheSorvic125GoingIntoHappyHourPleaseMakeSureToResetTheRaceLogicOtherwiseBadThingsWillHappen;
