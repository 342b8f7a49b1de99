// Game manager: race setup, players, qualifying, race weekend and loading screens.
#pragma once
#include "platform/types.h"

// Builds the race setup from the database.
void GameManagerInit();
// Clears the race setup.
void GameManagerShutdown();
// Selects the gameplay settings.
void GameManagerUseGameplaySettings(u8 which);
// Human players in the race.
s32 GameGetNumPlayers();
// Players on this console.
s32 GameGetNumPlayersLocal();
// The active production car model.
s32 GameGetActiveProductionCarModel();
// Cars racing.
s32 GameGetNumRacers();
// Enters the race-weekend UI state.
void RaceWeekendUiStateEnter();
// Clears every qualifying statistic.
void QualifyClearAllStats();
// Starts the player records.
void PlayerStartup();
// Assigns a player.
void PlayerAssign(s32 player, s32 controller, const char* pName, s32 persona, const char* pName2, const void* pAddress);
// Stops the player records.
void PlayerShutdown();
// Shows a loading screen (1 cold boot, 2 in game, 3 demo, 4 front end).
void LoadingBeginLoad(s32 kind);
// Ends the loading screen.
void LoadingEndLoad();
// The game mode (-1 none, 0 quick race .. 8 play-off).
void GameSetGameMode(s32 mode);
s32 GameGetGameMode();
// The racing series of the race.
void GameSetActiveSeries(s32 series);
s32 GameGetActiveSeries();
// The race of the next event (0xFFFF none).
void GameSetRaceId(u16 raceId);
u16 GameGetRaceId();
// Computer drivers in the race.
s32 GameGetNumAI();
// Cars in the race: the racers plus the pace car.
s32 GameGetNumCars();
// Sets the number of racing cars.
void GameSetNumRacers(s32 racers);
// The pit-stop setting; 0 means no fuel or tire wear.
s32 GameGetPitMode();
// The difficulty setting.
s32 GameGetDifficultySetting();
// The damage setting (0, 1 or 2).
s32 GameGetDamageSetting();
// True on the server or a client of an online race.
bool GameIsOnlineServer();
bool GameIsOnlineClient();
// A driver's qualifying time in ms in a series, -1 when there is none.
s32 QualifyGetTime(s32 series, s32 driverId);
// Drivers with a qualifying time in a series.
s32 QualifyGetNumDriversQualified(s32 series);
// Marks the race as restarting.
void GameSetRestart(u8 on);
// The race-weekend session (1 practice, 2 qualify, 3 heat race, 4 happy
// hour, 6 race in progress); set at once; back to its start; the session
// list of the weekend, which queues the first session's race type.
s32 RaceWeekendGetSession();
void RaceWeekendSetSessionImmediate(s32 session);
void RaceWeekendReset();
void RaceWeekendInitSessionList();
// True when every player has a qualifying time; otherwise fills the
// starting order.
u8 QualifyPlayerAllPlayersHaveQualifyTimes();
void QualifyPlayerGenerateQualifyingResults();
// The all-star format of the weekend (3 the heat-race weekend) and the
// all-star type of this race (5 a qualifying duel).
s32 GameGetAllStarType();
s32 GameGetAllStarRaceType();
// Laps of the race, and of all its segments together.
void GameSetNumLaps(s32 laps);
s32 GameGetTotalLaps();
// Cars of the race (racers and the pace car); laps of the race.
s32 GameGetNumCars();
s32 GameGetNumLaps();
