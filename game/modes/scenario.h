// Lightning challenges and the scenario framework of the speed zone.
#pragma once
#include "platform/types.h"

// The loaded lightning challenge.
s32 ScenarioGetNumCars();
void ScenarioSelectCars();
s32 ScenarioGetDifficulty();
s32 ScenarioGetAllStarRaceType();
s32 ScenarioGetTotalLaps();
u8 ScenarioDefGetIsCautionRestart();
// The lightning challenge's kind of opening speech line.
s32 ScenarioDefGetSpeechTypeId();
u8 ScenarioDefGetDoesCautionEventExist();
// A lightning challenge without a caution event serves no player's pit stop.
u8 ScenarioForbidsPlayerPits();

// The speed-zone scenario's car manager; its first word is its car count.
struct Car_t;
struct AIManeuver_t;
class ScenarioCarMgrC {
 public:
  s32 m_iNumCars = 0;
  void SelectCars();
  // The AI's scenario manoeuvres: whether one of the car's high (low)
  // priority actions is active (0 once the scenario is finished), and
  // running the active actions of that priority.
  u8 EvalHighManeuver(Car_t* car);
  u8 EvalLowManeuver(Car_t* car);
  void ExecuteHighManeuver(Car_t* car);
  void ExecuteLowManeuver(Car_t* car);
};

// A lightning challenge car's due scripted events into the manoeuvre
// record's scenario data; 1 when any is due.
s32 ScenarioCheckForEvent(Car_t* car, AIManeuver_t* m);

class ScenarioC {
 public:
  // The scenario's forced assists.
  void GetAssistSettings(u8* autoBrake, s32* stability, u8* drivingLine);
  s32 GetSkillLevel();
  ScenarioCarMgrC* GetCarMgr();
  // One frame of the scenario's own logic.
  void Update();
  // 1 once the scenario is over; 1 when it must stop at once.
  u8 IsFinished();
  u8 EndImmediately();
  // Game time (ms) at which the finished scenario leaves the race.
  u32 GetExitTime();
};

// The current speed-zone scenario; null while none is loaded.
extern ScenarioC* SZScn_pObj;
// The lightning challenge's scripted caution is pending; cleared when the
// yellow is handled.
u8 ScenarioDefGetIsCautionEventPending();
void ScenarioDefSetIsCautionEventPending(u8 on);
