// Internals of race logic, for its own files and its tests.
#pragma once
#include "game/race/racelogic.h"
#include "game/world/car.h"

// CarPlayerInfo_t flag bytes and timers.
inline constexpr u32 RL_PI_WRONG_WAY = 0;
inline constexpr u32 RL_PI_OUT_OF_RACE = 1;
inline constexpr u32 RL_PI_REPAIR_REQUESTED = 2;
inline constexpr u32 RL_PI_REPAIR_OFFERED = 3;
inline constexpr u32 RL_PI_WRONG_WAY_SINCE = 0;
inline constexpr u32 RL_PI_RIGHT_WAY_SINCE = 1;

// AI states race logic asks for.
enum : s32 {
  RL_AI_PRERACE = 1,
  RL_AI_RACE = 2,
  RL_AI_PLAYERCONTROL = 3,
  RL_AI_PITDRIVING = 5,
  RL_AI_PITWAIT = 6,
  RL_AI_POSTRACE = 7,
  RL_AI_PACE = 10,
  RL_AI_TUTORIAL = 13,
};

struct PracticeLapRecord_t {
  s32 driverId;  // -1 empty
  f32 lapTime;   // 9999.99 empty
};

// Module state of race logic, reset by RaceLogicInit.
struct RaceLogicState_t {
  u8 quitTransition;
  u8 qualTransition;
  f32 exitTime;
  f32 celebrationDelayTime;
  f32 qualTime;
  f32 expungeTime;
  u8 shownQualTimeForPlayer[4];
  u8 shownQualPosForPlayer[4];
  f32 initActualTime;
  s32 waveInStage;
  f32 waveInTimer;
  u8 displayResults;
  u8 resultsScreenLoaded;
  u8 advanceToPostRace;
  u8 resultsShown;  // the results screen came up during the post-race wait
  PracticeLapRecord_t practiceLaps[5];
};
extern RaceLogicState_t _RL;

// Game time in seconds: the game clock's milliseconds as a float x 0.001.
f32 RLGameTime();
// The car's player-info record; a car without one reads through a scratch
// record, so a missing record never crashes the referee.
CarPlayerInfo_t* RLPlayerInfo(Car_t* car);
u8 RLOutOfRace(Car_t* car);
void RLSetOutOfRace(Car_t* car, u8 on);
// Racers to loop over (0..44).
s32 RLNumRacers();
s32 RLNumCars();
// The car of local player i, or null.
Car_t* RLLocalPlayerCar(s32 i);
// True when every local player's car is out of race. With no local player
// this holds vacuously; only the demo runs without players.
u8 RLAllLocalPlayersOut();

// A stage of the race flow group asked for (FGRaceQueueTransition); a test
// may take the requests instead (null restores the flow group).
using RLStageRequestT = u8 (*)(int stage);
void RLSetStageRequest(RLStageRequestT request);
u8 RLRequestStage(int stage);
// The car's speed (ft/s); 0 for a car without physics.
f32 RLCarSpeed(const Car_t* car);

// Each tick's update names itself to a test's trace (null: none).
using RLUpdateTraceT = void (*)(const char* update);
void RLSetUpdateTrace(RLUpdateTraceT trace);
// Names a step to the trace (the race statistics at the end of a race too).
void RLTrace(const char* update);

// ---- events ----------------------------------------------------------------------
void _RLGenerateFlagEvent(Car_t* car, s32 flag, s32 lap, u16 delay);
// The countdown's green flag carries its own cause (0).
void _RLGenerateFlagEventWithCause(Car_t* car, s32 flag, s32 lap, u16 delay, s32 cause);
void _RLGenerateCrossLineEvent(Car_t* car, s32 lap, f32 lapTime, f32 t);
void _RLGenerateCrossTenthEvent(Car_t* car, s32 lap, s32 tenth, f32 t);
void _RLGenerateChangePlaceEvent(Car_t* car, s32 lap, s32 oldPlace, s32 newPlace, f32 t);
void _RLGenerateExpungedEvent(Car_t* car, s32 type, s32 cause);

