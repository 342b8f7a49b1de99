// AI services the core calls that other AI modules provide: collision
// records, observer, obstacles, teleports, traffic snapshots, respect, pit
// decision, driver errors, breakdowns, manoeuvres, racing speed and the
// states' own operations.
#pragma once
#include "platform/types.h"

struct Car_t;

void AITrafficConstructor();
void AITrafficDestructor();
void AIErrorConstructor();
void AIErrorDestructor();
void AIBDConstructor();
void AIBDDestructor();
void AIOBConstructor();
void AIOBDestructor();
void AIPDConstructor();
void AIPDDestructor();
void AIRPConstructor();
void AIRPDestructor();
void AICLConstructor();
void AICLDestructor();
// Creates the AI event observer and registers it at priority 1.
void AIEventObserverCreateAndRegister();
// Unregisters and destroys it.
void AIEventObserverUnregisterAndDestroy();
void AISPlayerResetPitEntries();
void AIMSetMaxRacingSpeedToAvoidLookahead(f32 feet);
void AIMRacingSpeedSelection(Car_t* car);
void AISPregreenQualifyStateUpdateSpeed(Car_t* car);
void AIErrorUpdate();
void AIBDUpdate();
void AIErrorUpdateSpeeds();
void AIErrorUpdateSteering();
// 1 while the car has an active driver error; its type.
u8 AIErrorIsActive(const Car_t* car);
s32 AIErrorGetType(const Car_t* car);
void AICLProcess();
void AICarTeleportOutOfGame(Car_t* car, u8 forPoints);
u8 AICarWillRaceForPoints(const Car_t* car);
void AICarReturnToRace(Car_t* car);
// The pit decision for a racing car; the tire wear so far (0 new .. 1 worn
// out), with the current lap or without.
void AIPDMakePitDecision(Car_t* car);
f32 AIPDCalculateTireDamage(const Car_t* car, u8 includeCurrentLap);
f32 AIPDCalculateFuelDamage(const Car_t* car, u8 includeCurrentLap);
// Spotter and track-warning events of a human's car.
void AICarGenerateNeighborEvents(Car_t* car);
void AICarGenerateTrackWarningEvents(Car_t* car);
// The respect rating of a's driver for b's (0..100).
u8 AIRPGetRating(const Car_t* a, const Car_t* b);
struct AIManeuver_t;
struct AIManeuverStaticT;
void AIManeuverDataInit(AIManeuver_t* m);
void AIManeuverStaticDataInit(AIManeuverStaticT* m);
void AIManeuverResetSpeedHandicap(Car_t* car);

// The states' operations: Enter (car, the state it comes from), Exit (car,
// the state it goes to), Execute and Transition (car).
#define AI_STATE_LIST(X) \
  X(PreRace)             \
  X(Race)                \
  X(PlayerControl)       \
  X(PlayerRemoteControl) \
  X(PitDriving)          \
  X(PitWait)             \
  X(PostRace)            \
  X(PaceCarOut)          \
  X(PaceCarPacing)       \
  X(Pace)                \
  X(CoolDown)            \
  X(QCPit)               \
  X(Tutorial)            \
  X(RemoteAIControl)     \
  X(PregreenQualify)
#define AI_STATE_DECLARE(S)                    \
  void AIS##S##StateEnter(Car_t* car, s32 from); \
  void AIS##S##StateExit(Car_t* car, s32 to);    \
  void AIS##S##StateTransition(Car_t* car);
AI_STATE_LIST(AI_STATE_DECLARE)
#undef AI_STATE_DECLARE
// Every state but Race executes car by car.
#define AI_STATE_EXEC_LIST(X) \
  X(PreRace)                  \
  X(PlayerControl)            \
  X(PlayerRemoteControl)      \
  X(PitDriving)               \
  X(PitWait)                  \
  X(PostRace)                 \
  X(PaceCarOut)               \
  X(PaceCarPacing)            \
  X(Pace)                     \
  X(CoolDown)                 \
  X(QCPit)                    \
  X(Tutorial)                 \
  X(RemoteAIControl)          \
  X(PregreenQualify)
#define AI_STATE_EXECUTE_DECLARE(S) void AIS##S##StateExecute(Car_t* car);
AI_STATE_EXEC_LIST(AI_STATE_EXECUTE_DECLARE)
#undef AI_STATE_EXECUTE_DECLARE
// The Race state's group execute over a null-terminated bucket row.
void AISRaceStateExecute(Car_t* const* row);
