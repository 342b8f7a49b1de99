// Game manager: the set-up of the race about to run or running (game mode,
// race, series, field, laps, rules, wear rates, assists), the player table
// and the car-driver map, field selection and qualifying, and the race
// weekend's sessions. Every race component reads the set-up through the
// accessors below. Main thread only.
//
// [SECTION] Types and the set-up record
// [SECTION] Life cycle and set-up
// [SECTION] Accessors
// [SECTION] Players and drivers
// [SECTION] Field selection and qualifying
// [SECTION] Race weekend
// [SECTION] Loading screens
#pragma once
#include "platform/types.h"

// ---- [SECTION] Types and the set-up record ---------------------------------
enum GameModeE : s32 {
  GAMEMODE_NONE = -1,
  GAMEMODE_QUICK_RACE = 0,
  GAMEMODE_SEASON = 1,
  GAMEMODE_CAREER = 2,
  GAMEMODE_DEMO = 3,
  GAMEMODE_LIGHTNING = 4,
  // Set by no starter; components that test for it skip their normal race
  // set-up (the single-reel marketing replay).
  GAMEMODE_MARKETING_REEL = 5,
  GAMEMODE_SPEED_ZONE = 6,
  GAMEMODE_PROLOGUE = 7,
  GAMEMODE_PLAYOFF = 8,
};

// 0 top, 1 second, 2 truck-class, 3 modified-class, 4 production-car.
enum SeriesE : s32 {
  SERIES_TOP = 0,
  SERIES_SECOND = 1,
  SERIES_TRUCK = 2,
  SERIES_MODIFIED = 3,
  SERIES_PRODUCTION = 4,
  SERIES_COUNT = 5,
};

// Bit mask of an event's sessions.
enum RaceSessionE : u16 {
  RACESESSION_PRACTICE = 0x01,
  RACESESSION_QUALIFY = 0x02,
  RACESESSION_HEAT = 0x04,
  RACESESSION_HAPPY_HOUR = 0x10,
  RACESESSION_RACE = 0x20,
};

using GMgrStabilityControlTypeT = s32;
using PlayerIdE = s32;

struct GMgrDrivingAssist_t {
  u8 autoBrake;
  GMgrStabilityControlTypeT stabilityControl;
};
// Indexed by a player's assist level 0 to 3.
extern const GMgrDrivingAssist_t GMGR_DrivingAssists[4];
// Limit on selected cars (racers and the pace car) by players - 1.
extern const s32 _GameManager_MaxCars[4];

struct GameManagerData_t {
  s8 numPlayers;
  s8 numPlayersLocal;
  s8 numAI;
  s8 numRacers;
  s8 numCars;
  s16 numLaps;
  s16 totalLaps;
  s8 maxSelectedCars;
  s8 numSelectedCars;
  u8 useYellowFlags;
  u8 aiInMultiplayer;
  u8 restarted;
  s32 difficulty;
  u16 raceId;
  u8 raceLengthPct;
  s32 pitMode;
  s32 damage;
  s32 speedCompensation;
  GMgrStabilityControlTypeT stabilityControl[4];
  f32 tireWear;
  f32 fuelRate;
  f32 aiWearScale;
  f32 aiTireWearPerLap;
  f32 aiFuelWearPerLap;
  f32 grimeModifier;
  u8 autoBrake[4];
  u8 cameraShake[4];
  s32 allStarRaceType;
  s32 allStarType;
  s32 series;
};
// The one set-up record, cleared at program start.
extern GameManagerData_t _gmData;

// ---- [SECTION] Life cycle and set-up -----------------------------------------
// Builds the whole set-up from the database; logs it.
void GameManagerInit();
// Restores the AI cars' paint, stops the race state, clears the started
// flag and the session mask.
void GameManagerShutdown();
// Rebuilds the rule part of the set-up for the current race type.
void GameManagerResetData(u8 unused = 0);
// Ends a race: special formats restored, qualifying times wiped, race group stopped.
void GameManagerStopRace();
// Writes the player counts (players 0 keeps the stored count) and starts the quick-race group.
void GameStartQuickRace(u8 players, u8 localPlayers);
// Copies the alternate (non-zero) or normal gameplay settings into the current ones.
void GameManagerUseGameplaySettings(u8 useAlternate);
// Sets the race of the next event, its sessions and the active series.
void GameSetRaceId(u16 raceId);
void GameSetGameMode(s32 mode);
// The marketing setting (veltra --marketing): GameManagerInit switches the
// marketing capture mode to it.
void GameSetMarketingSetting(u8 on);
u8 GameGetMarketingSetting();
s32 GameGetGameMode();
void GameSetRaceSessions(u16 mask);
u16 GameGetRaceSessions();
void GameSetActiveSeries(s32 series);
s32 GameGetActiveSeries();
// numRacers = min(n, numSelectedCars - 1); numAI may go below 0.
void GameSetNumRacers(s8 n);
void GameSetNumLaps(s32 laps);
// The laps of every later race session (race type 3) in place of its share of
// the distance (the test word "test laps"); 0 goes back to the share.
void GameSetLapsOverride(s32 laps);
void GameSetNumSelectedCars(s8 n);
void GameSetRestart(u8 restarted);
void GameSetAllStarRaceType(s32 type);
// A player outside 0 to 3 is refused with a logged error.
void GameSetAutoBrakeControl(u8 on, s8 player);
void GameSetStabilityControlType(GMgrStabilityControlTypeT type, s8 player);
// A player outside 0 to 3 writes entry 0.
void GameSetCameraShakeEnabled(s8 player, u8 on);
// The player's driving-line flag and assist level; outputs untouched without a row.
void GameManagerGetAssists(PlayerIdE player, u8* lineFlag, u8* level);
void GameManagerSetAssists(PlayerIdE player, u8* lineFlag, u8* level);
// The controller configuration and vibration of a channel (vibration 0 in the prologue).
void GameManagerGetController(u8 channel, u8* config, u8* vibration);

