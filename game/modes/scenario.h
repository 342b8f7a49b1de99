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

// The speed-zone scenario framework.
#include "game/modes/scenariofw.h"
struct AIManeuver_t;

// A lightning challenge car's due scripted events into the manoeuvre
// record's scenario data; 1 when any is due.
s32 ScenarioCheckForEvent(Car_t* car, AIManeuver_t* m);

// The lightning challenge's scripted caution is pending; cleared when the
// yellow is handled.
u8 ScenarioDefGetIsCautionEventPending();
void ScenarioDefSetIsCautionEventPending(u8 on);
