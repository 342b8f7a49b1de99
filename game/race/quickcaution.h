// Quick cautions.
#pragma once
#include "platform/types.h"

// Clears the quick-caution state.
void QCInit();
// Clears the quick-caution initialised flag.
void QCShutdown();
// One tick of the quick-caution sequence.
void QCProcess(s32 ticks);
// True while the race flow is in a quick-caution stage; true when the
// caution runs no laps; the caution's length in laps for this race.
u8 QCStageIsQuickCaution();
u8 QCIsZeroLaps();
s32 QCGetScaledCautionLaps();
// The player skipped the wreck replay with a button.
void QCSetButtonThrough(u8 on);
// Message function of the cut-scene layout in the quick-caution stages.
void QCCinematicStageInputHandler(u32 channel, u32 message, f32 value);
struct Car_t;
// Every forward crossing of the line by a car (caution bookkeeping).
void QCCrossFinishLine(Car_t* car);
// The quick-caution stage hook of the race flow group (from, to: flow stages).
void QCTransition(int from, int to);
// Moves a car under caution (into cool-down when asked) and gives it a
// caution order; takes a car out of the caution lines; the caution lines.
void QCPutCarUnderCaution(Car_t* car, u8 changeState, u8 byLapFraction, u8 fromNextCrossing);
void QCRemoveCarFromLine(Car_t* car);
u8 QCGetNumPrimaryLineCars();
Car_t* QCGetPrimaryLineCar(u8 index);
u8 QCGetNumLappedLineCars();
Car_t* QCGetLappedLineCar(u8 index);
u8 QCIsTransitioningToRestart();
