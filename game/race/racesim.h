// The race simulator: appointments of the season schedule run without being
// driven, one a frame, from a queue the season manager fills.
#pragma once
#include "game/modes/seasonmgr.h"
#include "game/race/racemonitor.h"
#include "platform/types.h"

// Appointments waiting on the simulation queue.
s32 RSIM_NumApptsOnQueue();
// Copies the oldest queued appointment, leaving it queued (race id 0xFFFF when none).
void RSIM_GetNextAppointment(SeasonAppointmentT* out);
// Copies the appointment simulated last.
void RSIM_GetCurrentAppointment(SeasonAppointmentT* out);
// Marks a simulation run active (1) or over (0).
void RSIM_SetSimulationActivity(u8 active);
// Simulates the oldest queued appointment and takes it off the queue.
void RSIM_SimulateAppt();
// Ends the simulation of the appointments before the player's first race.
void RSIM_FinishSimulatingPastEvents();
// Empties the queue.
void RSIM_ClearQueuedAppointments();
// Plays out the rest of an abandoned race.
void RSIM_SimulatePartialRace();
