// The all-star module's rules that need no race: the segment selection, the
// inversion, the opener grid, the field table; and its state for tests.
#pragma once
#include <vector>

#include "platform/types.h"

struct Car_t;

namespace allstar {
inline constexpr s32 kCars = 44;
inline constexpr s32 kOrder = 43;

// Maximum cars (pace car included) by participating players; outside 1..4
// the one-player row, logged.
s32 AllStarMaxCarsForPlayers(s32 players);
// 6, 8 or 10 from Rand32(6).
s32 AllStarInversionCount(s32 rand6);
// Laps added when every player is out and the remaining segments run as one.
s16 AllStarMergedExtraLaps(s32 format, s16 total);

// One car of the finishing order at a segment end.
struct SelectionCarT {
  s32 car;       // car index
  s32 position;  // finishing position
  bool out;      // out of the race, cooling down, broken down, removed or disqualified
};
// Keeps cars in finishing order (at most keepMax), eliminates the rest, then
// reverses the first min(n, kept).
void AllStarTorvaleSelection(const SelectionCarT* cars, s32 count, s32 racers, s32 keepMax, s32 n,
                             std::vector<s32>* eliminated);
const s32* AllStarOrder();
s8 AllStarEliminatedOffset();
// A car index inside the 44-entry arrays; refused with a log otherwise.
bool AllStarValidCar(s32 car, const char* who);
s32 AllStarPlayerOfCar(s32 car);
// The car (index) has made its required stop; the tires its last stop
// reported (-1 none); whether it entered pit road under green.
u8 AllStarStopMade(s32 car);
s32 AllStarLastStopTires(s32 car);
u8 AllStarEnteredUnderGreen(s32 car);

// Behind the last car by under a quarter lap (also across the line).
u8 AllStarCameraBehindLastCar(f32 cameraLap, f32 lastCarLap);
s32 AllStarPaceStage();
f32 AllStarPaceTimer();
f32 AllStarCameraSpeed();

// The season opener's grid from qualifying and the duel just run.
struct GridEntryT {
  s32 driver;
  s32 position;
  bool hadRow;
};
std::vector<GridEntryT> AllStarBuildOpenerGrid(const std::vector<s32>& qual, const std::vector<s32>& results,
                                                s32 heat);
// Lap time (ms) written for a grid position.
s32 AllStarDuelGridTime(s32 position, f32 base);

// Told every script function the module calls on the UI and "transition 3"
// when it begins the screen transition (tests; null: nobody).
void AllStarSetPresentationHook(void (*fn)(const char*));
f32 AllStarTrackFeet();
}  // namespace allstar

// The rest of the module's entries that no landed header declares.
u8 AllStarIsRaceExhibition(s32 type);
u8 AllStarIsRaceExhibitionByRaceId(u32 race);
s32 AllStarGetNumRacers();
u8 AllStarShouldDisplayQualTime();
void AllStarSetCarDisqualified(u8 on, s32 car);
void AllStarSetPlayerEliminated(u8 on, s32 player);
u8 AllStarAllPlayersEliminated();
Car_t* AllStarGetCarByAllStarPosition(s32 pos);
s32 AllStarGetAllStarPositionFromDriverId(s32 driver);
u8 AllStarIsPlayerEligibleShootout(s8 player, u16 year);
u8 AllStarIsPlayerEligibleTorvale(s32 player, u16 year);
u8 AllStarShouldShootoutBeOffered();
u8 AllStarShouldTorvaleOpenBeOffered();
u8 AllStarShouldTorvaleBeOffered();
void AllStarSetTorvaleSegmentWinners(s32 seg);
u8 AllStarCarHasMadeRequiredStop(const Car_t* car);
u8 AllStarIsTorvaleOpen();