// ---- [SECTION] Accessors -------------------------------------------------------
u8 GameIsStarted();
s32 GameGetNumPlayers();
s32 GameGetNumPlayersLocal();
s32 GameGetNumPlayersRemote();
s32 GameGetNumAI();
s32 GameGetNumRacers();
s32 GameGetNumCars();
s32 GameGetNumSelectedCars();
s32 GameGetNumLaps();
s32 GameGetTotalLaps();
// Miles per hour of numLaps run in the given seconds.
f32 GameGetAvgRaceSpeed(f32 seconds);
s32 GameGetDifficultySetting();
s32 GameGetPitMode();
s32 GameGetDamageSetting();
s32 GameGetSpeedCompensation();
u16 GameGetRaceId();
u8 GameGetRaceLength();
f32 GameGetTireWear();
f32 GameGetFuelRate();
f32 GameGetAIWearScale();
f32 GameGetAITireWearPerLap();
f32 GameGetAIFuelWearPerLap();
f32 GameGetGrimeModifier();
u8 GameUseYellowFlags();
u8 GameDidRestart();
u8 GameIsAutoBrakeEnabled(s8 player);
GMgrStabilityControlTypeT GameGetStabilityControlType(s8 player);
u8 GameIsCameraShakeEnabled(s8 player);
u8 GameIsAutoBrakePermitted();
u8 GameAllowAssists();
u8 GameManagerAICarsPresent();
u8 GameManagerIsPittingForFuelAndTiresAllowed();
s32 GameGetAllStarRaceType();
s32 GameGetAllStarType();
// Defaults without a row: 43 racers, series 0, all-star type 0.
s32 GameGetMaxNumRacersForSeriesPointsRace(s32 series);
s32 GameGetSeriesFromRaceId(u16 raceId);
// 1 when the race table holds a row for the race id.
u8 GameRaceIdHasRow(u16 raceId);
s32 GameGetAllStarTypeFromRaceId(u16 raceId);
s32 GameGetActiveProductionCarModel();
u8 GameIsOnline();
u8 GameIsOnlineServer();
u8 GameIsOnlineClient();

// ---- [SECTION] Players and drivers ----------------------------------------------
enum PlayerStatusE : s32 {
  PLAYERSTATUS_EMPTY = 0,
  PLAYERSTATUS_ACTIVE = 1,
  PLAYERSTATUS_QUIT = 2,
  PLAYERSTATUS_DISQUALIFIED = 3,
  PLAYERSTATUS_DISCONNECTED = 4,
};
inline constexpr s32 kPlayerMax = 4;
inline constexpr s32 kPlayerNone = -2;
// The career player's own driver.
inline constexpr s32 kCareerPlayerDriverId = 4321;

struct PlayerInfoMap_t {
  s32 localId;  // -2 when empty
  char name[16];
  u8 persona;   // 255 when empty
  s32 status;   // PlayerStatusE
  u32 leftAt;   // game ms at which the player left a race
};

// Empty all four records (they live in the main heap so that race messages
// may keep the name's address in a 4-byte slot).
void PlayerStartup();
void PlayerShutdown();
// A universal id outside 0 to 3 is refused with a logged error.
void PlayerAssign(s32 universalId, s32 localId, const char* name, s32 persona, const char* onlineName = nullptr,
                  const void* onlineAddress = nullptr);
// The record's name, or "" when the id is outside 0 to 3 or the table is down.
const char* PlayerGetPersonaByUniversalID(s32 universalId);
s32 PlayerGetUniversalIDByLocalID(s32 localId);
s32 PlayerGetLocalIDByUniversalID(s32 universalId);
void PlayerSetInactive(s32 localId, s32 status);
u8 PlayerIsActive(s32 localId);
s32 PlayerGetNumActive();
// The record, or null; for tests and race messages.
const PlayerInfoMap_t* PlayerGetInfo(s32 universalId);
// -1 when the player has no car.
s32 PlayerGetDriverId(PlayerIdE player);
s32 PlayerGetCarId(PlayerIdE player);
s32 PlayerGetCarType(PlayerIdE player);
// Puts the player in the car (a negative car only releases); 0 or the failing statement's code.
s32 DriverSelect(s32 player, s32 carId, s32 skin);
s32 DriverRequest(s32 player, s32 carId, s32 skin);
// first and last hold at least 64 bytes.
void DriverGetName(s32 driverId, char* first, char* last);
s32 DriverGetId(s32 carId);
s32 DriverGetCarId(s32 driverId, s32 series);
u8 AllPlayersAssignedCars();

