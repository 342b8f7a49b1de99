// Race logic: the race manager, pre-race, intro and pre-green stages.
#pragma once
#include "platform/types.h"

// Race logic start: tick clock, speech, events, statistics.
void RaceManagerLogicInit();
// Sets the race manager's time-critical tick mode.
void RaceManagerTimeCriticalSet(u8 bOn);
// Starts the pre-race stage.
void RacePreRaceInit();
// Stops the pre-race stage.
void RacePreRaceShutdown();
// Sets the grid order and opens the character data.
void RaceIntroInit();
// Clears the race-intro state.
void RaceIntroShutdown();
// Starts the pre-green countdown.
void RacePreGreenInit();
// Sets the pre-green countdown to done.
void RacePreGreenExit();
// Sets the pre-green countdown to done and its timer to 0.
void RacePreGreenResetCountdown();
