// Quick cautions: the cinematic caution sequence, the caution line and the
// restart lines, the laps simulated under caution and the pit phase.
#pragma once
#include "platform/types.h"

struct Car_t;

// Clears the quick-caution state; marks it stopped.
void QCInit();
void QCShutdown();
// One race tick of the quick-caution sequence.
void QCProcess(u32 ticks);
// Entry work of a quick-caution stage (race flow stages; nothing from Resume).
void QCTransition(int from, int to);
// True for the race flow's quick-caution stages (32..39).
u8 QCStageIsQuickCaution(s32 stage);
// The race flow's active stage is a quick-caution stage.
u8 QCStageIsQuickCaution();
// The caution runs no laps.
u8 QCIsZeroLaps();
u8 QCIsTransitioningToRestart();
// Always 1: the field is put back as it stood at the yellow.
s32 QCFreezeFieldOnYellowFlag();
// Caution laps of this race at its race length, from the race table.
s32 QCGetScaledCautionLaps();
void QCSetButtonThrough(u8 on);
// Message function of the cinematic stages: a confirm button skips.
void QCCinematicStageInputHandler(u32 channel, u32 message, f32 value);
// The wreck replay has ended: on to the pit phase or the finish.
void QCQueueTransitionAfterWreckReplay();
// The lightning challenge starts at a restart.
void QuickCautionRestartFromLightningChallenge();

// ---- caution line -------------------------------------------------------------
// Moves a car under caution (into cool-down when asked) and gives it a
// caution order.
void QCPutCarUnderCaution(Car_t* car, u8 changeState, u8 byPosition, u8 fromNextCrossing);
// Every forward crossing of the line by a car (caution bookkeeping).
void QCCrossFinishLine(Car_t* car);
// The field at the yellow flag: positions, laps down, the lap-back car.
void QCTakeSnapshotOfField();
u8 QCGetNumPrimaryLineCars();
Car_t* QCGetPrimaryLineCar(u8 index);
u8 QCGetNumLappedLineCars();
Car_t* QCGetLappedLineCar(u8 index);

// ---- pitting under caution ------------------------------------------------------
// A car turning into the pits under caution leaves the restart lines.
void QCRemoveCarFromLine(Car_t* car);
u8 QCPitsAreOpen(Car_t* car);
void QCCancelPitQuery(Car_t* car);
u8 QCGetNumPittingCars();
void QCSetCarPittedLastCaution(s32 car, u8 on);
u8 QCGetCarPittedLastCaution(s32 car);
void QCSetCarPosBeforeLastPit(s32 car);
void QCSetPlayerEngineSmokeState(s32 player, u8 on);