// ---- [SECTION] Field selection and qualifying ---------------------------------------
void _GameManagerSelectAIDrivers();
void _SelectPaceCar();
void _GameManagerSelectAIDriver(s32 carId);
void _GameSelectAISkins();
void _GameDeselectAISkins();
// Makes room for the career player among the series' results: the slowest
// results go while the other drivers fill the series' points-race field.
void _GameSQAIC_EnsureOpenSlotForPlayer(s32 series);
s32 GameGetLatestYearWithPrimarySkin(s32 carId);
void GameSelectPrimarySkinFromYear(s32 carId, s16 year);

void QualifyInit(s8 allStarType, s8 numSelectedCars);
s32 QualifyGetTime(s32 series, s32 driverId);
s32 QualifyGetQualifyPosition(s32 series, s32 driverId);
s32 QualifyGetNumDriversQualified(s32 series);
u8 QualifyPlayerHasQualifyTime(s32 series, s32 universalPlayerId, s32* time);
u8 QualifyPlayerAllPlayersHaveQualifyTimes();
void QualifyPlayerGenerateQualifyingResults();
// best and worst reference pole times in seconds; unchanged without a row.
void QualifyAIGetBestWorstTrackPoleTimes(s32 series, f32* best, f32* worst);
s32 QualifyGenerateRandomPosition();
u8 QualifyLocalPlayerActivelyQualified(s32 player);
u8 QualifyGetOnlinePlayerCompletedQualifyingLaps(s32 player);
void QualifyClearAllStats();

// ---- [SECTION] Race weekend --------------------------------------------------------
enum RaceWeekendSessionE : s32 {
  RWSESSION_WAITING = 0,
  RWSESSION_PRACTICE = 1,
  RWSESSION_QUALIFY = 2,
  RWSESSION_HEAT = 3,
  RWSESSION_HAPPY_HOUR = 4,
  RWSESSION_RACE_READY = 5,
  RWSESSION_RACE_IN_PROGRESS = 6,
  RWSESSION_QUIT = 7,
  RWSESSION_NONE = 8,
};
inline constexpr s32 kRaceWeekendMaxSessions = 8;

struct RaceWeekendSession_t {
  s32 session;
  s32 seconds;  // -1 = not timed
  char name[20];
};

void RaceWeekendReset();
void RaceWeekendInitSessionList();
void RaceWeekendSetSessionImmediate(s32 session);
// 8 (none) while no session is current.
s32 RaceWeekendGetSession();
// "" while no session is current.
const char* RaceWeekendGetSessionName();
u8 RaceWeekendHasQualify();
f32 RaceWeekendGetSessionTimer();
void RaceWeekendProcess();
void RaceWeekendSetCanProcess(u8 on);
void RaceWeekendUiStateEnter();
void RaceWeekendUiStateStartSession(s32 session);
void RaceWeekendExitQualify();
void RaceWeekendExitSorvic125();
// The entries of the current list (count written), for the set-up log and tests.
const RaceWeekendSession_t* RaceWeekendGetSessionList(s32* count);

// ---- [SECTION] Loading screens -------------------------------------------------------
// Shows a loading screen (1 cold boot, 2 in game, 3 demo, 4 front end).
void LoadingBeginLoad(s32 kind);
// Ends the loading screen.
void LoadingEndLoad();
// The race's rear-view mirror viewport: opened for a one-player race that is
// not a demo, added and removed by the HUD's mirror switch; null otherwise.
extern struct VptViewportHdr_t* pRearViewport;
// True unless a loading screen owns the display (the front end may swap).
u8 LoadingFlipOk();
// Whether the normal frame flip may show new frames (the interface sets it).
void LoadingSetFlipOk(u8 ok);
// Readies the next load (the screen a mode shows before its race loads).
void LoadingPrepForLoad();
// Puts back the database tables a demo race changed.
void LoadingResetDB();
// The colour a fade-out ends in.
struct LoadingColorT {
  u8 r, g, b;
};
inline constexpr LoadingColorT Loading_FadeToWhite = {230, 230, 230};
inline constexpr LoadingColorT Loading_FadeToBlack = {0, 0, 0};
// True while a loading screen is shown.
u8 LoadingIsLoading();
// Sets the loading flag alone, for tests of what reads it.
void LoadingSetLoadingForTest(u8 loading);
// Fades the screen out to the colour over the seconds, and ends the fade.
void LoadingBeginFadeOut(const LoadingColorT* color, f32 seconds);
void LoadingEndFadeOut();
