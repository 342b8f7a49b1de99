// Lightning challenges.
#pragma once
#include "platform/types.h"

// Cars of the current challenge.
s32 ScenarioGetNumCars();
// Judges the challenge's tasks.
void ScenarioMonitorTasks();
// True when the challenge must stop now (player expunged or a task failed).
u8 ScenarioEndImmediately();
// Sets the timer after which the challenge leaves the race.
void ScenarioStartExitTimer();
// True once, when the exit timer has run out and no stage change is queued.
u8 ScenarioTransition();
