// The lightning challenge's definition record, its event scan and task
// judging, and the race facts they read (a stub field stands in for tests
// and the fuzz target).
#pragma once
#include "platform/types.h"

struct Car_t;

namespace lightning {
inline constexpr s32 kMaxTasks = 5;
inline constexpr s32 kMaxCars = 43;  // a challenge field leaves room for the pace car
inline constexpr s32 kMaxEvents = 256;

struct ScenarioTask_t {
  s32 type;  // ChallengeTaskE; -1 none
  f32 value;
  s32 status;  // 0 not met, 1 met, 2 failed
  u8 final;
};

struct ScenarioEvent_t {
  s8 car;  // scenario car id
  f32 start, end;  // laps: lap number + lap fraction
  s32 type;
  f32 value1, value2;
  u8 done;
};

struct ScenarioDefCar_t {
  s32 carIndex;  // the race's car index, -1 until linked at pre-green
  u8 listIndex;
  s8 scenarioId;
  u8 paint;
  s32 carId;
  s8 tireWear[4], wheelDamage[4];
  s8 engineDamage, secondDamage, fuelUsed;
  s8 lineType, lineIndex;
  s8 speedOffset, lateralOffset;
  f32 linePosition;
  u16 lapOffset;
  s32 firstEvent;  // index into the event array; -1 none
  s32 eventCount;
};

struct ScenarioDef_t {
  s32 challengeId;
  char name[36];
  s32 difficulty;
  s8 playerCar;
  u16 raceId;
  s32 startingLap;
  s32 totalLaps;
  s8 speechType;
  u8 cautionRestart;
  u8 cautionEventExists;
  u8 forcedCautionOccurred;
  u8 cautionEventPending;
  s8 taskCount;
  ScenarioTask_t tasks[kMaxTasks];
  s16 lastLapDownLapChecked;
  u8 playerWon;
  s8 carCount;
  ScenarioDefCar_t cars[kMaxCars];
  s32 eventCount;
  ScenarioEvent_t* events;
  u8 active;
};

// What the challenge reads of the race. The race's own answers by default.
struct FieldT {
  s16 (*lapNum)(s32 car);
  f32 (*lapFraction)(s32 car);
  f32 (*raceDistance)(s32 car);
  s32 (*racePosition)(s32 car);
  s32 (*finishPosition)(s32 car);  // -1 without a finish time
  u8 (*damaged)(s32 car);
  u8 (*offRoad)(s32 car);
  f32 (*speed)(s32 car);  // ft/s
  s32 (*aiState)(s32 car);
  s32 (*lapsDown)(s32 car);
  s32 (*shareDraftCarId)();  // car id of the car sharing the draft with player 0; -1 none
  u8 (*isPace)(s32 car);
  f32 (*now)();
};
void SetField(const FieldT* field);  // null: the race's own
const FieldT& Field();

// Definition from rows (the database build reads them into these).
struct ChallengeRowT {
  s32 id;
  char name[36];
  s32 difficulty, playerCar, raceId, startingLap, totalLaps, speechType, cautionRestart, carCount;
  s32 taskType[kMaxTasks];
  f32 taskValue[kMaxTasks];
};
struct CarRowT {
  s32 scenarioId, carId, paint;
  s32 tireWear[4], wheelDamage[4], engineDamage, secondDamage, fuelUsed;
  s32 lineType, lineIndex;
  f32 linePosition;
  s32 lapOffset;
  f32 speedOffset, lateralOffset;
};
struct EventRowT {
  s32 car;
  f32 start, end;
  s32 type;
  f32 value1, value2;
};
// Builds the definition (any earlier one freed). Cars beyond the count are
// logged and left out; events of cars not in the field are logged and dropped.
void BuildDefinition(const ChallengeRowT& c, const CarRowT* cars, s32 carRows, const EventRowT* events,
                     s32 eventRows);
ScenarioDef_t* Def();
void FreeDefinition();
// Game time (s) at the challenge's start, 0 when none.
f32& ChallengeTimer();

// Scans a car's pending events at its position; marks those behind it done
// and returns the number walked; the first pending event's index in *first.
s32 ScanEvents(ScenarioDefCar_t* car, f32 position, s32* first);
// An AI car's due events into its manoeuvre's scenario data (1 when any);
// the player's car's events applied to it.
}  // namespace lightning
struct AIMScenarioData_t;
namespace lightning {
s32 CheckCarEvents(ScenarioDefCar_t* car, AIMScenarioData_t* data, Car_t* raceCar);
void PlayerCarEvents(ScenarioDefCar_t* car, Car_t* raceCar);
// Judges one task; the player's car index and the partner's.
void JudgeTask(ScenarioTask_t* task, s32 playerCar, s32 partnerCar, s32 totalLaps, s32 fieldCars);

// Whether the challenge's tier may open the next: won >= total / 2.
bool TierOpensNext(s32 total, s32 won);
// The fail text of a task type ("" for types without one).
const char* FailText(s32 type);
// Speech events already played (one play each).
void ResetSpeechPlayed();
}  // namespace lightning

