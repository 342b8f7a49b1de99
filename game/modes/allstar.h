// All-star formats: the special-format races and their fields.
#pragma once
#include "game/modes/racemodes.h"
#include "platform/types.h"

// AllStarTypeE of a race: 0 normal, 1 all-star race, 2 shootout,
// 3 qualifying duel, 4 open, 5 showdown, 6 testing.
// AllStarRace_e of the race being run: -1 none, 0 shootout, 1-3 all-star
// segments, 4 open, 5 qualifying duel.

// Sets up a special-format race at game-manager start.
void AllStarInit();
// Restores the players' own driver and car after a special format.
void AllStarShutdown();
// AllStarTypeE of the race named in the game info.
s32 AllStarGetCurRaceAllStarType();
// AllStarTypeE of a race id (0 without a row).
s32 AllStarGetTypeByRaceId(u16 raceId);
// Fill the special-format fields; may change the player count; return the AI cars.
s32 AllStarSelectShootoutCars(s8* numPlayers);
s32 AllStarSelectTorvaleCars(s8* numPlayers);
s32 AllStarSelectTorvaleOpenCars(s8* numPlayers);
s32 AllStarSelectSorvicCars();
// The mark that the qualifying duels have run.
void AllStarSetSorvicComplete(u8 complete);
u8 AllStarSorvicComplete();
// Puts the all-star races the player qualified for into the season's schedule.
void AllStarUpdateSeasonSchedule();
// Laps of one all-star segment out of the race's laps.
s16 AllStarTorvaleCalcNumSegLaps(s32 segment, s16 laps);

// Players at the start of the all-star event.
s32 AllStarGetOriginalNumPlayers();
// The player who entered the event with that car; -2 when none.
s32 AllStarGetOriginalPlayerID(s32 carId);
// Message function of the cut-scene layout on the all-star pace laps.
void AllStarTorvalePaceInputHandler(u32 channel, u32 message, f32 value);
// The special formats' hook of the race flow group (from, to: flow stages),
// and the race restart that clears their per-race state.
void AllStarTransition(int from, int to);
// The race flow stages of the segment breaks (29-31).
u8 AllStarStageIsAllStar(s32 stage);
void AllStarRestart();
// A car's place in the all-star segment order.
s32 AllStarGetTorvalePacePosition(s8 carIndex);
// A car's stop is done with that many tires changed; whether the car entered
// pit road under green (or white).
void AllStarPitStopComplete(s32 carIndex, s32 tires);
void AllStarSetEnteredUnderGreen(s32 carIndex, u8 on);
