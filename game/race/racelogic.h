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
// The track's pre-race camera sequence id, or -1 when it has none.
s32 RacePreRaceSelectTrackAnimSeq();
// Stops the pre-race stage.
void RacePreRaceShutdown();
// Registers the `intro on|off` script word.
void RacePreRaceRegisterScript();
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
// Lets the countdown start again after RacePreGreenRestart (a caution's
// restart, whose stage keeps the pre-green module running).
void RacePreGreenArmCountdown();

struct Car_t;
// Per-frame work of the intro and the pre-green countdown (race flow group).
void RaceIntroProcess();
void RacePreGreenProcess();
// A confirm button (66 or 102) of a player in the race skips the intro.
void RaceIntroInputHandler(s32 channel, s32 message, f32 value);
u8 RaceIntroIsActive();
u8 RaceIntroLineupSpeechActive();
// Arms the time after which the run may be left.
void RaceLogicStartExitTimer();
void RLKillQualifySequence();
// Hands a player's car to the AI in the given AI state.
void RLTakeControlFromPlayer(Car_t* car, s32 aiState);
// The pit menu's return-to-pit command.
void RLReturnPlayersToStalls();
// Sorts the field into race positions at game time t (seconds).
void RLSetCarPlace(f32 t);
// Offers a limited repair to a damaged player car; does the repair once asked.
void RaceLogicHandleLimitedRepairs(Car_t* car);
void RaceLogicProcessLimitedRepair(Car_t* car);
// Set by the post-race input handler: the run may end before its exit time.
void RaceLogicSetAdvanceToPostRace(u8 on);
// A car's out-of-race mark (finished its run or retired).
u8 RLOutOfRace(Car_t* car);
void RLSetOutOfRace(Car_t* car, u8 on);