// Entries of the definition and the run that no landed header declares.
void ScenarioDefSetupStruct(s32 challengeId);
void ScenarioDefKillStruct();
void ScenarioDefResetStruct();
void ScenarioDefReloadCars();
void ScenarioDefAssociateCars();
s32 ScenarioDefGetNumCars();
s32 ScenarioDefGetTotalLaps();
s32 ScenarioDefGetStartingLapNum();
s32 ScenarioDefGetLastLapDownLapChecked();
void ScenarioDefSetLastLapDownLapChecked(s32 lap);
void ScenarioDefSetHasForceCautionEventOccurred(u8 on);
u8 ScenarioDefGetHasForceCautionEventOccurred();
s32 ScenarioDefGetChallengeID();
void ScenarioDefGetCarInfo(s8 index, s32* carId, u8* isPlayer);
s8 ScenarioDefGetStartingPosition(s8 index);
lightning::ScenarioTask_t* ScenarioDefGetTasks();
s32 ScenarioDefGetTaskStatus(s32 task);
void ScenarioDefSetPlayerWins(u8 won);
u8 ScenarioDefDidPlayerWin();
lightning::ScenarioDefCar_t* ScenarioDefGetCarAtIndex(s32 index);
lightning::ScenarioDefCar_t* ScenarioDefGetCarWithCarID(s32 carId);
lightning::ScenarioDefCar_t* ScenarioDefGetCarWithScenarioID(s32 id);
lightning::ScenarioDefCar_t* ScenarioDefGetPlayerCar();
lightning::ScenarioDefCar_t* ScenarioDefGetPartnerCar();
s32 ScenarioDefGetDifficulty();
void ScenarioSetActive(u8 on);
u8 ScenarioIsActive();

void ScenarioInit(s32 id);
void ScenarioUnInit();
void ScenarioAssosicateCars();
void ScenarioSetInitialPositions();
void ScenarioAdvanceToStartLap();
void ScenarioSimulateLaps();
void ScenarioReset();
s32 ScenarioGetExpungeCause();
s32 ScenarioGetTaskStatus(s32 task);
s32 ScenarioGetNumTasks();
s32 ScenarioGetChallengeID();
void ScenarioFormatTask(s32 challengeId, s32 task, char* out, u32 room);
s32 ScenarioUpdateCurrentChallengeAvailability();
// The text of a task (type, value).
void FormatTaskText(s32 type, f32 value, char* out, u32 room);
// The results screen's report: a challenge won for the first time gets its
// result row and its style points (1); a repeat win or a loss neither.
u8 ScenarioReportResult();
// A won challenge's result row ('SRHC'), written once.
void ScenarioRecordWin(s32 challengeId);
