// Race logic: the race manager, pre-race, intro and pre-green stages.
#pragma once
#include "game/race/racemanager.h"
#include "platform/types.h"

// Race logic of a race: set-up at race start, clean-up at race end.
void RaceLogicInit();
void RaceLogicExit();
// One tick of race logic, by race type.
void RaceLogicUpdatePracticeOrQualify();
void RaceLogicUpdateRace();
void RaceLogicUpdateDemo();
void RaceLogicUpdateTutorial();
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
// Resets green-flag time, qualify and quit marks, timers and lap times.
void RaceLogicPartialInit();
// True when the pre-green countdown has finished (green given).
u8 RacePreGreenDone();
// Starts the pre-green sequence over.
void RacePreGreenRestart();

struct Car_t;
// Offers and runs a limited repair of a local player's car.
void RaceLogicProcessLimitedRepair(Car_t* car);