// ---- laps and order -------------------------------------------------------------
s32 _RLCarStartsNewLap(Car_t* car);
void _RLProcessLapLogic(Car_t* car, f32 t);
void _RLProcessRaceLapLogic(Car_t* car, f32 t, s32 old);
void _RLProcessQualifyLapLogic(Car_t* car, f32 t, s32 old);
void _RLDisplayPlayerCarFinishPosition(Car_t* car);
void _RLUpdatePracticeLapRecords(Car_t* car, f32 lapTime);

struct RLPlaceRecord_t {
  Car_t* car;
  s32 oldPosition;
  f32 amount;
  f32 finishTime;
  f32 lapFraction;
};
s32 _CarPlaceCompare(void* a, void* b);
s32 _AllStarCompare(void* a, void* b);

// ---- wrong way, retirement, repairs ------------------------------------------------
enum ExpungementType : s32 { EXPUNGE_TYPE_MECHANICAL = 2, EXPUNGE_TYPE_WRECKED = 3 };
enum ExpungementCause : s32 {
  EXPUNGE_WRECKED = 0,
  EXPUNGE_BLOWN_ENGINE = 1,
  EXPUNGE_OUT_OF_FUEL = 2,
  EXPUNGE_BLOWN_FUEL_CELL = 3,
};
void _RLCheckWrongWay(f32 prevLapFraction, Car_t* car);
u8 RLCarShouldBeExpunged(Car_t* car, s32* type, s32* cause);
// Writes the cause's message (at most size bytes, terminated).
void _RLGetExpungeMessage(s32 cause, char* buffer, u32 size);
void _RaceLogicStartExpungeTimer();
// The button the repair prompt names: input message 74 in the player's
// stored controller layout, on a wheel or a pad.
s32 _RLRepairButton(s32 player);
// The per-tick repair and retirement checks of a human car; race = the
// race form, else the practice and qualifying form.
void _RLCheckPlayerCar(Car_t* car, u8 race);

// Whether a flow group runs, as the race statistics ask it (the season and
// career groups); a test may answer instead (null restores the flow manager).
using RLGroupQueryT = u8 (*)(int group);
void RMOSetGroupQuery(RLGroupQueryT query);

// The caution finish spread at a recorded speed (mph) of the reference line.
void RMOFudgeCautionFinishTimesAt(f32 speedMph);

// ---- pit schedule and timers -------------------------------------------------------------
void _RLSetPitExitTimes();
void _QualifyPitOfficialStartCarMoving();
u8 _RaceLogicShouldUsePlayerFinishCam(Car_t* car);
void _RLSetCarFinishCamera(Car_t* car);

// ---- pre-race, pre-green and intro state ------------------------------------------------
// The pre-race sequence's user-opcode handlers.
u32 _PreRaceOpcodeProcess(void* object, u32 opcode, u32 state);
u32 _PreRaceOpcodeSkip(void* object, u32 opcode, u32 state);
u8 RacePreRaceIsActive();
// While the track's intro shows: advances its camera; ends it once the
// sequence has played. Answers 0: the race and its countdown go on.
u8 RacePreRaceProcess();
u8 RacePreRaceHolds();
// 1 when the pre-race phase may end at once: always, since the race never
// waits for the intro (the green flag cuts it).
u8 RacePreRaceWantContinue();
s32 RacePreGreenGetState();
s32 RaceIntroGetStage();
s32 RaceIntroGetCurrentCar();
f32 RaceIntroGetCameraSpeed();
f32 RaceIntroGetStageEnd();
u8 RaceIntroWantContinue();
// The fly-by camera is past the last car of the line-up: behind it on the
// lap by less than a quarter lap, the two sides of the line taken together.
u8 _RaceIntroCameraPassed(f32 cameraLap, f32 lastCarLap);
